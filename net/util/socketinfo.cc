#include "net/util/socketinfo.h"

#include <errno.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include "net/util/socket_calls.h"

namespace {

// getsockname into a zeroed *storage: 0, or -1 with errno.
int GetSocketName(int fd, sockaddr_storage* storage) {
  memset(storage, 0, sizeof(*storage));
  socklen_t length = sizeof(*storage);
  return netutil::GetSocketCalls().getsockname(fd, reinterpret_cast<sockaddr*>(storage), &length);
}

int StoreEndpoint(const sockaddr_storage& storage, SocketAddress* out) {
  if (storage.ss_family != AF_INET && storage.ss_family != AF_INET6) {
    errno = EPROTOTYPE;
    return -1;
  }
  if (out != nullptr) *out = NormalizeSocketAddress(storage);
  return 0;
}

}  // namespace

int GetSocketFamily(int fd) {
  sockaddr_storage storage;
  if (GetSocketName(fd, &storage) != 0) return -1;
  return storage.ss_family;
}

int GetSocketType(int fd) {
  int type;
  socklen_t length = sizeof(type);
  if (netutil::GetSocketCalls().getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
    return -1;
  }
  return type;
}

int GetSocketSelf(int fd, SocketAddress* self) {
  sockaddr_storage storage;
  if (GetSocketName(fd, &storage) != 0) return -1;
  return StoreEndpoint(storage, self);
}

int GetSocketPeer(int fd, SocketAddress* peer) {
  sockaddr_storage storage;
  memset(&storage, 0, sizeof(storage));
  socklen_t length = sizeof(storage);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return -1;
  return StoreEndpoint(storage, peer);
}

int SocketIsIPv6Only(int fd) {
  int value;
  socklen_t length = sizeof(value);
  if (netutil::GetSocketCalls().getsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &value, &length) != 0) {
    return -1;
  }
  if (value == 1) return 0;
  errno = EOPNOTSUPP;
  return -1;
}
