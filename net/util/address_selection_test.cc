#include "net/util/address_selection.h"

#include <errno.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/commandlineflags_access.h"
#include "base/log_severity.h"
#include "base/time/duration.h"
#include "base/time/time.h"
#include "net/ipv6/flags/flags.h"
#include "net/util/socket_calls.h"
#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/task/codes.h"

namespace net_util_addrselect {
namespace {

IPAddress Ip(const char* text) { return StringToIPAddressOrDie(text); }

std::vector<IPAddress> Ips(std::initializer_list<const char*> texts) {
  std::vector<IPAddress> ips;
  for (const char* t : texts) ips.push_back(t[0] == '\0' ? IPAddress() : Ip(t));
  return ips;
}

// A kernel whose routes are a table from destination to source address;
// every other destination is unreachable. It counts what it is asked.
struct FakeKernel {
  std::map<std::string, std::string> routes;
  int socket_errno = 0;
  int sockets = 0;
  int connects = 0;
  std::vector<int> options_set;  // SOL_SOCKET option numbers
  std::map<int, IPAddress> connected;  // by descriptor
};
FakeKernel* kernel = nullptr;

int FakeSocket(int domain, int type, int protocol) {
  ++kernel->sockets;
  if (kernel->socket_errno != 0) {
    errno = kernel->socket_errno;
    return -1;
  }
  return socket(domain, type, protocol);
}

int FakeConnect(int fd, const sockaddr* address, socklen_t length) {
  ++kernel->connects;
  EXPECT_EQ(length, sizeof(sockaddr_storage));
  kernel->connected.erase(fd);
  if (address->sa_family == AF_UNSPEC) return 0;
  const SocketAddress destination(*reinterpret_cast<const sockaddr_storage*>(address));
  EXPECT_EQ(destination.port(), 9);
  const auto it = kernel->routes.find(destination.host().ToString());
  if (it == kernel->routes.end()) {
    errno = ENETUNREACH;
    return -1;
  }
  kernel->connected[fd] = Ip(it->second.c_str());
  return 0;
}

int FakeGetsockname(int fd, sockaddr* address, socklen_t* length) {
  const auto it = kernel->connected.find(fd);
  const SocketAddress self(it == kernel->connected.end() ? IPAddress::Any6() : it->second, 5555);
  sockaddr_storage storage;
  unsigned int size;
  REQUIRE(SocketAddressToFamily(AF_INET6, self, &storage, &size));
  memcpy(address, &storage, size);
  *length = size;
  return 0;
}

int FakeSetsockopt(int fd, int level, int name, const void* value, socklen_t length) {
  if (level == SOL_SOCKET) kernel->options_set.push_back(name);
  return setsockopt(fd, level, name, value, length);
}

class ScopedFakeKernel {
 public:
  explicit ScopedFakeKernel(std::map<std::string, std::string> routes) {
    fake_.routes = std::move(routes);
    kernel = &fake_;
    calls_ = netutil::KernelSocketCalls();
    calls_.socket = &FakeSocket;
    calls_.connect = &FakeConnect;
    calls_.getsockname = &FakeGetsockname;
    calls_.setsockopt = &FakeSetsockopt;
    netutil::SetSocketCallsForTesting(&calls_);
  }
  ~ScopedFakeKernel() {
    netutil::SetSocketCallsForTesting(nullptr);
    kernel = nullptr;
  }
  FakeKernel* operator->() { return &fake_; }

