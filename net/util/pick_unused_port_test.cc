#include "net/util/pick_unused_port.h"

#include <errno.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "base/commandlineflags_access.h"
#include "base/time/duration.h"
#include "base/time/time.h"
#include "net/util/socket_calls.h"
#include "net/util/socketinfo.h"
#include "strings/strcat.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/log_lines.h"
#include "testing/test.h"
#include "testing/unix_socket.h"

namespace {

// A port server on an abstract Unix socket that answers each connection
// with the next of its replies (a reply of kSilent holds the connection
// open without answering; kHangUp closes it at once). It records the
// requests it received.
const char kSilent[] = "<silent>";
const char kHangUp[] = "<hang up>";

class PortServer {
 public:
  explicit PortServer(std::vector<std::string> replies, int delay_ms = 0)
      : name_(StrCat("@quarrow-portserver-test-", getpid(), "-", ++instances_)),
        listener_(testing::BindUnixSocket(name_, SOCK_STREAM)),
        replies_(std::move(replies)),
        thread_([this, delay_ms] { Serve(delay_ms); }) {
    setenv("PORTSERVER_ADDRESS", name_.c_str(), 1);
  }
  ~PortServer() {
    thread_.join();
    for (int fd : held_) close(fd);
    close(listener_);
    unsetenv("PORTSERVER_ADDRESS");
  }
  const std::vector<std::string>& requests() const { return requests_; }

 private:
  void Serve(int delay_ms) {
    for (const std::string& reply : replies_) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      char buffer[64];
      const ssize_t n = read(fd, buffer, sizeof(buffer));
      requests_.emplace_back(buffer, n > 0 ? n : 0);
      if (reply == kSilent) {
        held_.push_back(fd);
        continue;
      }
      if (delay_ms > 0) usleep(delay_ms * 1000);
      if (reply != kHangUp) (void)!write(fd, reply.data(), reply.size());
      close(fd);
    }
  }

  static inline int instances_ = 0;
  const std::string name_;
  const int listener_;
  const std::vector<std::string> replies_;
  std::vector<std::string> requests_;  // written by the thread, read after join
  std::vector<int> held_;
  std::thread thread_;
};

TEST_CASE("The port server is sent the process id and its reply is the port") {
  std::vector<std::string> requests;
  {
    PortServer server({"40001\n", "40002", "  40003 trailing words"}, 50);
    EXPECT_EQ(GetPortFromPortServer(), 40001);
    EXPECT_EQ(GetPortFromPortServer(), 40002);
    EXPECT_EQ(GetPortFromPortServer(), 40003);
    requests = server.requests();
  }
  EXPECT_EQ(requests, std::vector<std::string>(3, StrCat(getpid(), "\n")));
}

TEST_CASE("Bad, empty, missing and overlong replies give 0") {
  testing::LogLines log;
  const std::string long_reply = "40004" + std::string(595, ' ');
  {
    PortServer server({"0\n", "-5\n", "letters\n", "99999999999\n", kHangUp, long_reply});
    EXPECT_EQ(GetPortFromPortServer(), 0);
    EXPECT_EQ(GetPortFromPortServer(), 0);
    EXPECT_EQ(GetPortFromPortServer(), 0);
    EXPECT_EQ(GetPortFromPortServer(), 0);
    EXPECT_EQ(GetPortFromPortServer(), 0);
    // 600 bytes: one read of at most 511 returns and holds the number.
    EXPECT_EQ(GetPortFromPortServer(), 40004);
  }
  EXPECT_EQ(log.Count("bad response from portserver: "), 4);
  EXPECT_EQ(log.Count("bad response from portserver: letters"), 1);
  EXPECT_EQ(log.Count("empty response from portserver"), 1);
  // Nobody listens under the name.
  setenv("PORTSERVER_ADDRESS", "@quarrow-portserver-test-nobody", 1);
  EXPECT_EQ(GetPortFromPortServer(), 0);
  unsetenv("PORTSERVER_ADDRESS");
}

TEST_CASE("A reply naming a number beyond the port range is a bad response") {
  testing::LogLines log;
  {
    PortServer server({"65536\n", "4294967297\n", "65535\n"});
    EXPECT_EQ(GetPortFromPortServer(), 0);
    EXPECT_EQ(GetPortFromPortServer(), 0);
    EXPECT_EQ(GetPortFromPortServer(), 65535);
  }
  EXPECT_EQ(log.Count("bad response from portserver: 65536"), 1);
  EXPECT_EQ(log.Count("bad response from portserver: 4294967297"), 1);
}

