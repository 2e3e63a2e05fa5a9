#include "net/util/oldipaddress.h"

#include <arpa/inet.h>
#include <string.h>

#include <sstream>
#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// a.b.c.d in network byte order.
OldIPAddress Quad(int a, int b, int c, int d) {
  const uint8 bytes[4] = {static_cast<uint8>(a), static_cast<uint8>(b), static_cast<uint8>(c),
                          static_cast<uint8>(d)};
  OldIPAddress address;
  memcpy(&address, bytes, 4);
  return address;
}

std::string Unparsed(const IPPlusMask& p) {
  char buffer[19];
  return p.Unparse(buffer);
}

TEST_CASE("IPPlusMask::Parse reads a dotted quad and an optional mask") {
  struct Case {
    const char* text;
    int default_mask;
    OldIPAddress ip;
    int mask;
  } cases[] = {
      {"10.1.2.3", 32, Quad(10, 1, 2, 3), 32},
      {"10.1.2.3/8", 32, Quad(10, 0, 0, 0), 8},
      {"10.1.2.3/24 a comment", 32, Quad(10, 1, 2, 0), 24},
      {"010.0.0.1", 32, Quad(8, 0, 0, 1), 32},
      {"0x0a.0.0.1", 32, Quad(10, 0, 0, 1), 32},
      {"0X0A.0.0.0x1", 32, Quad(10, 0, 0, 1), 32},
      {" 10.1.2.3", 32, Quad(10, 1, 2, 3), 32},
      {"10.1.2.3", 16, Quad(10, 1, 0, 0), 16},
      {"10.1.2.3/0", 32, Quad(0, 0, 0, 0), 0},
      {"255.255.255.255/32", 0, Quad(255, 255, 255, 255), 32},
      {"10.1.2.3/010", 32, Quad(10, 0, 0, 0), 8},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    IPPlusMask p;
    EXPECT(p.Parse(c.text, c.default_mask));
    EXPECT_EQ(p.ip(), c.ip);
    EXPECT_EQ(p.mask(), c.mask);
  }
}

TEST_CASE("IPPlusMask::Parse refuses bad text and resets the object") {
  const char* const cases[] = {
      "10.1.2",      "10.1.2.256", "10.1.2.3/33", "10.1.2.3/288", "10.1.2.3 ",
      "10.1.2.3/24x", "",          "10.1.2.3/",   "10..1.2",      "10.1.2.3.4",
      "10.1.2.3:80", "-1.0.0.0",   "a.b.c.d",     "99999999999.0.0.0",
  };
  for (const char* text : cases) {
    CAPTURE(text);
    IPPlusMask p;
    REQUIRE(p.Parse("1.2.3.4", 32));
    EXPECT_FALSE(p.Parse(text, 32));
    EXPECT_EQ(p.ip(), 0u);
    EXPECT_EQ(p.mask(), 0);
  }
  IPPlusMask p;
  EXPECT_FALSE(p.Parse("10.1.2.3", 33));
  EXPECT_FALSE(p.Parse("10.1.2.3", -1));
}

TEST_CASE("IPPlusMask prints its mask unless it is 32") {
  IPPlusMask p;
  REQUIRE(p.Parse("10.0.0.0/8", 32));
  EXPECT_EQ(Unparsed(p), "10.0.0.0/8");
  std::ostringstream os;
  os << p;
  EXPECT_EQ(os.str(), "10.0.0.0/8");
  REQUIRE(p.Parse("10.1.2.3", 32));
  EXPECT_EQ(Unparsed(p), "10.1.2.3");
  EXPECT_EQ(Unparsed(IPPlusMask()), "0.0.0.0/0");
  REQUIRE(p.Parse("255.255.255.255/31", 32));
  EXPECT_EQ(Unparsed(p), "255.255.255.254/31");
}

