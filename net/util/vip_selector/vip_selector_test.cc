#include "net/util/vip_selector/vip_selector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace netutil_vipselector {
namespace {

typedef VIPSelector<const std::string*> Selector;

const std::string kA = "a", kB = "b", kC = "c";

IPAddress Ip(const char* text) { return StringToIPAddressOrDie(text); }
IPRange Range(const char* text) { return StringToIPRangeOrDie(text); }

const std::string* Get(const Selector& s, const char* ip, int port, uint8 protocol = 6) {
  return s.GetData(Ip(ip), protocol, htons(static_cast<uint16>(port)));
}

bool Add(Selector* s, const char* suffix, int length, int low, int high, const char* group,
         const std::string* data, uint8 protocol = 6) {
  return s->AddVIPPortRange("v", protocol, Ip(suffix), length, low, high, group, data);
}

TEST_CASE("AddPrefixGroup refuses an empty name, no prefixes and a name in use") {
  Selector s;
  testing::LogLines log;
  EXPECT_FALSE(s.AddPrefixGroup("", {Range("10.0.0.0/8")}));
  EXPECT_FALSE(s.AddPrefixGroup("g", {}));
  EXPECT(s.AddPrefixGroup("g", {Range("10.0.0.0/8")}));
  EXPECT_FALSE(s.AddPrefixGroup("g", {Range("11.0.0.0/8")}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Cannot add prefix group with empty name.",
                             "Cannot add prefix group (g) with no prefixes.",
                             "Duplicate prefix group name: g"}));
  for (const auto& line : log.entries()) EXPECT_EQ(line.severity, base_logging::ERROR);
  // The first group is intact: 11/8 went to no group.
  EXPECT(Add(&s, "0.0.0.5", 8, 443, 443, "g", &kA));
  EXPECT_EQ(Get(s, "10.9.9.5", 443), &kA);
  EXPECT_EQ(Get(s, "11.9.9.5", 443), nullptr);
}

TEST_CASE("A duplicate prefix keeps its first group; the second keeps its earlier prefixes") {
  Selector s;
  EXPECT(s.AddPrefixGroup("first", {Range("10.1.0.0/16")}));
  testing::LogLines log;
  EXPECT_FALSE(s.AddPrefixGroup("second", {Range("10.3.0.0/16"), Range("10.1.0.0/16"),
                                           Range("10.4.0.0/16")}));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "Duplicate IP prefix: 10.1.0.0/255.255.0.0, in group second"});
  EXPECT(Add(&s, "0.0.1.5", 16, 443, 443, "first", &kA));
  EXPECT(Add(&s, "0.0.1.5", 16, 443, 443, "second", &kB));
  EXPECT_EQ(Get(s, "10.1.1.5", 443), &kA);
  EXPECT_EQ(Get(s, "10.3.1.5", 443), &kB);
  EXPECT_EQ(Get(s, "10.4.1.5", 443), nullptr);
}

TEST_CASE("A suffix matches under every prefix of its group, and the longer prefix wins") {
  Selector s;
  EXPECT(s.AddPrefixGroup("east", {Range("10.1.0.0/16"), Range("10.2.0.0/16")}));
  EXPECT(s.AddPrefixGroup("wide", {Range("10.0.0.0/8")}));
  EXPECT(s.AddPrefixGroup("inner", {Range("10.1.2.0/24")}));
  EXPECT(Add(&s, "0.0.1.5", 16, 443, 443, "east", &kA));
  EXPECT(Add(&s, "0.0.0.0", 0, 443, 443, "wide", &kB));
  EXPECT(Add(&s, "0.0.0.0", 0, 443, 443, "", &kC));
  EXPECT_EQ(Get(s, "10.1.1.5", 443), &kA);
  EXPECT_EQ(Get(s, "10.2.1.5", 443), &kA);
  // In east but no suffix of east matches: no fallback to other tries.
  EXPECT_EQ(Get(s, "10.1.1.6", 443), nullptr);
  // The nested 10.1.2.0/24 group has no VIPs.
  EXPECT_EQ(Get(s, "10.1.2.5", 443), nullptr);
  // Only the /8 group holds 10.3.x.x; its zero-length suffix takes all.
  EXPECT_EQ(Get(s, "10.3.1.5", 443), &kB);
  EXPECT_EQ(Get(s, "192.168.1.5", 443), &kC);
  // An IPv4 VIP is never found for an IPv6 address.
  EXPECT_EQ(Get(s, "::a01:105", 443), nullptr);
  EXPECT_EQ(Get(s, "::ffff:10.1.1.5", 443), nullptr);
  EXPECT_EQ(s.GetData(IPAddress(), 6, htons(443)), nullptr);
}

