// eventmanager::EpollService: the event manager's thin wrapper around one
// epoll instance. Descriptors are registered edge-triggered for input,
// priority input, output, errors and hang-ups, each with a pointer that
// comes back in its events.
//
//   EpollService* service = EpollService::Create();
//   service->AddFile(fd, descriptor);
//   epoll_event events[64];
//   int n = service->Wait(events, 64, timeout_ms);
//
// The object owns its epoll descriptor. The kernel calls are thread-safe;
// the event manager's poller is the only caller of Wait.
#ifndef NET_EVENTMANAGER_EVENTSERVICE_EPOLL_H_
#define NET_EVENTMANAGER_EVENTSERVICE_EPOLL_H_

#include <sys/epoll.h>

#include "base/macros.h"

namespace eventmanager {

class EpollService {
 public:
  // Fatal when no epoll descriptor can be made.
  static EpollService* Create();
  ~EpollService();

  // Logs an ERROR and returns false when the kernel refuses.
  bool AddFile(int fd, void* data);
  // Logs an ERROR when the kernel refuses.
  void RemoveFile(int fd);
  // Waits once (an interrupted wait is repeated without waiting) and
  // returns the number of events; any other failure is fatal.
  int Wait(epoll_event* events, int max_events, int timeout_ms);

  int fd() const { return fd_; }

 private:
  explicit EpollService(int fd) : fd_(fd) {}

  const int fd_;

  DISALLOW_COPY_AND_ASSIGN(EpollService);
};

}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_EVENTSERVICE_EPOLL_H_