 private:
  FakeKernel fake_;
  netutil::SocketCalls calls_;
};

// Routes for all five probes, each answered from its own class.
std::map<std::string, std::string> AllRoutes() {
  return {{"127.0.0.1", "127.0.0.1"},
          {"::1", "::1"},
          {"192.0.2.1", "198.51.100.7"},
          {"2001:db8::1", "2001:db8:5::7"},
          {"2002:a00::", "2002:a00:1::7"}};
}

base::Time fake_now = base::FromUnixSeconds(1000000);
base::Time FakeNow() { return fake_now; }

TEST_CASE("TypeOfIP classifies by the longest matching row") {
  struct Case {
    const char* ip;
    NetworkType type;
  } cases[] = {
      {"127.0.0.1", kIPv4Loopback},      {"127.255.1.2", kIPv4Loopback},
      {"::1", kIPv6Loopback},            {"10.1.2.3", kIPv4Global},
      {"192.0.2.1", kIPv4Global},        {"0.0.0.0", kJunkHeap},
      {"2001:db8::1", kIPv6GlobalUnicast}, {"3fff::1", kIPv6GlobalUnicast},
      {"2002:a00::", kProd6to4},         {"2002:aff:ffff::1", kProd6to4},
      {"2002:b00::1", kJunkHeap},        {"2002::1", kJunkHeap},
      {"::ffff:192.0.2.1", kJunkHeap},   {"fe80::1", kJunkHeap},
      {"fc00::1", kJunkHeap},            {"ff02::1", kJunkHeap},
      {"::", kJunkHeap},                 {"4000::1", kJunkHeap},
  };
  for (const Case& c : cases) {
    CAPTURE(c.ip);
    EXPECT_EQ(TypeOfIP(Ip(c.ip)), c.type);
  }
  EXPECT_EQ(TypeOfIP(IPAddress()), kUninitialized);
}

TEST_CASE("For answers from the kernel's route, real on loopback") {
  SourceAddressFinder finder;
  IPAddress source;
  EXPECT(finder.For(IPAddress::Loopback4(), &source).ok());
  EXPECT_EQ(source, IPAddress::Loopback4());
  // The socket is reused, its association dissolved first.
  EXPECT(finder.For(Ip("127.0.0.9"), &source).ok());
  EXPECT_EQ(source, IPAddress::Loopback4());
  EXPECT(finder.For(IPAddress::Loopback6(), nullptr).ok());
}

TEST_CASE("For refuses an uninitialized address and reports no route as not found") {
  ScopedFakeKernel fake(std::map<std::string, std::string>{{"192.0.2.1", "198.51.100.7"}});
  SourceAddressFinder finder;
  const util::Status bad = finder.For(IPAddress(), nullptr);
  EXPECT(bad.Matches(util::error::INVALID_ARGUMENT));
  EXPECT_EQ(bad.error_message(), "uninitialized IP address argument");
  EXPECT_EQ(fake->sockets, 0);

  IPAddress source = Ip("1.1.1.1");
  const util::Status missing = finder.For(Ip("203.0.113.1"), &source);
  EXPECT(missing.Matches(util::error::NOT_FOUND));
  EXPECT_EQ(missing.error_message(), "No suitable source address found.");
  EXPECT_EQ(source, Ip("1.1.1.1"));
  EXPECT(finder.ForGlobalIPv4(&source));
  EXPECT_EQ(source, Ip("198.51.100.7"));
  EXPECT_FALSE(finder.ForGlobalIPv6(&source));
  EXPECT_EQ(fake->sockets, 1);
  // No bypass was asked for.
  EXPECT(fake->options_set.empty());
}

TEST_CASE("A finder that bypasses Skarvel sets the production kernel's option") {
  ScopedFakeKernel fake(AllRoutes());
  SourceAddressFinder finder(SourceAddressFinder::kBypassSkarvel);
  EXPECT(finder.ForGlobalIPv6(nullptr));
  EXPECT_EQ(fake->options_set, std::vector<int>{0x1600BD79});
}

TEST_CASE("No query socket: internal, and the WARNING for ENFILE is rate-limited") {
  ScopedFakeKernel fake(std::map<std::string, std::string>{});
  fake->socket_errno = EMFILE;
  testing::LogLines log;
  SourceAddressFinder finder;
  const util::Status s = finder.For(Ip("192.0.2.1"), nullptr);
  EXPECT(s.Matches(util::error::INTERNAL));
  EXPECT_EQ(s.error_message(),
            "Unable to create dualstack socket; source address lookups not supported.");
  fake->socket_errno = ENFILE;
  for (int i = 0; i < 3; ++i) SourceAddressFinder().For(Ip("192.0.2.1"), nullptr);
  EXPECT_EQ(log.Count("Unable to create dualstack socket; source address lookups not supported."),
            2);
  for (const auto& line : log.entries()) EXPECT_EQ(line.severity, base_logging::WARNING);
}

TEST_CASE("Reachable pairs and pruning keep input order and drop the rest") {
  ScopedFakeKernel fake(AllRoutes());
  SourceAddressFinder finder;
  const std::vector<IPAddress> destinations =
      Ips({"2001:db8::1", "", "203.0.113.1", "127.0.0.1"});
  const auto pairs = finder.GetReachableSrcDestPairs(destinations);
  REQUIRE(pairs.size() == 2);
  EXPECT_EQ(pairs[0].first, Ip("2001:db8:5::7"));
  EXPECT_EQ(pairs[0].second, Ip("2001:db8::1"));
  EXPECT_EQ(pairs[1].first, Ip("127.0.0.1"));
  EXPECT_EQ(finder.PruneUnreachableDestinations(destinations), Ips({"2001:db8::1", "127.0.0.1"}));
}

TEST_CASE("MyNetworks records a source per reachable class, cached for a minute") {
  ScopedFakeKernel fake(AllRoutes());
  SetMyNetworksClockForTesting(&FakeNow);
  SetMyNetworksCacheTimeout(base::Minutes(1));
  // The IPv6 loopback probe answered from a global address records nothing.
  fake->routes["::1"] = "2001:db8:5::7";
  const std::map<NetworkType, IPAddress> networks = MyNetworks();
  EXPECT_EQ(networks, (std::map<NetworkType, IPAddress>{
                          {kIPv4Loopback, Ip("127.0.0.1")},
                          {kIPv4Global, Ip("198.51.100.7")},
                          {kIPv6GlobalUnicast, Ip("2001:db8:5::7")},
                          {kProd6to4, Ip("2002:a00:1::7")}}));
  const int probing = fake->sockets;
  EXPECT_EQ(probing, 1);
  fake_now = fake_now + base::Seconds(59);
  EXPECT_EQ(MyNetworks(), networks);
  EXPECT_EQ(fake->sockets, probing);
  fake_now = fake_now + base::Seconds(1);
  fake->routes.erase("192.0.2.1");
  EXPECT_EQ(MyNetworks().count(kIPv4Global), 0u);
  EXPECT_EQ(fake->sockets, probing + 1);

  // A zero timeout probes on every call.
  SetMyNetworksCacheTimeout(base::Duration());
  MyNetworks();
  MyNetworks();
  EXPECT_EQ(fake->sockets, probing + 3);

  {
    FlagSaver saver;
    FLAGS_simulate_no_ipv4 = true;
    const std::map<NetworkType, IPAddress> no_ipv4 = MyNetworks();
    EXPECT_EQ(no_ipv4.count(kIPv4Loopback), 0u);
    EXPECT_EQ(no_ipv4.count(kIPv6GlobalUnicast), 1u);
    // IPv4 classes now carry the penalty: IPv6 global first.
    int preferred;
    EXPECT_EQ(SortDestinations(Ips({"198.51.100.9", "2001:db8::9"}), &preferred),
              Ips({"2001:db8::9", "198.51.100.9"}));
    EXPECT_EQ(preferred, 1);
  }
  SetMyNetworksCacheTimeout(base::Minutes(1));
  SetMyNetworksClockForTesting(nullptr);
}

TEST_CASE("Concurrent first callers wait for one probe") {
  ScopedFakeKernel fake(AllRoutes());
  SetMyNetworksClockForTesting(&FakeNow);
  SetMyNetworksCacheTimeout(base::Minutes(1));
  std::vector<std::map<NetworkType, IPAddress>> seen(8);
  std::vector<std::thread> threads;
  for (auto& networks : seen) threads.emplace_back([&networks] { networks = MyNetworks(); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(fake->sockets, 1);
  for (const auto& networks : seen) EXPECT_EQ(networks.size(), 5u);
  SetMyNetworksClockForTesting(nullptr);
}

TEST_CASE("Lists of zero or one address sort without probing") {
  ScopedFakeKernel fake(std::map<std::string, std::string>{});
  SetMyNetworksCacheTimeout(base::Minutes(1));
  int preferred = -1;
  EXPECT(SortDestinations({}, &preferred).empty());
  EXPECT_EQ(preferred, 0);
  EXPECT_EQ(SortDestinations(Ips({"::ffff:1.2.3.4"}), &preferred), Ips({"::ffff:1.2.3.4"}));
  EXPECT_EQ(preferred, 1);
  EXPECT_EQ(IndexedSortDestinations(Ips({""}), nullptr), std::vector<int>{0});
  EXPECT_EQ(fake->sockets, 0);
}

TEST_CASE("Destinations sort by policy, penalising classes this machine cannot reach") {
  const std::map<NetworkType, IPAddress> everything = {
      {kIPv4Loopback, Ip("127.0.0.1")},      {kIPv6Loopback, Ip("::1")},
      {kIPv4Global, Ip("198.51.100.7")},     {kIPv6GlobalUnicast, Ip("2001:db8:5::7")},
      {kProd6to4, Ip("2002:a00:1::7")}};
  struct Case {
    const char* name;
    std::map<NetworkType, IPAddress> networks;
    bool prefer_ipv6;
    std::vector<IPAddress> ips;
    std::vector<IPAddress> sorted;
    int preferred;
  } cases[] = {
      {"all classes, default table", everything, false,
       Ips({"2001:db8::7", "192.0.2.9", "127.0.0.1"}),
       Ips({"192.0.2.9", "127.0.0.1", "2001:db8::7"}), 2},
      {"preferring IPv6", everything, true,
       Ips({"192.0.2.9", "2002:a00::5", "2001:db8::7", "::1"}),
       Ips({"2001:db8::7", "::1", "2002:a00::5", "192.0.2.9"}), 2},
      {"junk and uninitialized last", everything, false,
       Ips({"", "::ffff:192.0.2.1", "2002:a00::5", "2001:db8::7"}),
       Ips({"2001:db8::7", "2002:a00::5", "::ffff:192.0.2.1", ""}), 1},
      // 6to4 at 20, other global IPv6 at 21 (not 1010), IPv4 at 1000.
      {"IPv6-only 6to4 machine", {{kProd6to4, Ip("2002:a00:1::7")}}, false,
       Ips({"::ffff:1.2.3.4", "192.0.2.9", "2001:db8::7", "2002:a00::5"}),
       Ips({"2002:a00::5", "2001:db8::7", "192.0.2.9", "::ffff:1.2.3.4"}), 1},
      // Global IPv6 at 10, 6to4 at 11 (not 1020).
      {"IPv6-only global machine", {{kIPv6GlobalUnicast, Ip("2001:db8:5::7")}}, false,
       Ips({"192.0.2.9", "2002:a00::5", "2001:db8::7"}),
       Ips({"2001:db8::7", "2002:a00::5", "192.0.2.9"}), 1},
      {"no networks at all", {}, false,
       Ips({"", "2002:a00::5", "2001:db8::7", "::1", "192.0.2.9", "127.0.0.1"}),
       Ips({"192.0.2.9", "127.0.0.1", "2001:db8::7", "::1", "2002:a00::5", ""}), 2},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    FlagSaver saver;
    FLAGS_experimental_prefer_ipv6 = c.prefer_ipv6;
    ScopedMockMyNetworks mock(c.networks);
    int preferred = -1;
    EXPECT_EQ(SortDestinations(c.ips, &preferred), c.sorted);
    EXPECT_EQ(preferred, c.preferred);
  }
}

TEST_CASE("A mock is removed with its scope, restoring the cache") {
  SetMyNetworksClockForTesting(&FakeNow);
  ScopedFakeKernel fake(AllRoutes());
  SetMyNetworksCacheTimeout(base::Minutes(1));
  const std::map<NetworkType, IPAddress> real = MyNetworks();
  {
    ScopedMockMyNetworks mock({{kProd6to4, Ip("2002:a00:1::7")}});
    EXPECT_EQ(MyNetworks().size(), 1u);
  }
  EXPECT_EQ(MyNetworks(), real);
  EXPECT_EQ(fake->sockets, 1);
  SetMyNetworksClockForTesting(nullptr);
}

}  // namespace
}  // namespace net_util_addrselect