TEST_CASE("the numeric form holds the mask in bits 32-39 and the address in 0-31") {
  IPPlusMask p;
  REQUIRE(p.Parse("10.1.2.0/24", 32));
  const uint64 encoded = p.NumericEncode();
  EXPECT_EQ(encoded, (uint64{24} << 32) | Quad(10, 1, 2, 0));
  IPPlusMask q;
  EXPECT(q.NumericDecode(encoded | (uint64{0xabcdef} << 40)));
  EXPECT_EQ(q.ip(), p.ip());
  EXPECT_EQ(q.mask(), 24);
  EXPECT_FALSE(q.NumericDecode((uint64{33} << 32) | 5));
  EXPECT_EQ(q.ip(), p.ip());
  EXPECT_EQ(q.mask(), 24);
  // The address is taken as it is, not truncated again.
  EXPECT(q.NumericDecode((uint64{8} << 32) | Quad(10, 1, 2, 3)));
  EXPECT_EQ(q.ip(), Quad(10, 1, 2, 3));
}

TEST_CASE("subnet buckets") {
  IPPlusMask net;
  REQUIRE(net.Parse("10.0.0.0/8", 32));
  EXPECT(net.IsInSubnetBucket(Quad(10, 255, 0, 1)));
  EXPECT_FALSE(net.IsInSubnetBucket(Quad(11, 0, 0, 1)));
  EXPECT(IPPlusMask().IsInSubnetBucket(Quad(1, 2, 3, 4)));
  EXPECT_EQ(IPSubnetBucket(Quad(1, 2, 3, 4), 0), 0u);
  // No shift by the full width or more: negative counts keep nothing too.
  EXPECT_EQ(IPSubnetBucket(Quad(1, 2, 3, 4), -1), 0u);
  EXPECT_EQ(IPSubnetBucket(Quad(1, 2, 3, 4), 32), Quad(1, 2, 3, 4));
  EXPECT_EQ(IPSubnetBucket(Quad(1, 2, 3, 255), 25), Quad(1, 2, 3, 128));
  EXPECT_DEATH(IPSubnetBucket(Quad(1, 2, 3, 4), 33), "significant_bits <= 32");
}

TEST_CASE("IPAddressParse and IPAddressUnparse") {
  OldIPAddress a = 7;
  EXPECT(IPAddressParse("1.2.3.4/8", &a));
  EXPECT_EQ(a, Quad(1, 0, 0, 0));
  EXPECT_FALSE(IPAddressParse("1.2.3", &a));
  EXPECT_EQ(a, Quad(1, 0, 0, 0));
  char buffer[16];
  EXPECT_EQ(std::string(IPAddressUnparse(0, buffer)), "0.0.0.0");
  EXPECT_EQ(IPAddressUnparse(Quad(255, 255, 255, 255)), "255.255.255.255");
  EXPECT_EQ(IPAddressUnparse(Quad(10, 0, 20, 1)), "10.0.20.1");
}

TEST_CASE("socket structures print as address:port") {
  sockaddr_in sin;
  memset(&sin, 0, sizeof sin);
  IPAddressAndPortToSockaddr(Quad(10, 0, 0, 1), 80, &sin);
  EXPECT_EQ(sin.sin_family, AF_INET);
  EXPECT_EQ(sin.sin_port, htons(80));
  EXPECT_EQ(SockaddrToString(sin), "10.0.0.1:80");
  EXPECT_EQ(SockaddrToString(*reinterpret_cast<const sockaddr*>(&sin)), "10.0.0.1:80");

  sockaddr_storage ss;
  memset(&ss, 0, sizeof ss);
  sockaddr_in6* sin6 = reinterpret_cast<sockaddr_in6*>(&ss);
  sin6->sin6_family = AF_INET6;
  sin6->sin6_port = htons(443);
  sin6->sin6_addr = in6addr_loopback;
  sin6->sin6_scope_id = 2;
  EXPECT_EQ(SockaddrToString(ss), "[::1]:443");

  ss.ss_family = AF_UNIX;
  EXPECT_DEATH(SockaddrToString(ss), "Unknown protocol family 1");
}

}  // namespace
