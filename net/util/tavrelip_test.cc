#include "net/util/tavrelip.h"

#include <arpa/inet.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace netutil {
namespace {

IPAddress IP(const char* text) { return StringToIPAddressOrDie(text); }

const char* RegionName(NetworkRegion region) {
  switch (region) {
    case kLocalhostRegion:
      return "localhost";
    case kProductionRegion:
      return "production";
    case kCorpRegion:
      return "corp";
    case kExternalRegion:
      return "external";
    default:
      return "table marker";
  }
}

TEST_CASE("addresses are classified by the longest matching row") {
  struct Case {
    const char* address;
    NetworkRegion region;
    bool tavrel;
  } cases[] = {
      {"127.0.0.1", kLocalhostRegion, true},
      {"127.255.1.2", kLocalhostRegion, true},
      {"::1", kLocalhostRegion, true},
      {"::2", kExternalRegion, false},
      {"8.8.8.8", kExternalRegion, false},
      {"10.0.0.1", kExternalRegion, false},
      // Corp, with production nested inside it and external carved out of
      // production.
      {"192.0.2.1", kCorpRegion, true},
      {"192.0.2.64", kProductionRegion, true},
      {"192.0.2.127", kProductionRegion, true},
      {"192.0.2.128", kCorpRegion, true},
      {"198.51.100.1", kCorpRegion, true},
      {"198.51.100.200", kProductionRegion, true},
      {"198.51.100.241", kExternalRegion, false},
      {"203.0.113.5", kCorpRegion, true},
      // China: Tavrel's, reported as external.
      {"203.0.113.130", kExternalRegion, true},
      {"203.0.113.255", kExternalRegion, true},
      {"2001:db8:10::1", kProductionRegion, true},
      {"2001:db8:17:fe00::1", kProductionRegion, true},
      {"2001:db8:17:ff00::1", kExternalRegion, false},
      {"2001:db8:18::1", kExternalRegion, false},
      {"2001:db8:8000::1", kCorpRegion, true},
      {"2001:db8:ffff:ffff::1", kCorpRegion, true},
      // The seventh byte decides within the corp-or-external rows.
      {"2001:db8:20:bf00::1", kCorpRegion, true},
      {"2001:db8:21::1", kCorpRegion, true},
      {"2001:db8:22:c000::1", kExternalRegion, false},
      {"2001:db8:23:ffff::1", kExternalRegion, false},
      {"2001:db8:23:8000::1", kCorpRegion, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.address);
    const IPAddress ip = IP(c.address);
    EXPECT_EQ(std::string(RegionName(GetTavrelNetworkRegion(ip))), RegionName(c.region));
    EXPECT_EQ(IsTavrelIp(ip), c.tavrel);
    EXPECT_EQ(IsTavrelProductionIp(ip), c.region == kProductionRegion);
    EXPECT_EQ(IsTavrelCorpIp(ip), c.region == kCorpRegion);
  }
  EXPECT(IsTavrelCorpIp(IP("192.0.2.1").ipv4_address()));
  EXPECT_FALSE(IsTavrelCorpIp(IP("192.0.2.65").ipv4_address()));
  EXPECT_EQ(GetTavrelNetworkRegion(IPAddress()), kExternalRegion);
  EXPECT_FALSE(IsTavrelIp(IPAddress()));
}

// The rows trust nothing real: the loopback rows and the documentation
// ranges only, in the stated numbers.
TEST_CASE("the region table holds placeholders of the documentation ranges") {
  const IPRange documentation[] = {
      StringToIPRangeOrDie("192.0.2.0/24"), StringToIPRangeOrDie("198.51.100.0/24"),
      StringToIPRangeOrDie("203.0.113.0/24"), StringToIPRangeOrDie("2001:db8::/32")};
  // Outside those ranges and the loopback rows every address is external:
  // probe the first, middle and last address of each /8 and /16 boundary.
  for (uint32 top = 0; top < 256; ++top) {
    for (uint32 low : {0u, 0x7fffffu, 0xffffffu}) {
      const IPAddress ip = HostUInt32ToIPAddress(top << 24 | low);
      bool documented = false;
      for (const IPRange& r : documentation) documented |= IsWithinSubnet(r, ip);
      if (documented || top == 127) continue;
      CAPTURE(ip);
      REQUIRE_EQ(GetTavrelNetworkRegion(ip), kExternalRegion);
      REQUIRE_FALSE(IsTavrelIp(ip));
    }
  }
  for (const char* text : {"2001:db9::1", "2001:db7:ffff::1", "2002::1", "fe80::1", "::ffff:127.0.0.1",
                           "::127.0.0.1", "2001:4860::1", "fc00::1"}) {
    CAPTURE(text);
    EXPECT_EQ(GetTavrelNetworkRegion(IP(text)), kExternalRegion);
    EXPECT_FALSE(IsTavrelIp(IP(text)));
  }
  // Every row with its region: 2 localhost, 10 production (2 IPv4, 8
  // IPv6), 4 corp (3 IPv4, 1 IPv6), 2 external carved from production, 4
  // corp-or-external and 2 China, as the probes of each row show.
  struct Row {
    const char* inside;  // an address only this row holds
    NetworkRegion region;
  } rows[] = {
      {"127.0.0.1", kLocalhostRegion},      {"::1", kLocalhostRegion},
      {"192.0.2.1", kCorpRegion},           {"198.51.100.1", kCorpRegion},
      {"203.0.113.1", kCorpRegion},         {"192.0.2.65", kProductionRegion},
      {"198.51.100.129", kProductionRegion}, {"198.51.100.241", kExternalRegion},
      {"2001:db8:10::1", kProductionRegion}, {"2001:db8:11::1", kProductionRegion},
      {"2001:db8:12::1", kProductionRegion}, {"2001:db8:13::1", kProductionRegion},
      {"2001:db8:14::1", kProductionRegion}, {"2001:db8:15::1", kProductionRegion},
      {"2001:db8:16::1", kProductionRegion}, {"2001:db8:17::1", kProductionRegion},
      {"2001:db8:17:ff00::1", kExternalRegion}, {"2001:db8:8000::1", kCorpRegion},
  };
  for (const Row& row : rows) {
    CAPTURE(row.inside);
    EXPECT_EQ(GetTavrelNetworkRegion(IP(row.inside)), row.region);
  }
  for (const char* prefix : {"2001:db8:20:", "2001:db8:21:", "2001:db8:22:", "2001:db8:23:"}) {
    CAPTURE(prefix);
    EXPECT_EQ(GetTavrelNetworkRegion(IP((std::string(prefix) + "100::1").c_str())), kCorpRegion);
    EXPECT_EQ(GetTavrelNetworkRegion(IP((std::string(prefix) + "c100::1").c_str())),
              kExternalRegion);
  }
}

TEST_CASE("the China ranges are Tavrel's yet external") {
  for (const char* text : {"203.0.113.128", "203.0.113.191", "203.0.113.192", "203.0.113.255"}) {
    CAPTURE(text);
    EXPECT(IsChinaIp(IP(text)));
    EXPECT(IsTavrelIp(IP(text)));
    EXPECT_EQ(GetTavrelNetworkRegion(IP(text)), kExternalRegion);
  }
  EXPECT_FALSE(IsChinaIp(IP("203.0.113.127")));
  EXPECT_FALSE(IsChinaIp(IP("2001:db8::1")));
}

TEST_CASE("bag-on-the-side, loopback and IPv6 stand-in tests") {
  EXPECT(IsBagOnTheSideIp(IP("240.1.2.3")));
  EXPECT(IsBagOnTheSideIp(IP("255.255.255.255")));
  EXPECT_FALSE(IsBagOnTheSideIp(IP("239.255.255.255")));
  EXPECT_FALSE(IsBagOnTheSideIp(IP("::1")));

  EXPECT(IsLoopbackIp(IP("127.0.0.1")));
  EXPECT(IsLoopbackIp(IP("127.1.2.3")));
  EXPECT_FALSE(IsLoopbackIp(IP("128.0.0.1")));
  EXPECT(IsLoopbackIp(IP("::1")));
  EXPECT_FALSE(IsLoopbackIp(IP("::ffff:127.0.0.1")));
  EXPECT_DEATH(IsLoopbackIp(IPAddress()), "Unknown address family 0");

  struct Case {
    const char* address;
    bool ipv6;
  } cases[] = {
      {"224.0.0.1", true},  {"255.255.255.254", true}, {"127.6.6.6", true},
      {"255.255.255.255", false}, {"127.0.0.1", false}, {"11.22.33.44", false},
      {"223.255.255.255", false}, {"::1", true},       {"2001:db8::1", true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.address);
    EXPECT_EQ(IsIPv6Address(IP(c.address)), c.ipv6);
  }
  EXPECT_FALSE(IsIPv6Address(IPAddress()));
}

TEST_CASE("the named addresses and range") {
  EXPECT_EQ(kUndeterminedIPAddress(), IP("0.1.2.3"));
  EXPECT_EQ(kCoercedIPv4Range(), StringToIPRangeOrDie("224.0.0.0/3"));
  EXPECT_EQ(kCoercedIPv4DebugAddress(), IP("127.6.6.6"));
  // Every coerced IPv6 client is recognised as one.
  EXPECT(IsIPv6Address(GetCoercedIPv4Address(IP("2001:db8::1"))));
}

}  // namespace
}  // namespace netutil