TEST_CASE("A reply is a port after optional white space, whatever follows it ignored") {
  struct Case {
    const char* reply;
    int port;
  };
  const Case cases[] = {
      {"1", 1},          {"65535", 65535}, {"65536", 0},        {"-1", 0},
      {"0", 0},          {"+80", 80},      {" \t\n80x", 80},   {"080", 80},
      {"", 0},           {" ", 0},         {"x80", 0},          {"99999999999999999999", 0},
      {"2147483648", 0}, {"4294967376", 0}, {"-4294967216", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.reply);
    EXPECT_EQ(ParsePortServerReplyForTesting(c.reply), c.port);
  }
}

TEST_CASE("A port server that never answers gives 0 after the wait") {
  SetPortServerTimeoutForTesting(base::Milliseconds(100));
  testing::LogLines log;
  {
    PortServer server({kSilent});
    EXPECT_EQ(GetPortFromPortServer(), 0);
  }
  EXPECT_EQ(log.Count("read from portserver failed"), 1);
  SetPortServerTimeoutForTesting(base::Duration());
}

TEST_CASE("Socket names up to the path limit are tried, longer ones refused") {
  testing::LogLines log;
  const std::string abstract108 = "@" + std::string(107, 'a');
  const std::string path107 = "/" + std::string(106, 'a');
  const std::string path108 = "/" + std::string(107, 'a');
  for (const std::string& name : {abstract108, path107}) {
    setenv("PORTSERVER_ADDRESS", name.c_str(), 1);
    EXPECT_EQ(GetPortFromPortServer(), 0);
  }
  setenv("PORTSERVER_ADDRESS", path108.c_str(), 1);
  EXPECT_EQ(GetPortFromPortServer(), 0);
  const std::string abstract109 = "@" + std::string(108, 'a');
  setenv("PORTSERVER_ADDRESS", abstract109.c_str(), 1);
  EXPECT_EQ(GetPortFromPortServer(), 0);
  unsetenv("PORTSERVER_ADDRESS");
  EXPECT_EQ(log.Count("exceeds UNIX_PATH_MAX"), 2);
  EXPECT_EQ(log.Count("portserver address " + path108 + " exceeds UNIX_PATH_MAX"), 1);
}

TEST_CASE("With a port server configured there is no local fall-back") {
  // The pool message counts this process's server ports: start from none.
  if (!testing::RunningInFreshProcess(
          "With a port server configured there is no local fall-back")) {
    return;
  }
  std::string error;
  {
    PortServer server({"0\n"});
    EXPECT_EQ(PickUnusedPort(&error), -1);
  }
  EXPECT_EQ(error, "portserver configured, but couldn't get a port from it");
  // An empty name still selects the server, under the default name.
  setenv("PORTSERVER_ADDRESS", "", 1);
  EXPECT_EQ(PickUnusedPort(&error), -1);
  unsetenv("PORTSERVER_ADDRESS");

  // A free port to hand out as the server's.
  const int port = PickUnusedPort_NoServer(&error);
  REQUIRE(port > 0);
  testing::LogLines log;
  {
    PortServer server({StrCat(port, "\n"), "bad\n"});
    EXPECT_EQ(PickUnusedPort(&error), port);
    RecycleUnusedPort(port);
    // Recycled and free: handed out again without asking the server.
    EXPECT_EQ(PickUnusedPort(&error), port);
    RecycleUnusedPort(port);
    // Busy: it stays in the list, and the server is asked and fails.
    const int busy = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_storage storage;
    REQUIRE(SocketAddressToFamily(AF_INET, SocketAddress(IPAddress::Any4(), port), &storage,
                                  nullptr));
    REQUIRE(bind(busy, reinterpret_cast<sockaddr*>(&storage), sizeof(sockaddr_in)) == 0);
    REQUIRE(listen(busy, 1) == 0);
    EXPECT_EQ(PickUnusedPort(&error), -1);
    close(busy);
  }
  EXPECT_EQ(log.Count("Recycled port is not available: bind("), 1);
  EXPECT_EQ(error,
            "portserver configured, but couldn't get a port from it; already got 1 ports and 1 "
            "of those have been recycled; perhaps the pool is exhausted and/or the recycled "
            "ports are not actually unused.");
  // Still waiting in the list: a second give-back is fatal.
  EXPECT_DEATH(RecycleUnusedPort(port), StrCat("Port was double-recycled: ", port));
}

