// The socket system calls that net/util makes, behind one replaceable
// table, so that tests can drive what this machine cannot show (a kernel
// without AF_INET6 sockets, a loopback address that cannot be bound).
//
//   const int fd = netutil::GetSocketCalls().socket(AF_INET6, SOCK_STREAM, 0);
//
// Production code never replaces the table. Reading it is thread-safe;
// replacing it while other threads make calls through it is not.
#ifndef NET_UTIL_SOCKET_CALLS_H_
#define NET_UTIL_SOCKET_CALLS_H_

#include <sys/socket.h>

namespace netutil {

struct SocketCalls {
  int (*socket)(int domain, int type, int protocol);
  int (*bind)(int fd, const sockaddr* address, socklen_t length);
};

// The calls in force: the kernel's, unless a test replaced them.
const SocketCalls& GetSocketCalls();

// Test seam: makes calls (which must outlive its use) the calls in force;
// null restores the kernel's.
void SetSocketCallsForTesting(const SocketCalls* calls);

}  // namespace netutil

#endif  // NET_UTIL_SOCKET_CALLS_H_
