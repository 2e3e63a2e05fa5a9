#include "strings/hostport.h"

#include <string.h>

#include <string>
#include <vector>

#include "testing/test.h"

namespace {

TEST_CASE("HostPortString brackets IPv6 literals") {
  EXPECT_EQ(HostPortString("server", 80), "server:80");
  EXPECT_EQ(HostPortString("::1", 80), "[::1]:80");
  EXPECT_EQ(HostPortString("[::1]", 80), "[::1]:80");
  EXPECT_EQ(HostPortString("", 80), ":80");
  EXPECT_EQ(HostPortString(StringPiece(), 65535), "(null):65535");
}

TEST_CASE("ParseHostOptionalPort") {
  struct {
    const char* text;
    int default_port;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"a:1", -1, true, "a", 1},
      {"a:", -1, false, "", 0},
      {"a:65535", -1, true, "a", 65535},
      {"a:65536", -1, false, "", 0},
      {"a:0x1", -1, false, "", 0},
      {"a:-1", -1, false, "", 0},
      {"[::1]:8080", -1, true, "::1", 8080},
      {"[::1]", 53, true, "::1", 53},
      {"[::1]", -1, false, "", 0},
      {"[::1]:", 53, false, "", 0},
      {"[::1]x", 53, false, "", 0},
      {"[::1", 53, false, "", 0},
      {"[a]:1", -1, false, "", 0},
      {"::1", 53, true, "::1", 53},
      {"a", 70000, false, "", 0},
      {"a", 0, true, "a", 0},
      {"", 7, true, "", 7},
      {"a:00000000080", -1, true, "a", 80},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    StringPiece host = "untouched";
    uint16 port = 4242;
    EXPECT_EQ(ParseHostOptionalPort(c.text, c.default_port, &host, &port), c.ok);
    EXPECT_EQ(host, c.ok ? c.host : "untouched");
    EXPECT_EQ(port, c.ok ? c.port : 4242);
  }
  std::string host;
  uint16 port = 0;
  EXPECT(ParseHostOptionalPortString("[fe80::1]:9", -1, &host, &port));
  EXPECT_EQ(host, "fe80::1");
  EXPECT_EQ(port, 9);
  EXPECT_FALSE(ParseHostPortString("b", &host, &port));
  EXPECT(ParseHostPortString("b:10", &host, &port));
  EXPECT_EQ(host, "b");
  EXPECT_EQ(port, 10);
}

TEST_CASE("ParseHostPortList copies hosts and clears everything on an error") {
  std::vector<HostPortPair> pairs;
  EXPECT_EQ(ParseHostPortList(" a:1,\tb:2\n,, ", &pairs), 2);
  REQUIRE_EQ(pairs.size(), 2u);
  EXPECT_EQ(std::string(pairs[0].host), "a");
  EXPECT_EQ(pairs[0].port, 1);
  EXPECT_EQ(std::string(pairs[1].host), "b");
  EXPECT_EQ(pairs[1].port, 2);
  EXPECT_EQ(ParseHostPortList("c:3 d", &pairs), 0);
  EXPECT(pairs.empty());
  EXPECT_EQ(ParseHostPortList("a:1 [::1]:2", nullptr), 2);
  EXPECT_EQ(ParseHostPortList(nullptr, &pairs), 0);
  EXPECT_EQ(ParseHostPortList("", &pairs), 0);
  HostPortPairVectorClear(nullptr);
}

uint32 Ip(int a, int b, int c, int d) {
  return static_cast<uint32>(a) << 24 | static_cast<uint32>(b) << 16 |
         static_cast<uint32>(c) << 8 | static_cast<uint32>(d);
}

TEST_CASE("ParseIpRange") {
  struct {
    const char* text;
    bool ok;
    uint32 first, last;
  } cases[] = {
      {"10.1.*.*", true, Ip(10, 1, 0, 0), Ip(10, 1, 255, 255)},
      {"10.0.0.0/8", true, Ip(10, 0, 0, 0), Ip(10, 255, 255, 255)},
      {"10.1.2.3/32", true, Ip(10, 1, 2, 3), Ip(10, 1, 2, 3)},
      {"10.1.2.3/24", true, Ip(10, 1, 2, 0), Ip(10, 1, 2, 255)},
      {"10.0.0.0/7", false, 0, 0},
      {"10.0.0.0/33", false, 0, 0},
      {"1.2.3.1-1.2.3.4", true, Ip(1, 2, 3, 1), Ip(1, 2, 3, 4)},
      {"1.2.*.1-1.2.*.4", true, Ip(1, 2, 0, 1), Ip(1, 2, 255, 4)},
      {"1.2.3.4-1.2.3.1", false, 0, 0},
      {"1.2.3.300", true, Ip(1, 2, 3, 255), Ip(1, 2, 3, 255)},
      {"1.2.3.4.", true, Ip(1, 2, 3, 4), Ip(1, 2, 3, 4)},
      {"1.2.3.4..", false, 0, 0},
      {"1.2.3.4.5", false, 0, 0},
      {"1.2.3", false, 0, 0},
      {"1..3.4", false, 0, 0},
      {"1.2.3.x", false, 0, 0},
      {"1.2.3.1234567890", false, 0, 0},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    uint32 first = 7, last = 7;
    EXPECT_EQ(ParseIpRange(c.text, &first, &last), c.ok);
    if (c.ok) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(last, c.last);
    }
  }
}

}  // namespace