TEST_CASE("Suffixes: unused bits, lengths and families") {
  Selector s;
  testing::LogLines log;
  EXPECT_FALSE(Add(&s, "10.1.1.5", 16, 443, 443, "", &kA));
  EXPECT_EQ(log.lines().back(),
            "Suffix has unused bits: 0.0.1.5/0.0.255.255, vip (name: v, ip: 10.1.1.5, prefix: )");
  EXPECT_FALSE(Add(&s, "0.0.1.5", 33, 443, 443, "", &kA));
  EXPECT_EQ(log.lines().back(),
            "Invalid IP suffix length: 33, vip (name: v, ip: 0.0.1.5, prefix: )");
  EXPECT_FALSE(Add(&s, "0.0.1.5", -1, 443, 443, "", &kA));
  EXPECT_EQ(log.Count("Invalid IP suffix length: -1, "), 1);
  EXPECT_FALSE(Add(&s, "::5", 129, 443, 443, "", &kA));
  EXPECT_EQ(log.Count("Invalid IP suffix length: 129, vip (name: v, ip: ::5, prefix: )"), 1);
  EXPECT_FALSE(Add(&s, "::1:0:0:5", 16, 443, 443, "", &kA));
  EXPECT_EQ(log.Count("Suffix has unused bits: ::5/pr16, "), 1);
  EXPECT_FALSE(Add(&s, "0.0.1.5", 16, 443, 443, "nowhere", &kA));
  EXPECT_EQ(log.lines().back(),
            "Unknown prefix group: nowhere, vip (name: v, ip: 0.0.1.5, prefix: nowhere)");
  EXPECT_EQ(Get(s, "10.1.1.5", 443), nullptr);

  EXPECT(Add(&s, "10.1.1.5", 32, 443, 443, "", &kA));
  EXPECT_EQ(Get(s, "10.1.1.5", 443), &kA);
  EXPECT_EQ(Get(s, "10.1.1.4", 443), nullptr);
  EXPECT(Add(&s, "2001:db8::5", 128, 443, 443, "", &kB));
  EXPECT_EQ(Get(s, "2001:db8::5", 443), &kB);
  EXPECT(Add(&s, "::5", 8, 443, 443, "", &kC));
  EXPECT_EQ(Get(s, "2001:db8::1:5", 443), &kC);
}

