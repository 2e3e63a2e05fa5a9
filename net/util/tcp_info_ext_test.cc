#include "net/util/tcp_info_ext.h"

#include <errno.h>
#include <netinet/in.h>
#include <unistd.h>

#include <string>

#include "net/util/socket_calls.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// What the fake kernel answers for TCP_INFO_EXT: a length, or an errno.
socklen_t reported_length;
int reported_errno;
int probes;

int FakeGetsockopt(int fd, int level, int name, void* value, socklen_t* length) {
  if (level != IPPROTO_TCP || name != netutil::kTcpInfoExt) {
    return getsockopt(fd, level, name, value, length);
  }
  ++probes;
  if (reported_errno != 0) {
    errno = reported_errno;
    return -1;
  }
  *length = reported_length;
  return 0;
}

// Runs the probe in a child whose kernel answers as given: exits with the
// version (and 100 + the probe count when probed more than once).
testing::ChildResult Probe(socklen_t length, int error) {
  return testing::RunInChild([length, error] {
    reported_length = length;
    reported_errno = error;
    netutil::SocketCalls calls = netutil::KernelSocketCalls();
    calls.getsockopt = &FakeGetsockopt;
    netutil::SetSocketCallsForTesting(&calls);
    const int version = netutil::TavrelTcpInfoExtVersion();
    const bool supported = netutil::TavrelTcpInfoExtSupported();
    netutil::TavrelTcpInfoExtVersion();
    if (probes != 1 || supported != (version > 0)) _exit(100 + probes);
    _exit(version);
  });
}

TEST_CASE("The reported record length gives the version") {
  struct Case {
    socklen_t length;
    int version;
  } cases[] = {{128, 1}, {158, 1}, {159, 2}, {176, 3}, {200, 3}, {248, 4}, {300, 4}};
  for (const Case& c : cases) {
    CAPTURE(c.length);
    const testing::ChildResult r = Probe(c.length, 0);
    EXPECT_MESSAGE((r.exited && r.exit_code == c.version), r.Describe());
    EXPECT_EQ(r.err.find("unexpected"), std::string::npos);
  }
}

TEST_CASE("A record shorter than version 1 gives 0 with a WARNING") {
  const testing::ChildResult r = Probe(127, 0);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  const size_t at = r.err.find("] getsockopt(TCP_INFO_EXT) reported unexpected tcp_info_ext size 127");
  REQUIRE(at != std::string::npos);
  const size_t line_start = r.err.rfind('\n', at);
  EXPECT_EQ(r.err[line_start == std::string::npos ? 0 : line_start + 1], 'W');
}

TEST_CASE("A kernel without the option gives 0 and one INFO line per process") {
  const testing::ChildResult r = Probe(0, ENOPROTOOPT);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  const std::string line = "Warning: Could not getsockopt TCP_INFO_EXT: not supported by kernel";
  const size_t first = r.err.find(line);
  EXPECT(first != std::string::npos);
  EXPECT_EQ(r.err.find(line, first + 1), std::string::npos);
}

TEST_CASE("Another failure of the read gives 0 with an ERROR naming the errno") {
  const testing::ChildResult r = Probe(0, EINVAL);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT(r.err.find("Got errno = 22 while attempting initial getsockopt(TCP_INFO_EXT)") !=
         std::string::npos);
}

TEST_CASE("This machine's kernel lacks the option") {
  EXPECT_FALSE(netutil::TavrelTcpInfoExtSupported());
  EXPECT_EQ(netutil::TavrelTcpInfoExtVersion(), 0);
}

}  // namespace
