#include "net/util/enforce_kernel_ipv6_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <unistd.h>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/process_facts.h"
#include "base/tavrel_initializer.h"
#include "net/util/socket_calls.h"

DEFINE_bool(enforce_kernel_ipv6_support, true,
            "If true, CHECK-fail on kernels lacking AF_INET6 support.");

namespace {

// The family's loopback address with port 0 in a zeroed structure.
bool MakeLoopback(int family, sockaddr_storage* storage) {
  memset(storage, 0, sizeof *storage);
  storage->ss_family = static_cast<sa_family_t>(family);
  switch (family) {
    case AF_INET:
      return inet_pton(AF_INET, "127.0.0.1",
                       &reinterpret_cast<sockaddr_in*>(storage)->sin_addr) == 1;
    case AF_INET6:
      return inet_pton(AF_INET6, "::1",
                       &reinterpret_cast<sockaddr_in6*>(storage)->sin6_addr) == 1;
    default:
      return false;
  }
}

// Whether a TCP socket of the family can be created; *loopback_ok tells
// whether it could then be bound to the family's loopback address.
bool AddressFamilySupported(int family, bool* loopback_ok) {
  const netutil::SocketCalls& calls = netutil::GetSocketCalls();
  const int fd = calls.socket(family, SOCK_STREAM, 0);
  if (fd < 0) {
    *loopback_ok = false;
    return false;
  }
  sockaddr_storage loopback;
  *loopback_ok = MakeLoopback(family, &loopback) &&
                 calls.bind(fd, reinterpret_cast<const sockaddr*>(&loopback),
                            sizeof loopback) == 0;
  // Not retried on EINTR: the descriptor is released either way.
  PLOG_IF(ERROR, close(fd) != 0) << "close of the socket probing address family " << family;
  return true;
}

}  // namespace

REGISTER_MODULE_INITIALIZER(EnforceKernelIPv6Support, {
  if (!FLAGS_enforce_kernel_ipv6_support) return;
  bool loopback4_ok;
  // Without IPv4 sockets there is nothing to compare IPv6 with.
  if (!AddressFamilySupported(AF_INET, &loopback4_ok)) return;
  bool loopback6_ok;
  CHECK(AddressFamilySupported(AF_INET6, &loopback6_ok))
      << "Failed to create an AF_INET6 socket, which likely means that "
         "you're running a kernel with CONFIG_IPV6=n.  This configuration "
         "is obsolete and unsupported.  You may temporarily set "
         "--enforce_kernel_ipv6_support=false to bypass this check, "
         "but please report how this machine came to run a kernel without IPv6.";
  if (loopback4_ok && !loopback6_ok) {
    LOG(ERROR) << "This machine (" << Hostname() << ") does not have an "
               << "IPv6 loopback interface, so any client that connects to "
               << "::1 will fail.  Please fix your machine: "
               << "its loopback interface needs the address ::1 (see the "
                  "operators' guide to host networking).";
  }
});
