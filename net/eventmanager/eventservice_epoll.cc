#include "net/eventmanager/eventservice_epoll.h"

#include <errno.h>
#include <unistd.h>

#include "base/logging.h"

namespace eventmanager {

EpollService* EpollService::Create() {
  const int fd = epoll_create(2048);
  if (fd < 0) PLOG(FATAL) << "epoll_create() failed.";
  return new EpollService(fd);
}

EpollService::~EpollService() {
  // close is not retried on EINTR: the descriptor is gone either way.
  close(fd_);
}

bool EpollService::AddFile(int fd, void* data) {
  epoll_event event = {};
  event.events = EPOLLIN | EPOLLPRI | EPOLLOUT | EPOLLERR | EPOLLHUP | EPOLLET;
  event.data.ptr = data;
  if (epoll_ctl(fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
    PLOG(ERROR) << "epoll_ctl() failed adding fd " << fd;
    return false;
  }
  return true;
}

void EpollService::RemoveFile(int fd) {
  // A non-null event keeps kernels before 2.6.9 content.
  epoll_event event = {};
  if (epoll_ctl(fd_, EPOLL_CTL_DEL, fd, &event) != 0) {
    PLOG(ERROR) << "epoll_ctl() failed removing fd " << fd;
  }
}

int EpollService::Wait(epoll_event* events, int max_events, int timeout_ms) {
  int num = epoll_wait(fd_, events, max_events, timeout_ms);
  while (num < 0 && errno == EINTR) num = epoll_wait(fd_, events, max_events, 0);
  PCHECK(num >= 0) << "epoll_wait() error.";
  return num;
}

}  // namespace eventmanager