TEST_CASE("An empty address is refused after the debug-fatal report of its text") {
  const testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    testing::LogLines log;
    Selector s;
    const bool refused = !s.AddVIPPortRange("v", 6, IPAddress(), 32, 443, 443, "", &kA);
    const bool logged =
        log.Count("Unknown address family: 0, vip (name: v, ip: , prefix: )") == 1;
    _exit(refused && logged ? 0 : 3);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("Port ranges: bounds, conflicts per protocol, and the longest suffix only") {
  Selector s;
  testing::LogLines log;
  EXPECT_FALSE(Add(&s, "0.0.0.5", 8, 10, 5, "", &kA));
  EXPECT_EQ(log.lines().back(), "Low port must be <= high port: vip (name: v, ip: 0.0.0.5, prefix: )");
  EXPECT_FALSE(Add(&s, "0.0.0.5", 8, -1, 5, "", &kA));
  EXPECT_FALSE(Add(&s, "0.0.0.5", 8, 5, 65536, "", &kA));
  EXPECT_EQ(log.Count("Ports out of range [0, 65535]: "), 2);
  EXPECT(Add(&s, "0.0.0.5", 8, 0, 0, "", &kA));
  EXPECT(Add(&s, "0.0.0.5", 8, 65535, 65535, "", &kA));

  EXPECT(s.AddVIP("web", 6, SocketAddress(Ip("0.0.0.5"), 443), 8, "", &kA));
  EXPECT_FALSE(s.AddVIP("web", 6, SocketAddress(Ip("0.0.0.5"), 443), 8, "", &kB));
  EXPECT_EQ(log.lines().back(), "Port range [443,443] in protocol 6 is already in use, "
                                "vip (name: web, ip: 0.0.0.5, prefix: )");
  EXPECT(s.AddVIP("dns", 17, SocketAddress(Ip("0.0.0.5"), 443), 8, "", &kB));
  EXPECT_EQ(Get(s, "1.2.3.5", 443), &kA);
  EXPECT_EQ(Get(s, "1.2.3.5", 443, 17), &kB);

  EXPECT(Add(&s, "0.0.0.5", 8, 1, 100, "", &kA));
  EXPECT_FALSE(Add(&s, "0.0.0.5", 8, 100, 200, "", &kB));
  EXPECT(Add(&s, "0.0.0.5", 8, 101, 200, "", &kB));
  EXPECT_EQ(Get(s, "1.2.3.5", 100), &kA);
  EXPECT_EQ(Get(s, "1.2.3.5", 101), &kB);
  EXPECT_EQ(Get(s, "1.2.3.5", 201), nullptr);

  // The same port under a longer suffix is a separate table; its lookups
  // do not fall back to the shorter suffix.
  EXPECT(Add(&s, "0.0.3.5", 16, 8080, 8080, "", &kC));
  EXPECT_EQ(Get(s, "1.2.3.5", 8080), &kC);
  EXPECT_EQ(Get(s, "1.2.3.5", 100), nullptr);
  EXPECT_EQ(Get(s, "1.2.4.5", 100), &kA);
}

TEST_CASE("The fallback port is looked up in the longest suffix's table only") {
  Selector s;
  EXPECT(Add(&s, "0.0.0.5", 8, 0, 0, "", &kA));
  EXPECT(Add(&s, "0.0.3.5", 16, 443, 443, "", &kB));
  EXPECT(Add(&s, "0.0.4.5", 16, 80, 80, "", &kC));
  struct Case {
    const char* ip;
    int port;
    const std::string* expected;
  } cases[] = {
      {"1.2.3.5", 443, &kB},     // found at once
      {"1.2.3.5", 80, nullptr},  // the /16 table has neither 80 nor 0
      {"1.2.5.5", 80, &kA},      // the /8 table: port 0
      {"1.2.4.5", 80, &kC},
      {"1.2.3.6", 443, nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.ip);
    CAPTURE(c.port);
    EXPECT_EQ(s.GetDataWithFallbackPort(Ip(c.ip), 6, htons(static_cast<uint16>(c.port)), 0),
              c.expected);
  }
}

TEST_CASE("GetData takes its port in network byte order") {
  Selector s;
  EXPECT(s.AddVIP("web", 6, SocketAddress(Ip("10.1.1.5"), 443), 32, "", &kA));
  EXPECT_EQ(s.GetData(Ip("10.1.1.5"), 6, htons(443)), &kA);
  EXPECT_EQ(s.GetData(Ip("10.1.1.5"), 6, 443), nullptr);
}

TEST_CASE("A refused range leaves the table it created, which later ranges reuse") {
  Selector s;
  EXPECT(Add(&s, "0.0.0.7", 8, 80, 80, "", &kA));
  testing::LogLines log;
  // Same suffix, conflicting range: refused, first registration kept.
  EXPECT_FALSE(Add(&s, "0.0.0.7", 8, 1, 1000, "", &kB));
  EXPECT_EQ(Get(s, "9.9.9.7", 80), &kA);
  EXPECT_EQ(Get(s, "9.9.9.7", 81), nullptr);
  EXPECT(Add(&s, "0.0.0.7", 8, 81, 1000, "", &kB));
  EXPECT_EQ(Get(s, "9.9.9.7", 81), &kB);
}

}  // namespace
}  // namespace netutil_vipselector
