// The socket system calls that net/util makes, behind one replaceable
// table, so that tests can drive what this machine cannot show (a kernel
// without AF_INET6 sockets, a loopback address that cannot be bound, the
// production kernel's own socket options, a missing interface).
//
//   const int fd = netutil::GetSocketCalls().socket(AF_INET6, SOCK_STREAM, 0);
//
// A test copies KernelSocketCalls(), replaces the calls it fakes and puts
// its table in force. Production code never replaces the table. Reading it
// is thread-safe; replacing it while other threads make calls through it
// is not.
#ifndef NET_UTIL_SOCKET_CALLS_H_
#define NET_UTIL_SOCKET_CALLS_H_

#include <sys/socket.h>

namespace netutil {

struct SocketCalls {
  int (*socket)(int domain, int type, int protocol);
  int (*bind)(int fd, const sockaddr* address, socklen_t length);
  int (*connect)(int fd, const sockaddr* address, socklen_t length);
  int (*getsockname)(int fd, sockaddr* address, socklen_t* length);
  int (*getsockopt)(int fd, int level, int name, void* value, socklen_t* length);
  int (*setsockopt)(int fd, int level, int name, const void* value, socklen_t length);
  int (*ioctl)(int fd, unsigned long request, void* argument);
};

// The kernel's calls.
const SocketCalls& KernelSocketCalls();

// The calls in force: the kernel's, unless a test replaced them.
const SocketCalls& GetSocketCalls();

// Test seam: makes calls (which must outlive its use) the calls in force;
// null restores the kernel's.
void SetSocketCallsForTesting(const SocketCalls* calls);

}  // namespace netutil

#endif  // NET_UTIL_SOCKET_CALLS_H_
