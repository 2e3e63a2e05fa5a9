// Questions about an open socket: its family, type, local and peer
// address, and whether an IPv6 socket is IPv6-only. Each answers in the
// style of a system call (a value or 0 on success, -1 with errno on
// failure), logs nothing and leaves the socket as it is.
//
//   SocketAddress self;
//   if (GetSocketSelf(fd, &self) < 0) PLOG(ERROR) << "getsockname";
//
// Reentrant; no state of their own.
#ifndef NET_UTIL_SOCKETINFO_H_
#define NET_UTIL_SOCKETINFO_H_

#include "net/util/ipaddress.h"

// The family of the socket's local address, or -1.
int GetSocketFamily(int fd);

// The SO_TYPE value (SOCK_STREAM, SOCK_DGRAM, ...), or -1.
int GetSocketType(int fd);

// 0 and the local (peer) address, an IPv4-mapped one as plain IPv4, stored
// in *address when it is not null; -1 on failure, with errno EPROTOTYPE for
// a socket of neither IP family.
int GetSocketSelf(int fd, SocketAddress* self);
int GetSocketPeer(int fd, SocketAddress* peer);

// 0 when IPV6_V6ONLY is set; -1 otherwise, with errno EOPNOTSUPP when the
// option reads as unset.
int SocketIsIPv6Only(int fd);

#endif  // NET_UTIL_SOCKETINFO_H_
