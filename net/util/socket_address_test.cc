#include <arpa/inet.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/logging.h"
#include "net/util/ipaddress.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/hash/hash32_num.h"

namespace {

IPAddress IP(const char* text) { return StringToIPAddressOrDie(text); }

SocketAddress SA(const char* host, uint16 port) { return SocketAddress(IP(host), port); }

std::string Streamed(const SocketAddress& a) {
  std::ostringstream os;
  os << a;
  return os.str();
}

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

TEST_CASE("socket addresses print with the IPv6 host in brackets") {
  EXPECT_EQ(SocketAddress(IPAddress::Loopback6(), 8080).ToString(), "[::1]:8080");
  EXPECT_EQ(SA("10.0.0.1", 0).ToString(), "10.0.0.1:0");
  EXPECT_EQ(SA("2001:db8::1", 443).ToString(), "[2001:db8::1]:443");
  EXPECT_EQ(Streamed(SA("10.0.0.1", 80)), "10.0.0.1:80");
  EXPECT_EQ(Streamed(SocketAddress()), "<uninitialized SocketAddress>");
  EXPECT_FALSE(IsInitializedSocketAddress(SocketAddress()));
  EXPECT(IsInitializedSocketAddress(SA("0.0.0.0", 0)));
}

TEST_CASE("the stream operator does not log for the empty socket address") {
  testing::LogLines log;
  EXPECT_EQ(Streamed(SocketAddress()), "<uninitialized SocketAddress>");
  EXPECT(log.lines().empty());
}

TEST_CASE("port() and ToString() of the empty socket address are debug-fatal") {
  EXPECT_DEATH(SocketAddress().port(), "Trying to take port() of an empty SocketAddress");
  EXPECT_DEATH(SocketAddress().ToString(), "Calling ToString() on an empty SocketAddress");
  const testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    const bool ok = SocketAddress().port() == 0 && SocketAddress().ToString().empty() &&
                    SocketAddress().ToPackedString() == std::string(2, '\0');
    _exit(ok ? 0 : 3);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  for (const char* text : {"Trying to take port() of an empty SocketAddress",
                           "Calling ToString() on an empty SocketAddress",
                           "Calling ToPackedString() on an empty IPAddress"}) {
    EXPECT_MESSAGE(r.err.find(text) != std::string::npos, text << ": " << r.Describe());
  }
}

TEST_CASE("StringToSocketAddress takes a.b.c.d:port and [ipv6]:port") {
  struct Case {
    const char* text;
    bool ok;
    SocketAddress want;
  } cases[] = {
      {"10.0.0.1:80", true, SA("10.0.0.1", 80)},
      {"[::1]:80", true, SA("::1", 80)},
      {"[::ffff:1.2.3.4]:443", true, SA("::ffff:1.2.3.4", 443)},
      {"0.0.0.0:65535", true, SA("0.0.0.0", 65535)},
      {"1.2.3.4:0080", true, SA("1.2.3.4", 80)},
      {"10.0.0.1", false, {}},
      {"::1", false, {}},
      {"::1:80", false, {}},
      {"[10.0.0.1]:80", false, {}},
      {"10.0.0.1:65536", false, {}},
      {"10.0.0.1:", false, {}},
      {"localhost:80", false, {}},
      {"[::1]x80", false, {}},
      {"[::1]:", false, {}},
      {"[::1]:8a", false, {}},
      {"[::1]", false, {}},
      {"10.0.0.1:-1", false, {}},
      {"10.0.0.1: 80", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    SocketAddress out = SA("9.9.9.9", 9);
    EXPECT_EQ(StringToSocketAddress(c.text, &out), c.ok);
    EXPECT_EQ(out, c.ok ? c.want : SA("9.9.9.9", 9));
    EXPECT_EQ(StringToSocketAddress(c.text, nullptr), c.ok);
  }
}

TEST_CASE("StringToSocketAddressWithDefaultPort fills in a missing port") {
  SocketAddress out;
  EXPECT(StringToSocketAddressWithDefaultPort("10.0.0.1", 53, &out));
  EXPECT_EQ(out, SA("10.0.0.1", 53));
  EXPECT(StringToSocketAddressWithDefaultPort("[::1]", 53, &out));
  EXPECT_EQ(out, SA("::1", 53));
  EXPECT(StringToSocketAddressWithDefaultPort("[::1]:80", 53, &out));
  EXPECT_EQ(out, SA("::1", 80));
  EXPECT_FALSE(StringToSocketAddressWithDefaultPort("::1", 53, &out));
  EXPECT_FALSE(StringToSocketAddressWithDefaultPort("[10.0.0.1]", 53, &out));
  EXPECT_EQ(out, SA("::1", 80));
}

TEST_CASE("parsing the text of a socket address gives it back") {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    in6_addr a6;
    for (uint8& b : a6.s6_addr) b = rng() % 2 ? static_cast<uint8>(rng()) : 0;
    const IPAddress host =
        i % 2 ? IPAddress(a6) : UInt32ToIPAddress(static_cast<uint32>(rng()));
    const SocketAddress address(host, static_cast<uint16>(rng()));
    SocketAddress back;
    REQUIRE(StringToSocketAddress(address.ToString(), &back));
    REQUIRE(back == address);
  }
}

TEST_CASE("HostPortString of a HostPortPair") {
  EXPECT_EQ(HostPortString(HostPortPair("example", 80)), "example:80");
  EXPECT_EQ(HostPortString(HostPortPair("::1", 80)), "[::1]:80");
  EXPECT_EQ(HostPortString(HostPortPair("[::1]", 80)), "[::1]:80");
  EXPECT_EQ(HostPortString(HostPortPair("", 7)), ":7");
  EXPECT_EQ(HostPortString(HostPortPair(nullptr, 7)), "(null):7");
}

TEST_CASE("packed socket addresses: host bytes, then the port in network order") {
  EXPECT_EQ(SA("10.0.0.1", 80).ToPackedString(), std::string("\x0a\x00\x00\x01\x00\x50", 6));
  const std::string packed6 = SA("2001:db8::1", 443).ToPackedString();
  EXPECT_EQ(packed6.size(), 18u);
  EXPECT_EQ(packed6.substr(16), std::string("\x01\xbb", 2));
  SocketAddress out;
  EXPECT(PackedStringToSocketAddress(std::string("\x0a\x00\x00\x01\x00\x50", 6), &out));
  EXPECT_EQ(out, SA("10.0.0.1", 80));
  EXPECT(PackedStringToSocketAddress(packed6, &out));
  EXPECT_EQ(out, SA("2001:db8::1", 443));
  for (size_t length : {0, 1, 2, 5, 7, 17, 19}) {
    CAPTURE(length);
    EXPECT_FALSE(PackedStringToSocketAddress(std::string(length, '\x01'), &out));
  }
  EXPECT_EQ(out, SA("2001:db8::1", 443));
}

TEST_CASE("SocketAddressToFamily carries IPv4 endpoints over IPv6 and [::] over IPv4") {
  sockaddr_storage ss;
  unsigned int size = 99;
  REQUIRE(SocketAddressToFamily(AF_INET6, SA("1.2.3.4", 80), &ss, &size));
  EXPECT_EQ(size, 28u);
  EXPECT_EQ(SocketAddress(ss), SA("::ffff:1.2.3.4", 80));
  sockaddr_in6 sin6;
  memcpy(&sin6, &ss, sizeof sin6);
  EXPECT_EQ(sin6.sin6_port, htons(80));
  EXPECT_EQ(sin6.sin6_flowinfo, 0u);
  EXPECT_EQ(sin6.sin6_scope_id, 0u);

  REQUIRE(SocketAddressToFamily(AF_INET, SA("::", 80), &ss, &size));
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(SocketAddress(ss), SA("0.0.0.0", 80));
  sockaddr_in sin;
  memcpy(&sin, &ss, sizeof sin);
  EXPECT_EQ(Bytes(sin.sin_zero, sizeof sin.sin_zero), std::string(8, '\0'));

  REQUIRE(SocketAddressToFamily(AF_UNSPEC, SA("10.0.0.1", 80), &ss, nullptr));
  EXPECT_EQ(ss.ss_family, AF_INET);
  EXPECT_EQ(SocketAddress(ss), SA("10.0.0.1", 80));
  REQUIRE(SocketAddressToFamily(AF_UNSPEC, SA("::1", 80), &ss, &size));
  EXPECT_EQ(size, 28u);
  EXPECT_EQ(SocketAddress(ss), SA("::1", 80));
}

TEST_CASE("an impossible conversion warns and leaves family 0xffff and size 0") {
  struct Case {
    int family;
    SocketAddress address;
    const char* warning;
  } cases[] = {
      {AF_INET, SA("::1", 80), "Can't convert address family 10 to 2"},
      {AF_INET, SA("::ffff:1.2.3.4", 80), "Can't convert address family 10 to 2"},
      {AF_UNSPEC, SocketAddress(), "Can't convert address family 0 to 0"},
      {AF_INET6, SocketAddress(), "Can't convert address family 0 to 10"},
      {AF_INET, SocketAddress(), "Can't convert address family 0 to 2"},
      {AF_UNIX, SA("10.0.0.1", 80), "Can't convert address family 2 to 1"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.warning);
    sockaddr_storage ss;
    memset(&ss, 0x5a, sizeof ss);
    unsigned int size = 99;
    testing::LogLines log;
    EXPECT_FALSE(SocketAddressToFamily(c.family, c.address, &ss, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ss.ss_family, 0xffff);
    const std::string tail = Bytes(reinterpret_cast<const char*>(&ss) + 2, 14);
    EXPECT_EQ(tail, std::string(14, '\0'));
    const std::vector<testing::LogLines::Line> lines = log.entries();
    REQUIRE_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, base_logging::WARNING);
    EXPECT_EQ(lines[0].text, c.warning);
  }
}

TEST_CASE("the bind form maps 0.0.0.0 to [::] for IPv6 sockets") {
  sockaddr_storage ss;
  unsigned int size;
  REQUIRE(SocketAddressToFamilyForBind(AF_INET6, SA("0.0.0.0", 80), &ss, &size));
  EXPECT_EQ(size, 28u);
  EXPECT_EQ(SocketAddress(ss), SA("::", 80));
  REQUIRE(SocketAddressToFamily(AF_INET6, SA("0.0.0.0", 80), &ss, &size));
  EXPECT_EQ(SocketAddress(ss), SA("::ffff:0.0.0.0", 80));
  REQUIRE(SocketAddressToFamilyForBind(AF_INET6, SA("10.0.0.1", 80), &ss, &size));
  EXPECT_EQ(SocketAddress(ss), SA("::ffff:10.0.0.1", 80));
  REQUIRE(SocketAddressToFamilyForBind(AF_INET, SA("0.0.0.0", 80), &ss, &size));
  EXPECT_EQ(SocketAddress(ss), SA("0.0.0.0", 80));
}

TEST_CASE("socket structures convert to socket addresses") {
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(8080);
  sin.sin_addr = IP("10.0.0.1").ipv4_address();
  EXPECT_EQ(SocketAddress(sin), SA("10.0.0.1", 8080));
  EXPECT_EQ(SocketAddress(*reinterpret_cast<const sockaddr*>(&sin)), SA("10.0.0.1", 8080));
  const sockaddr_in made = SA("10.0.0.1", 8080).ipv4_address();
  EXPECT_EQ(Bytes(&made, sizeof made), Bytes(&sin, sizeof sin));

  sockaddr_storage ss = {};
  sockaddr_in6 sin6 = {};
  sin6.sin6_family = AF_INET6;
  sin6.sin6_port = htons(443);
  sin6.sin6_addr = IP("fe80::1").ipv6_address();
  sin6.sin6_scope_id = 3;
  sin6.sin6_flowinfo = 7;
  memcpy(&ss, &sin6, sizeof sin6);
  // The scope and the flow information are dropped.
  EXPECT_EQ(SocketAddress(ss), SA("fe80::1", 443));

  ss.ss_family = AF_UNSPEC;
  EXPECT_EQ(SocketAddress(ss), SocketAddress());
  ss.ss_family = AF_UNIX;
  EXPECT_DEATH(SocketAddress{ss}, "Unknown address family 1");
  sin.sin_family = AF_INET6;
  EXPECT_DEATH(SocketAddress{sin}, "Check failed: 2 == sin.sin_family (2 vs. 10) ");
  EXPECT_DEATH(SA("::1", 1).ipv4_address(), "Check failed: 2 == address_family_ ");
}

TEST_CASE("generic_address is the structure of the host's own family") {
  const sockaddr_storage ss = SA("192.0.2.1", 25).generic_address();
  EXPECT_EQ(ss.ss_family, AF_INET);
  EXPECT_EQ(SocketAddress(ss), SA("192.0.2.1", 25));
  EXPECT_EQ(SocketAddress(SA("::2", 25).generic_address()), SA("::2", 25));
  EXPECT_DEATH(SocketAddress().generic_address(),
               "Check failed: SocketAddressToFamily(AF_UNSPEC, *this, &ret, &size) "
               "Called generic_address() on <uninitialized SocketAddress>");
}

TEST_CASE("NormalizeSocketAddress turns IPv4-mapped hosts into IPv4") {
  EXPECT_EQ(NormalizeSocketAddress(SA("::ffff:10.0.0.1", 80)), SA("10.0.0.1", 80));
  EXPECT_EQ(NormalizeSocketAddress(SA("::10.0.0.1", 80)), SA("::10.0.0.1", 80));
  EXPECT_EQ(NormalizeSocketAddress(SA("10.0.0.1", 80)), SA("10.0.0.1", 80));
  EXPECT_EQ(NormalizeSocketAddress(SocketAddress()), SocketAddress());
  sockaddr_storage ss;
  REQUIRE(SocketAddressToFamily(AF_INET6, SA("10.0.0.1", 80), &ss, nullptr));
  EXPECT_EQ(NormalizeSocketAddress(ss), SA("10.0.0.1", 80));
  EXPECT_EQ(NormalizeSocketAddress(*reinterpret_cast<const sockaddr*>(&ss)), SA("10.0.0.1", 80));
}

TEST_CASE("SocketAddressOrdering: empty first, then by host, then by port") {
  const std::vector<SocketAddress> sorted = {
      SocketAddress(), SA("10.0.0.1", 80), SA("10.0.0.1", 90), SA("10.0.0.2", 80),
      SA("::", 1),     SA("::1", 0),
  };
  const SocketAddressOrdering before;
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      CAPTURE(i);
      CAPTURE(j);
      EXPECT_EQ(before(sorted[i], sorted[j]), i < j);
    }
  }
  EXPECT_FALSE(before(SocketAddress(), SocketAddress()));
}

TEST_CASE("equality and the socket-address hash") {
  EXPECT(SA("10.0.0.1", 80) == SA("10.0.0.1", 80));
  EXPECT(SA("10.0.0.1", 80) != SA("10.0.0.1", 81));
  EXPECT(SA("10.0.0.1", 80) != SA("::ffff:10.0.0.1", 80));
  const __gnu_cxx::hash<SocketAddress> hash;
  EXPECT_EQ(hash(SocketAddress()), 0u);
  const IPAddress host = IP("10.0.0.1");
  EXPECT_EQ(hash(SocketAddress(host, 80)),
            Hash32NumWithSeed(static_cast<uint32>(__gnu_cxx::hash<IPAddress>()(host)), 80));
  EXPECT_NE(hash(SA("10.0.0.1", 80)), hash(SA("10.0.0.1", 81)));
}

}  // namespace
