#include "net/util/enforce_kernel_ipv6_support.h"

#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/log_severity.h"
#include "base/process_facts.h"
#include "base/tavrel_initializer.h"
#include "net/util/socket_calls.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"

// Runs the initializer as start-up does, through its registered name; at
// namespace scope, where the macro can declare the initializer object.
void RequireEnforceKernelIPv6Support() { REQUIRE_MODULE_INITIALIZED(EnforceKernelIPv6Support); }

namespace {

// What the fake calls saw, and what they refuse.
int sockets_opened[AF_INET6 + 1];
int refused_socket_family = -1;
int refused_bind_family = -1;

int FakeSocket(int domain, int type, int protocol) {
  if (domain <= AF_INET6) ++sockets_opened[domain];
  if (domain == refused_socket_family) {
    errno = EAFNOSUPPORT;
    return -1;
  }
  return socket(domain, type, protocol);
}

int FakeBind(int fd, const sockaddr* address, socklen_t length) {
  if (address->sa_family == refused_bind_family) {
    errno = EADDRNOTAVAIL;
    return -1;
  }
  return bind(fd, address, length);
}

netutil::SocketCalls fake_calls;

// Runs the initializer through the fake calls.
class FakeKernel {
 public:
  FakeKernel(int refused_socket, int refused_bind) {
    for (int& n : sockets_opened) n = 0;
    refused_socket_family = refused_socket;
    refused_bind_family = refused_bind;
    fake_calls = netutil::KernelSocketCalls();
    fake_calls.socket = &FakeSocket;
    fake_calls.bind = &FakeBind;
    netutil::SetSocketCallsForTesting(&fake_calls);
  }
  ~FakeKernel() { netutil::SetSocketCallsForTesting(nullptr); }
};

const char kNoIPv6[] =
    "Check failed: AddressFamilySupported(AF_INET6, &loopback6_ok) "
    "Failed to create an AF_INET6 socket, which likely means that "
    "you're running a kernel with CONFIG_IPV6=n.  This configuration "
    "is obsolete and unsupported.  You may temporarily set "
    "--enforce_kernel_ipv6_support=false to bypass this check, ";

TEST_CASE("the flag is defined on by default") {
  EXPECT(FLAGS_enforce_kernel_ipv6_support);
  std::string value;
  EXPECT(GetCommandLineOption("enforce_kernel_ipv6_support", &value));
  EXPECT_EQ(value, "true");
}

TEST_CASE("a kernel with IPv6 and a bindable ::1 passes silently") {
  FakeKernel kernel(-1, -1);
  testing::LogLines log;
  tavrel_init_module_EnforceKernelIPv6Support();
  EXPECT(log.lines().empty());
  EXPECT_EQ(sockets_opened[AF_INET], 1);
  EXPECT_EQ(sockets_opened[AF_INET6], 1);
}

TEST_CASE("a kernel without AF_INET6 sockets ends the process") {
  EXPECT_DEATH(
      {
        FakeKernel kernel(AF_INET6, -1);
        tavrel_init_module_EnforceKernelIPv6Support();
      },
      kNoIPv6);
}

TEST_CASE("the check is the module initializer EnforceKernelIPv6Support") {
  EXPECT_DEATH(
      {
        FakeKernel kernel(AF_INET6, -1);
        RequireEnforceKernelIPv6Support();
      },
      kNoIPv6);
}

TEST_CASE("no IPv6 loopback is an ERROR naming the machine; start-up goes on") {
  FakeKernel kernel(-1, AF_INET6);
  testing::LogLines log;
  tavrel_init_module_EnforceKernelIPv6Support();
  const std::vector<testing::LogLines::Line> lines = log.entries();
  REQUIRE_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].severity, base_logging::ERROR);
  const std::string start = std::string("This machine (") + Hostname() +
                            ") does not have an IPv6 loopback interface, so any client "
                            "that connects to ::1 will fail.  Please fix your machine: ";
  EXPECT_EQ(lines[0].text.substr(0, start.size()), start);
}

TEST_CASE("an unbindable IPv4 loopback leaves nothing to compare: nothing is logged") {
  FakeKernel kernel(-1, AF_INET);
  testing::LogLines log;
  tavrel_init_module_EnforceKernelIPv6Support();
  EXPECT(log.lines().empty());
}

TEST_CASE("without IPv4 sockets the IPv6 check is not made") {
  FakeKernel kernel(AF_INET, -1);
  tavrel_init_module_EnforceKernelIPv6Support();
  EXPECT_EQ(sockets_opened[AF_INET], 1);
  EXPECT_EQ(sockets_opened[AF_INET6], 0);
}

TEST_CASE("with the flag off the initializer opens no socket") {
  FakeKernel kernel(AF_INET6, -1);
  FlagSaver saver;
  FLAGS_enforce_kernel_ipv6_support = false;
  tavrel_init_module_EnforceKernelIPv6Support();
  EXPECT_EQ(sockets_opened[AF_INET], 0);
  EXPECT_EQ(sockets_opened[AF_INET6], 0);
}

TEST_CASE("this machine passes the check through the kernel's own calls") {
  testing::LogLines log;
  tavrel_init_module_EnforceKernelIPv6Support();
  EXPECT(log.lines().empty());
}

}  // namespace
