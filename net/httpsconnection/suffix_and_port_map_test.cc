#include "net/httpsconnection/suffix_and_port_map.h"

#include <string>

#include "testing/log_lines.h"
#include "testing/test.h"

namespace {

typedef SuffixAndPortMap<const std::string*> Map;

const std::string kA = "a", kB = "b", kDefault = "default";
const int kNone = -1;

IPAddress Ip(const char* text) { return StringToIPAddressOrDie(text); }

SuffixAndPortMapSpec Rule(const char* ip, int mask, const char* group, int port) {
  return SuffixAndPortMapSpec(ip == nullptr ? IPAddress() : Ip(ip), mask, group, port, "id");
}

const std::string* Lookup(const Map& map, const char* ip, uint16 port) {
  const std::string* out = &kB;  // overwritten, also with null
  const bool found = map.LookupByIPAndPort(Ip(ip), port, &out);
  EXPECT_EQ(found, out != nullptr);
  return out;
}

TEST_CASE("kDefaultIP is the IPv4 any-address") {
  EXPECT_EQ(Map::kDefaultIP, IPAddress::Any4());
}

TEST_CASE("A rule with address and port serves only that address and port") {
  Map map;
  EXPECT(map.AddSuffixAndPortMapSpec(Rule("10.1.1.5", kNone, "", 443), &kA));
  EXPECT_EQ(Lookup(map, "10.1.1.5", 443), &kA);
  EXPECT_EQ(Lookup(map, "10.1.1.5", 80), nullptr);
  EXPECT_EQ(Lookup(map, "10.1.1.6", 443), nullptr);
  // A second rule for the same address, group and port is refused.
  testing::LogLines log;
  EXPECT_FALSE(map.AddSuffixAndPortMapSpec(Rule("10.1.1.5", kNone, "", 443), &kB));
  EXPECT_EQ(log.Count("Port range [443,443] in protocol 0 is already in use, "), 1);
  EXPECT_EQ(Lookup(map, "10.1.1.5", 443), &kA);
}

TEST_CASE("A rule without a port serves the ports its suffix has no rule for") {
  Map map;
  EXPECT(map.AddSuffixAndPortMapSpec(Rule("10.1.1.5", kNone, "", kNone), &kA));
  EXPECT(map.AddSuffixAndPortMapSpec(Rule("10.1.1.5", kNone, "", 443), &kB));
  EXPECT_EQ(Lookup(map, "10.1.1.5", 80), &kA);
  EXPECT_EQ(Lookup(map, "10.1.1.5", 443), &kB);
  EXPECT_EQ(Lookup(map, "10.1.1.6", 80), nullptr);
}

TEST_CASE("The default serves every address and port; an empty map serves none") {
  Map empty;
  const std::string* out = &kA;
  EXPECT_FALSE(empty.LookupByIPAndPort(Ip("10.1.1.5"), 443, &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(empty.LookupByIPAndPort(Ip("10.1.1.5"), 443, nullptr));

  Map map;
  EXPECT(map.AddDefault(&kDefault));
  for (const char* ip : {"10.1.1.5", "0.0.0.0", "2001:db8::1", "::"}) {
    CAPTURE(ip);
    EXPECT_EQ(Lookup(map, ip, 443), &kDefault);
    EXPECT_EQ(Lookup(map, ip, 0), &kDefault);
  }
}

TEST_CASE("A port-only rule serves its port everywhere beside the default, which a bare rule hits") {
  Map map;
  EXPECT(map.AddDefault(&kDefault));
  EXPECT(map.AddSuffixAndPortMapSpec(Rule(nullptr, kNone, "", 443), &kA));
  EXPECT_EQ(Lookup(map, "10.1.1.5", 443), &kA);
  EXPECT_EQ(Lookup(map, "2001:db8::1", 443), &kA);
  EXPECT_EQ(Lookup(map, "10.1.1.5", 80), &kDefault);
  testing::LogLines log;
  EXPECT_FALSE(map.AddSuffixAndPortMapSpec(Rule(nullptr, kNone, "", kNone), &kB));
  EXPECT_EQ(log.Count("Port range [0,0] in protocol 0 is already in use, "
                      "vip (name: , ip: 0.0.0.0, prefix: )"),
            1);

  Map bare_first;
  EXPECT(bare_first.AddSuffixAndPortMapSpec(Rule(nullptr, kNone, "", kNone), &kB));
  EXPECT_FALSE(bare_first.AddDefault(&kDefault));
  EXPECT_EQ(Lookup(bare_first, "10.1.1.5", 80), &kB);
}

TEST_CASE("Rules in a group: a bare rule holds only 0.0.0.0, a zero mask the whole group") {
  Map map;
  EXPECT(map.AddPrefixGroupSpec(PrefixGroupSpec("east", {StringToIPRangeOrDie("10.1.0.0/16")})));
  EXPECT_FALSE(map.AddPrefixGroupSpec(PrefixGroupSpec("", {StringToIPRangeOrDie("10.2.0.0/16")})));
  EXPECT(map.AddSuffixAndPortMapSpec(Rule(nullptr, kNone, "east", 443), &kB));
  EXPECT_EQ(Lookup(map, "10.1.1.5", 443), nullptr);
  EXPECT(map.AddSuffixAndPortMapSpec(Rule("0.0.0.0", 0, "east", 80), &kA));
  EXPECT_EQ(Lookup(map, "10.1.1.5", 80), &kA);
  EXPECT_EQ(Lookup(map, "10.1.200.9", 80), &kA);
  EXPECT_EQ(Lookup(map, "10.2.1.5", 80), nullptr);
  EXPECT(map.AddSuffixAndPortMapSpec(Rule("0.0.1.5", 16, "east", 443), &kB));
  EXPECT_EQ(Lookup(map, "10.1.1.5", 443), &kB);
  testing::LogLines log;
  EXPECT_FALSE(map.AddSuffixAndPortMapSpec(Rule("0.0.1.5", 16, "west", 443), &kB));
  EXPECT_EQ(log.Count("Unknown prefix group: west, "), 1);
}

}  // namespace