TEST_CASE("Ports that did not come from the server are not recycled") {
  std::string error;
  const int port = PickUnusedPort_NoServer(&error);
  REQUIRE(port > 0);
  RecycleUnusedPort(port);
  RecycleUnusedPort(port);  // not kept, so no double recycling
  EXPECT_DEATH(RecycleUnusedPort(0), "Check failed: port > 0 ");
}

base::Time fake_now = base::FromUnixSeconds(1000000);
base::Time FakeNow() { return fake_now; }

TEST_CASE("A picked port is free on both protocols and reserved for 60 seconds") {
  SetPortPickerClockForTesting(&FakeNow);
  FlagSaver saver;
  FLAGS_num_random_ports_to_pick = 0;  // only port 0: kernel-chosen
  std::string error = "stale";
  const int port = PickUnusedPort_NoServer(&error);
  REQUIRE(port > 0);
  EXPECT(error.empty());
  int check = port;
  EXPECT(IsPortAvailable(&check, true, &error));
  EXPECT(IsPortAvailable(&check, false, &error));
  EXPECT_FALSE(MarkPortUsed(port));
  fake_now = fake_now + base::Seconds(60);
  EXPECT_FALSE(MarkPortUsed(port));
  fake_now = fake_now + base::Milliseconds(1);
  EXPECT(MarkPortUsed(port));
  EXPECT_FALSE(MarkPortUsed(port));
  SetPortPickerClockForTesting(nullptr);
  EXPECT_EQ(PickUnusedPortOrDie() > 0, true);
}

TEST_CASE("IsPortAvailable reports a bound port with its protocol and number") {
  const int busy = socket(AF_INET6, SOCK_STREAM, 0);
  REQUIRE(busy >= 0);
  sockaddr_storage storage;
  REQUIRE(SocketAddressToFamily(AF_INET6, SocketAddress(IPAddress::Any6(), 0), &storage, nullptr));
  REQUIRE(bind(busy, reinterpret_cast<sockaddr*>(&storage), sizeof(sockaddr_in6)) == 0);
  REQUIRE(listen(busy, 1) == 0);
  SocketAddress self;
  REQUIRE(GetSocketSelf(busy, &self) == 0);
  int port = self.port();
  std::string error;
  EXPECT_FALSE(IsPortAvailable(&port, true, &error));
  EXPECT_EQ(error, StrCat("bind([::]:", port, "): ", strerror(EADDRINUSE), "; for TCP port ",
                          port));
  close(busy);
  EXPECT_DEATH(
      {
        int negative = -1;
        IsPortAvailable(&negative, true, &error);
      },
      "Check failed: *port >= 0 ");
  EXPECT_DEATH(PickUnusedPort(nullptr), "Check failed: error ");
}

// Refuses UDP binds until told otherwise, and records the socket type of
// every bind.
bool refuse_udp = true;
std::vector<int> bind_types;
int FakeBind(int fd, const sockaddr* address, socklen_t length) {
  const int type = GetSocketType(fd);
  bind_types.push_back(type);
  if (type == SOCK_DGRAM && refuse_udp) {
    refuse_udp = false;
    errno = EADDRINUSE;
    return -1;
  }
  return bind(fd, address, length);
}

TEST_CASE("After the second protocol fails, the next candidate tries it first") {
  netutil::SocketCalls calls = netutil::KernelSocketCalls();
  calls.bind = &FakeBind;
  netutil::SetSocketCallsForTesting(&calls);
  FlagSaver saver;
  FLAGS_num_random_ports_to_pick = 1;  // one random candidate, then 0
  std::string error;
  const int port = PickUnusedPort_NoServer(&error);
  netutil::SetSocketCallsForTesting(nullptr);
  EXPECT(port > 0);
  // TCP on both families, UDP refused; then the next candidate: UDP first.
  REQUIRE(bind_types.size() >= 4);
  EXPECT_EQ(bind_types[0], SOCK_STREAM);
  EXPECT_EQ(bind_types[1], SOCK_STREAM);
  EXPECT_EQ(bind_types[2], SOCK_DGRAM);
  EXPECT_EQ(bind_types[3], SOCK_DGRAM);
}

}  // namespace
