#include "net/util/ipaddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/logging.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/test.h"
#include "util/hash/hash32_num.h"
#include "util/random/acmrandom.h"

namespace {

IPAddress V4(const char* text) {
  in_addr a;
  REQUIRE_EQ(inet_pton(AF_INET, text, &a), 1);
  return IPAddress(a);
}

IPAddress V6(const char* text) {
  in6_addr a;
  REQUIRE_EQ(inet_pton(AF_INET6, text, &a), 1);
  return IPAddress(a);
}

std::string Streamed(const IPAddress& ip) {
  std::ostringstream os;
  os << ip;
  return os.str();
}

// An address with a family value no constructor makes, as a corrupted
// value would carry.
IPAddress WithFamily(int family) {
  IPAddress ip;
  memcpy(static_cast<void*>(&ip), &family, sizeof family);
  return ip;
}

// The C library's text of 16 address bytes.
std::string LibcText(const in6_addr& a) {
  char buffer[INET6_ADDRSTRLEN];
  REQUIRE(inet_ntop(AF_INET6, &a, buffer, sizeof buffer) != nullptr);
  return buffer;
}

TEST_CASE("IPAddress text forms") {
  struct Case {
    IPAddress ip;
    const char* text;
  } cases[] = {
      {V4("1.2.3.4"), "1.2.3.4"},
      {V4("0.0.0.0"), "0.0.0.0"},
      {V4("255.255.255.255"), "255.255.255.255"},
      {V6("2001:db8:0:0:1:0:0:1"), "2001:db8::1:0:0:1"},
      {V6("1:0:0:2:0:0:0:3"), "1:0:0:2::3"},
      {V6("::1"), "::1"},
      {V6("::ffff:1.2.3.4"), "::ffff:1.2.3.4"},
      {V6("::"), "::"},
      {V6("::0.0.0.2"), "::2"},
      {V6("::1.2.3.4"), "::1.2.3.4"},
      {V6("::0.1.0.0"), "::0.1.0.0"},
      {V6("::ffff:0.0.0.0"), "::ffff:0.0.0.0"},
      {V6("1::"), "1::"},
      {V6("1:0:0:1:0:0:0:0"), "1:0:0:1::"},
      {V6("0:0:1:0:0:1:0:0"), "::1:0:0:1:0:0"},
      {V6("1:0:2:3:4:5:6:7"), "1:0:2:3:4:5:6:7"},
      {V6("ABCD:EF01:0023:0400:5000:6:70:800"), "abcd:ef01:23:400:5000:6:70:800"},
      {V6("0:0:0:0:0:1:0:0"), "::1:0:0"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(c.ip.ToString(), c.text);
    EXPECT_EQ(Streamed(c.ip), c.text);
    char buf[INET6_ADDRSTRLEN];
    c.ip.ToCharBuf(buf);
    EXPECT_EQ(std::string(buf), c.text);
  }
}

TEST_CASE("IPv6 text agrees with the C library's for addresses of every zero pattern") {
  // Each group is zero, 0xffff or random, so that every arrangement of
  // zero runs and both dotted-tail forms come up.
  std::mt19937 rng(63);
  for (int i = 0; i < 200000; ++i) {
    in6_addr a;
    for (int g = 0; g < 8; ++g) {
      const uint32 pick = rng() % 4;
      const uint16 word = pick < 2 ? 0 : pick == 2 ? 0xffff : static_cast<uint16>(rng());
      a.s6_addr[2 * g] = static_cast<uint8>(word >> 8);
      a.s6_addr[2 * g + 1] = static_cast<uint8>(word);
    }
    const IPAddress ip(a);
    const std::string text = ip.ToString();
    REQUIRE_EQ(text, LibcText(a));
    IPAddress back;
    REQUIRE(StringToIPAddress(text, &back));
    REQUIRE(back == ip);
  }
}

TEST_CASE("printing and parsing are inverse for IPv4 addresses") {
  std::mt19937 rng(4);
  for (int i = 0; i < 100000; ++i) {
    const IPAddress ip = UInt32ToIPAddress(static_cast<uint32>(rng()));
    IPAddress back;
    REQUIRE(StringToIPAddress(ip.ToString(), &back));
    REQUIRE(back == ip);
  }
}

TEST_CASE("An unset IPAddress streams as <uninitialized IPAddress>") {
  const IPAddress empty;
  EXPECT_EQ(empty.address_family(), AF_UNSPEC);
  EXPECT_FALSE(IsInitializedAddress(empty));
  EXPECT(IsInitializedAddress(V4("1.2.3.4")));
  EXPECT_EQ(Streamed(empty), "<uninitialized IPAddress>");
}

TEST_CASE("IPAddress equality") {
  EXPECT(IPAddress() == IPAddress());
  EXPECT(V4("1.2.3.4") == V4("1.2.3.4"));
  EXPECT(V4("1.2.3.4") != V4("1.2.3.5"));
  EXPECT(V4("1.2.3.4") != V6("::1.2.3.4"));
  EXPECT(V6("::1") == V6("0:0::1"));
  EXPECT(IPAddress() != V4("0.0.0.0"));
}

TEST_CASE("ToString of the empty address is debug-fatal") {
  EXPECT_DEATH(IPAddress().ToString(),
               "Calling ToCharBuf() on an empty IPAddress");
  const testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    if (!IPAddress().ToString().empty()) _exit(3);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_MESSAGE(r.err.find("Calling ToCharBuf() on an empty IPAddress") !=
                     std::string::npos,
                 r.Describe());
}

TEST_CASE("StringToIPAddress accepts IPv4 and IPv6 text") {
  struct Case {
    const char* text;
    IPAddress want;
  } cases[] = {
      {"0.0.0.0", IPAddress::Any4()},
      {"127.0.0.1", IPAddress::Loopback4()},
      {"10.0.0.1", HostUInt32ToIPAddress(0x0a000001)},
      {"255.255.255.255", HostUInt32ToIPAddress(0xffffffff)},
      {"::", IPAddress::Any6()},
      {"::1", IPAddress::Loopback6()},
      {"2001:DB8::1", V6("2001:db8::1")},
      {"1:2:3:4:5:6:7:8", V6("1:2:3:4:5:6:7:8")},
      {"1::2:3:4:5:6:7", V6("1:0:2:3:4:5:6:7")},
      {"1:2:3:4:5:6:7::", V6("1:2:3:4:5:6:7:0")},
      {"::ffff:10.0.0.1", V6("::ffff:10.0.0.1")},
      {"1:2:3:4:5:6:1.2.3.4", V6("1:2:3:4:5:6:102:304")},
      {"0001:0002::", V6("1:2::")},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    IPAddress ip;
    EXPECT(StringToIPAddress(c.text, &ip));
    EXPECT_EQ(ip, c.want);
    EXPECT(StringToIPAddress(std::string(c.text), nullptr));
    EXPECT(StringToIPAddress(StringPiece(c.text), nullptr));
  }
  EXPECT(IsAnyIPAddress(StringToIPAddressOrDie("0.0.0.0")));
}

TEST_CASE("StringToIPAddress refuses malformed text and leaves its output alone") {
  const char* const cases[] = {
      "",           "01.2.3.4",        "1.2.3",       "1.2.3.4.",     " 1.2.3.4",
      "1.2.3.4 ",   "[::1]",           "fe80::1%eth0", "::1/128",      "1.2.3.256",
      "1.2.3.-4",   "+1.2.3.4",        "1..2.3",      "1.2.3.0004",   ":::",
      "1:::2",      "1:2:3:4:5:6:7:8:9", "1::2::3",   ":1::2",        "1:",
      "12345::",    "::g",             "1:2:3:4:5:6:7:8::", "::1.2.3",  "::1.2.3.4.5",
      "1:2:3:4:5:6:7:1.2.3.4", "::01.2.3.4", "::a.2.3.4", "1.2.3.4::", "localhost",
      "0x0a.0.0.1", "::ffff:1.2.3.4:5",
  };
  for (const char* text : cases) {
    CAPTURE(text);
    IPAddress ip = V4("9.9.9.9");
    EXPECT_FALSE(StringToIPAddress(text, &ip));
    EXPECT_EQ(ip, V4("9.9.9.9"));
  }
  EXPECT_FALSE(StringToIPAddress(static_cast<const char*>(nullptr), nullptr));
  // A NUL ends no text here: the bytes after it are part of what is parsed.
  EXPECT_FALSE(StringToIPAddress(StringPiece("1.2.3.4\0", 8), nullptr));
  EXPECT_FALSE(StringToIPAddress(std::string("::1\0x", 5), nullptr));
}

// Mutations of printed addresses, each parsed by ours and by the C library.
TEST_CASE("StringToIPAddress agrees with the C library on mutated addresses") {
  std::mt19937 rng(1234);
  const char alphabet[] = "0123456789abcdefABCDEF:.x %/[]";
  int accepted = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (rng() % 2 == 0) {
      text = UInt32ToIPAddress(static_cast<uint32>(rng())).ToString();
    } else {
      in6_addr a;
      for (int b = 0; b < 16; ++b) a.s6_addr[b] = rng() % 3 == 0 ? static_cast<uint8>(rng()) : 0;
      text = LibcText(a);
    }
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      const size_t pos = text.empty() ? 0 : rng() % (text.size() + 1);
      const char c = alphabet[rng() % (sizeof alphabet - 1)];
      switch (rng() % 3) {
        case 0:
          text.insert(pos, 1, c);
          break;
        case 1:
          if (pos < text.size()) text.erase(pos, 1);
          break;
        default:
          if (pos < text.size()) text[pos] = c;
      }
    }
    CAPTURE(text);
    IPAddress ours;
    const bool ok = StringToIPAddress(text, &ours);
    in_addr a4;
    in6_addr a6;
    if (inet_pton(AF_INET, text.c_str(), &a4) == 1) {
      REQUIRE(ok);
      REQUIRE(ours == IPAddress(a4));
    } else if (inet_pton(AF_INET6, text.c_str(), &a6) == 1) {
      REQUIRE(ok);
      REQUIRE(ours == IPAddress(a6));
    } else {
      REQUIRE_FALSE(ok);
    }
    accepted += ok;
  }
  // Both outcomes are well represented.
  EXPECT_GT(accepted, 20000);
  EXPECT_LT(accepted, 180000);
}

TEST_CASE("StringToIPAddressOrDie ends the process on bad text") {
  EXPECT_DEATH(StringToIPAddressOrDie("1.2.3"),
               "Check failed: StringToIPAddress(str, &ip) Invalid IP 1.2.3");
  EXPECT_DEATH(StringToIPAddressOrDie(std::string("::1::")),
               "Check failed: StringToIPAddress(str, &ip) Invalid IP ::1::");
  EXPECT_EQ(StringToIPAddressOrDie(std::string("::1")), IPAddress::Loopback6());
}

TEST_CASE("IPAddressToURIString brackets IPv6 only") {
  EXPECT_EQ(IPAddressToURIString(V6("::1")), "[::1]");
  EXPECT_EQ(IPAddressToURIString(V4("10.1.2.3")), "10.1.2.3");
}

TEST_CASE("the family accessors check the family") {
  EXPECT_EQ(V4("1.2.3.4").ipv4_address().s_addr, htonl(0x01020304));
  EXPECT_DEATH(V6("::1").ipv4_address(), "Check failed: 2 == address_family_ (2 vs. 10) ");
  EXPECT_DEATH(IPAddress().ipv6_address(), "Check failed: 10 == address_family_ (10 vs. 0) ");
  EXPECT_DEATH(IPAddressToHostUInt32(V6("::1")), "Check failed: 2 == address_family_ ");
  EXPECT_DEATH(IPAddressToUInt128(V4("1.2.3.4")), "Check failed: 10 == address_family_ ");
}

TEST_CASE("numbers convert to addresses in network or host order") {
  EXPECT_EQ(HostUInt32ToIPAddress(0x01020304), V4("1.2.3.4"));
  EXPECT_EQ(IPAddressToHostUInt32(V4("1.2.3.4")), 0x01020304u);
  EXPECT_EQ(UInt32ToIPAddress(htonl(0x0a000001)), V4("10.0.0.1"));
  EXPECT_EQ(IPAddressToInt(V4("10.0.0.1").ipv4_address()), htonl(0x0a000001));
  EXPECT_EQ(UInt128ToIPAddress(uint128(1)), IPAddress::Loopback6());
  EXPECT_EQ(UInt128ToIPAddress(uint128(0x20010db800000000ull, 0x0000000000000001ull)),
            V6("2001:db8::1"));
  const uint128 n(0x0123456789abcdefull, 0xfedcba9876543210ull);
  EXPECT_EQ(UInt128ToIPAddress(n), V6("123:4567:89ab:cdef:fedc:ba98:7654:3210"));
  EXPECT(IPAddressToUInt128(UInt128ToIPAddress(n)) == n);
  EXPECT_EQ(IPAddressLength(V4("1.2.3.4")), 32);
  EXPECT_EQ(IPAddressLength(V6("::")), 128);
  EXPECT_EQ(IPAddress::Any4(), V4("0.0.0.0"));
  EXPECT_EQ(IPAddress::Loopback4(), V4("127.0.0.1"));
  EXPECT_EQ(IPAddress::Any6(), V6("::"));
  EXPECT_EQ(IPAddress::Loopback6(), V6("::1"));
}

TEST_CASE("IPAddressOrdering: empty, then IPv4, then IPv6, each by value") {
  const std::vector<IPAddress> sorted = {
      IPAddress(),      V4("0.0.0.0"), V4("1.2.3.4"), V4("1.2.3.5"), V4("128.0.0.0"),
      V4("255.255.255.255"), V6("::"), V6("::1"),     V6("::1:0"),   V6("1::"),
      V6("ffff::"),
  };
  const IPAddressOrdering before;
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      CAPTURE(i);
      CAPTURE(j);
      EXPECT_EQ(before(sorted[i], sorted[j]), i < j);
    }
  }
  EXPECT_FALSE(before(IPAddress(), IPAddress()));
}

TEST_CASE("the address hash mixes its 32-bit words with the lookup2 mix") {
  const __gnu_cxx::hash<IPAddress> hash;
  EXPECT_EQ(hash(IPAddress()), 0u);
  const IPAddress v4 = V4("1.2.3.4");
  EXPECT_EQ(hash(v4), Hash32NumWithSeed(0x04030201u, 2));
  uint32 w[4];
  const in6_addr a = V6("2001:db8::1:2").ipv6_address();
  memcpy(w, a.s6_addr, sizeof w);
  EXPECT_EQ(hash(V6("2001:db8::1:2")), Hash32NumWithSeed(w[0], w[1]) ^ Hash32NumWithSeed(w[2], w[3]));
  EXPECT_NE(hash(V4("1.2.3.4")), hash(V6("::1.2.3.4")));
}

TEST_CASE("packed addresses are the 4 or 16 bytes in network order") {
  EXPECT_EQ(V4("10.0.0.1").ToPackedString(), std::string("\x0a\x00\x00\x01", 4));
  EXPECT_EQ(V6("2001:db8::1").ToPackedString(),
            std::string("\x20\x01\x0d\xb8\0\0\0\0\0\0\0\0\0\0\0\x01", 16));
  IPAddress ip;
  EXPECT(PackedStringToIPAddress(std::string("\x0a\x00\x00\x01", 4), &ip));
  EXPECT_EQ(ip, V4("10.0.0.1"));
  EXPECT(PackedStringToIPAddress(V6("::ffff:1.2.3.4").ToPackedString(), &ip));
  EXPECT_EQ(ip, V6("::ffff:1.2.3.4"));
  for (size_t length : {0, 1, 3, 5, 15, 17}) {
    CAPTURE(length);
    const std::string bytes(length, 'x');
    EXPECT_FALSE(PackedStringToIPAddress(bytes, &ip));
    EXPECT_FALSE(PackedStringToIPAddress(bytes.data(), bytes.size(), nullptr));
  }
  EXPECT_EQ(ip, V6("::ffff:1.2.3.4"));
  EXPECT_EQ(PackedStringToIPAddressOrDie(std::string("\x7f\0\0\x01", 4)), V4("127.0.0.1"));
  EXPECT_DEATH(PackedStringToIPAddressOrDie("abc"),
               "Check failed: PackedStringToIPAddress(str, &ip) "
               "Invalid packed IP address of length 3");
}

TEST_CASE("ColonlessHexToIPv6Address takes exactly 32 hexadecimal digits") {
  IPAddress ip;
  EXPECT(ColonlessHexToIPv6Address("20010db8000000000000000000000001", &ip));
  EXPECT_EQ(ip, V6("2001:db8::1"));
  EXPECT(ColonlessHexToIPv6Address("FFFFffff00000000000000000000abCD", &ip));
  EXPECT_EQ(ip, V6("ffff:ffff::abcd"));
  const char* const refused[] = {
      "20010db800000000000000000000001",    // 31 digits
      "20010db80000000000000000000000011",  // 33
      "20010db8000000000000000000000g01",
      "0x010db8000000000000000000000001",
      "2001:db8:0000000000000000000000001",
      " 0010db8000000000000000000000001",
      "",
  };
  for (const char* hex : refused) {
    CAPTURE(hex);
    EXPECT_FALSE(ColonlessHexToIPv6Address(hex, &ip));
  }
  EXPECT_EQ(ip, V6("ffff:ffff::abcd"));
}

TEST_CASE("reverse-DNS names of addresses, and back") {
  struct Case {
    IPAddress ip;
    const char* name;
  } cases[] = {
      {V4("1.2.3.4"), "4.3.2.1.in-addr.arpa"},
      {V4("255.0.10.100"), "100.10.0.255.in-addr.arpa"},
      {V6("2001:db8::1"),
       "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"},
      {V6("ffff:eeee:dddd:cccc:bbbb:aaaa:9999:8888"),
       "8.8.8.8.9.9.9.9.a.a.a.a.b.b.b.b.c.c.c.c.d.d.d.d.e.e.e.e.f.f.f.f.ip6.arpa"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(IPAddressToPTRString(c.ip), c.name);
    IPAddress back;
    EXPECT(PTRStringToIPAddress(c.name, &back));
    EXPECT_EQ(back, c.ip);
    back = IPAddress();
    EXPECT(PTRStringToIPAddress(std::string(c.name) + ".", &back));
    EXPECT_EQ(back, c.ip);
  }
  IPAddress upper;
  EXPECT(PTRStringToIPAddress(
      "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.B.D.0.1.0.0.2.ip6.arpa", &upper));
  EXPECT_EQ(upper, V6("2001:db8::1"));

  const char* const refused[] = {
      "4.3.2.1.IN-ADDR.ARPA",
      "3.2.1.in-addr.arpa",
      "4.3.2.1.in-addr.arpa..",
      "04.3.2.1.in-addr.arpa",
      "::1.in-addr.arpa",
      "in-addr.arpa",
      ".",
      "",
      "4.3.2.1",
      "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.ip6.arpa",
      "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.IP6.ARPA",
      "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.0.ip6.arpa",
      "10.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2ip6.arpa",
      "1-0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa",
      "x.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa",
  };
  for (const char* name : refused) {
    CAPTURE(name);
    IPAddress ip = V4("9.9.9.9");
    EXPECT_FALSE(PTRStringToIPAddress(name, &ip));
    EXPECT_EQ(ip, V4("9.9.9.9"));
  }
}

TEST_CASE("reverse-DNS names round-trip for random addresses") {
  std::mt19937 rng(17);
  for (int i = 0; i < 20000; ++i) {
    in6_addr a;
    for (uint8& b : a.s6_addr) b = static_cast<uint8>(rng());
    const IPAddress ip = i % 2 == 0 ? IPAddress(a) : UInt32ToIPAddress(static_cast<uint32>(rng()));
    IPAddress back;
    REQUIRE(PTRStringToIPAddress(IPAddressToPTRString(ip), &back));
    REQUIRE(back == ip);
  }
}

TEST_CASE("any and loopback tests") {
  struct Case {
    IPAddress ip;
    bool any, loopback, canonical_loopback;
  } cases[] = {
      {V4("0.0.0.0"), true, false, false},
      {V4("127.0.0.1"), false, true, true},
      {V4("127.255.0.3"), false, true, false},
      {V4("128.0.0.1"), false, false, false},
      {V6("::"), true, false, false},
      {V6("::1"), false, true, true},
      {V6("::ffff:127.0.0.1"), false, false, false},
      {V6("::127.0.0.1"), false, false, false},
      {V6("::2"), false, false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.ip);
    EXPECT_EQ(IsAnyIPAddress(c.ip), c.any);
    EXPECT_EQ(IsLoopbackIPAddress(c.ip), c.loopback);
    EXPECT_EQ(IsCanonicalLoopbackIPAddress(c.ip), c.canonical_loopback);
  }
}

TEST_CASE("misuse of an empty address is debug-fatal; without exiting, the fallbacks") {
  struct Case {
    const char* what;
    std::function<bool()> returns_fallback;
    const char* message;
  } cases[] = {
      {"ToCharBuf",
       [] {
         char buf[INET6_ADDRSTRLEN] = "x";
         IPAddress().ToCharBuf(buf);
         return buf[0] == '\0';
       },
       "Calling ToCharBuf() on an empty IPAddress"},
      {"ToPackedString", [] { return IPAddress().ToPackedString().empty(); },
       "Calling ToPackedString() on an empty IPAddress"},
      {"IPAddressToPTRString",
       [] { return IPAddressToPTRString(IPAddress()) == "unspecified.arpa"; },
       "Calling IPAddressToPTRString() on an empty IPAddress"},
      {"IsAnyIPAddress", [] { return !IsAnyIPAddress(IPAddress()); },
       "Calling IsAnyIPAddress() on an empty IPAddress"},
      {"IsAnyIPAddress of family 7", [] { return !IsAnyIPAddress(WithFamily(7)); },
       "Calling IsAnyIPAddress() on an IPAddress with unknown address family 7"},
      {"IsLoopbackIPAddress", [] { return !IsLoopbackIPAddress(IPAddress()); },
       "Calling IsLoopbackIPAddress() on an empty IPAddress"},
      {"IsCanonicalLoopbackIPAddress", [] { return !IsCanonicalLoopbackIPAddress(IPAddress()); },
       "Calling IsLoopbackIPAddress() on an empty IPAddress"},
      {"IsLoopbackIPAddress of family 7", [] { return !IsLoopbackIPAddress(WithFamily(7)); },
       "Calling IsLoopbackIPAddress() on an IPAddress with unknown address family 7"},
      {"IPAddressLength", [] { return IPAddressLength(IPAddress()) == -1; },
       "IPAddressLength() of object with invalid address family: 0"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    EXPECT_DEATH(c.returns_fallback(), c.message);
    const testing::ChildResult r = testing::RunInChild([&] {
      base::internal::SetExitOnDFatal(false);
      _exit(c.returns_fallback() ? 0 : 3);
    });
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
    EXPECT_MESSAGE(r.err.find(c.message) != std::string::npos, r.Describe());
  }
}

TEST_CASE("a family value no constructor makes is fatal") {
  EXPECT_DEATH(WithFamily(7).ToString(), "Unknown address family 7");
  EXPECT_DEATH((void)(WithFamily(7) == WithFamily(7)), "Unknown address family 7");
  EXPECT_DEATH(__gnu_cxx::hash<IPAddress>()(WithFamily(7)), "Unknown address family 7");
  EXPECT_DEATH(IPAddressOrdering()(WithFamily(7), WithFamily(7)), "Unknown address family 7");
}

TEST_CASE("IPv4 addresses carried in IPv6 addresses") {
  const IPAddress none = V4("9.9.9.9");  // what an untouched output holds
  struct Case {
    IPAddress ip;
    IPAddress compat, mapped, six_to_four, isatap, embedded;
  } cases[] = {
      {V6("::"), none, none, none, none, none},
      {V6("::1"), none, none, none, none, none},
      {V6("::1.2.3.4"), V4("1.2.3.4"), none, none, none, V4("1.2.3.4")},
      {V6("::ffff:1.2.3.4"), none, V4("1.2.3.4"), none, none, V4("1.2.3.4")},
      {V6("2002:c000:204::1"), none, none, V4("192.0.2.4"), none, V4("192.0.2.4")},
      {V6("fe80::5efe:c000:204"), none, none, none, V4("192.0.2.4"), none},
      {V6("fe80::200:5efe:c000:204"), none, none, none, V4("192.0.2.4"), none},
      {V6("2002:c000:204::300:5efe:a00:1"), none, none, V4("192.0.2.4"), V4("10.0.0.1"),
       V4("192.0.2.4")},
      {V6("fe80::400:5efe:c000:204"), none, none, none, none, none},
      {V6("fe80::1:5efe:c000:204"), none, none, none, none, none},
      {V6("2001:0:4136:e378:8000:63bf:3fff:fdd2"), none, none, none, none,
       V4("192.0.2.45")},
      {V6("2001:0:4136:e378:0:5efe:3fff:fdd2"), none, none, none, none, V4("192.0.2.45")},
      {V6("2001:db8::1"), none, none, none, none, none},
  };
  for (const Case& c : cases) {
    CAPTURE(c.ip);
    IPAddress out = none;
    EXPECT_EQ(GetCompatIPv4Address(c.ip, &out), c.compat != none);
    EXPECT_EQ(out, c.compat);
    out = none;
    EXPECT_EQ(GetMappedIPv4Address(c.ip, &out), c.mapped != none);
    EXPECT_EQ(out, c.mapped);
    out = none;
    EXPECT_EQ(Get6to4IPv4Address(c.ip, &out), c.six_to_four != none);
    EXPECT_EQ(out, c.six_to_four);
    out = none;
    EXPECT_EQ(GetIsatapIPv4Address(c.ip, &out), c.isatap != none);
    EXPECT_EQ(out, c.isatap);
    out = none;
    EXPECT_EQ(GetEmbeddedIPv4ClientAddress(c.ip, &out), c.embedded != none);
    EXPECT_EQ(out, c.embedded);
  }
}

TEST_CASE("Teredo addresses give server, flags, port and client") {
  IPAddress server, client;
  uint16 flags = 0, port = 0;
  EXPECT(GetTeredoInfo(V6("2001:0:4136:e378:8000:63bf:3fff:fdd2"), &server, &flags, &port,
                       &client));
  EXPECT_EQ(server, V4("65.54.227.120"));
  EXPECT_EQ(flags, 0x8000);
  EXPECT_EQ(port, 40000);
  EXPECT_EQ(client, V4("192.0.2.45"));
  EXPECT(GetTeredoInfo(V6("2001::"), nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetTeredoInfo(V6("2001:1::"), &server, &flags, &port, &client));
  EXPECT_FALSE(GetTeredoInfo(V4("1.2.3.4"), &server, &flags, &port, &client));
  EXPECT_EQ(server, V4("65.54.227.120"));
  EXPECT_EQ(port, 40000);
}

TEST_CASE("IPv4 arguments are no IPv6 forms; the empty address is fatal") {
  IPAddress out = V4("9.9.9.9");
  const IPAddress v4 = V4("1.2.3.4");
  EXPECT_FALSE(GetCompatIPv4Address(v4, &out));
  EXPECT_FALSE(GetMappedIPv4Address(v4, &out));
  EXPECT_FALSE(Get6to4IPv4Address(v4, &out));
  EXPECT_FALSE(GetIsatapIPv4Address(v4, &out));
  EXPECT_FALSE(GetEmbeddedIPv4ClientAddress(v4, &out));
  EXPECT_EQ(out, V4("9.9.9.9"));
  const char kText[] = "Check failed: 0 != ip6.address_family() (0 vs. 0) ";
  EXPECT_DEATH(GetCompatIPv4Address(IPAddress(), &out), kText);
  EXPECT_DEATH(GetMappedIPv4Address(IPAddress(), &out), kText);
  EXPECT_DEATH(Get6to4IPv4Address(IPAddress(), &out), kText);
  EXPECT_DEATH(GetIsatapIPv4Address(IPAddress(), &out), kText);
  EXPECT_DEATH(GetTeredoInfo(IPAddress(), nullptr, nullptr, nullptr, nullptr), kText);
  EXPECT_DEATH(GetEmbeddedIPv4ClientAddress(IPAddress(), &out), kText);
}

TEST_CASE("NormalizeIPAddress and DualstackIPAddress map between the families") {
  EXPECT_EQ(NormalizeIPAddress(V6("::ffff:10.0.0.1")), V4("10.0.0.1"));
  EXPECT_EQ(NormalizeIPAddress(V6("::10.0.0.1")), V6("::10.0.0.1"));
  EXPECT_EQ(NormalizeIPAddress(V4("10.0.0.1")), V4("10.0.0.1"));
  EXPECT_EQ(NormalizeIPAddress(IPAddress()), IPAddress());
  EXPECT_EQ(DualstackIPAddress(V4("10.0.0.1")), V6("::ffff:10.0.0.1"));
  EXPECT_EQ(DualstackIPAddress(V6("2001:db8::1")), V6("2001:db8::1"));
  EXPECT_DEATH(DualstackIPAddress(IPAddress()), "Check failed: 2 == ip.address_family() (2 vs. 0) ");
}

TEST_CASE("GetCoercedIPv4Address stands IPv6 addresses in for 224.0.0.0/3") {
  EXPECT_EQ(GetCoercedIPv4Address(V4("10.0.0.1")), V4("10.0.0.1"));
  EXPECT_EQ(GetCoercedIPv4Address(V6("::")), V4("0.0.0.0"));
  EXPECT_EQ(GetCoercedIPv4Address(V6("::1")), V4("127.0.0.1"));
  // One /64, one stand-in.
  const IPAddress a = GetCoercedIPv4Address(V6("2001:db8::1"));
  EXPECT_EQ(GetCoercedIPv4Address(V6("2001:db8::2")), a);
  EXPECT_EQ(GetCoercedIPv4Address(V6("2001:db8::ffff:ffff:ffff:ffff")), a);
  EXPECT_NE(GetCoercedIPv4Address(V6("2001:db8:0:1::1")), a);
  EXPECT_GE(IPAddressToHostUInt32(a) >> 24, 224u);
  // An embedded client decides, not the rest of the address; but the
  // stand-in is not the client itself.
  const IPAddress c = GetCoercedIPv4Address(V6("::ffff:192.0.2.45"));
  EXPECT_EQ(GetCoercedIPv4Address(V6("2001:0:4136:e378:8000:63bf:3fff:fdd2")), c);
  EXPECT_EQ(GetCoercedIPv4Address(V6("::192.0.2.45")), c);
  EXPECT_NE(c, V4("192.0.2.45"));
  // This client's hash would give 255.255.255.255.
  EXPECT_EQ(GetCoercedIPv4Address(V6("::ffff:14.144.37.235")), V4("255.255.255.254"));
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    in6_addr addr;
    for (uint8& b : addr.s6_addr) b = static_cast<uint8>(rng());
    const uint32 v = IPAddressToHostUInt32(GetCoercedIPv4Address(IPAddress(addr)));
    REQUIRE_GE(v >> 29, 7u);
    REQUIRE_NE(v, 0xffffffffu);
  }
  EXPECT_DEATH(GetCoercedIPv4Address(IPAddress()),
               "Check failed: 10 == ip6.address_family() (10 vs. 0) ");
}

TEST_CASE("ChooseRandomIPAddress draws the same sequence in every process") {
  if (!testing::RunningInFreshProcess(
          "ChooseRandomIPAddress draws the same sequence in every process")) {
    return;
  }
  const std::vector<IPAddress> one = {V4("10.0.0.1")};
  const std::vector<IPAddress> five = {V4("10.0.0.0"), V4("10.0.0.1"), V4("10.0.0.2"),
                                       V4("10.0.0.3"), V6("::4")};
  ACMRandom expected(301);
  for (int i = 0; i < 50; ++i) {
    // A single address is returned without a draw.
    REQUIRE_EQ(ChooseRandomIPAddress(&one), V4("10.0.0.1"));
    REQUIRE_EQ(ChooseRandomIPAddress(&five), five[static_cast<size_t>(expected.Uniform(5))]);
  }
  // The resolver's form draws from the same generator.
  in_addr a0 = V4("1.1.1.1").ipv4_address(), a1 = V4("2.2.2.2").ipv4_address();
  char* list[] = {reinterpret_cast<char*>(&a0), reinterpret_cast<char*>(&a1), nullptr};
  hostent host = {};
  host.h_addrtype = AF_INET;
  host.h_length = 4;
  host.h_addr_list = list;
  for (int i = 0; i < 20; ++i) {
    REQUIRE_EQ(ChooseRandomAddress(&host), expected.Uniform(2) == 0 ? V4("1.1.1.1")
                                                                      : V4("2.2.2.2"));
  }
  in6_addr b0 = V6("::1").ipv6_address();
  char* list6[] = {reinterpret_cast<char*>(&b0), nullptr};
  host.h_addrtype = AF_INET6;
  host.h_length = 16;
  host.h_addr_list = list6;
  EXPECT_EQ(ChooseRandomAddress(&host), V6("::1"));
}

TEST_CASE("choosing from no address fails its assertion") {
  const std::vector<IPAddress> none;
  EXPECT_DEATH(ChooseRandomIPAddress(&none), "ipvec->size() > 0");
  char* list[] = {nullptr};
  hostent host = {};
  host.h_addrtype = AF_INET;
  host.h_addr_list = list;
  EXPECT_DEATH(ChooseRandomAddress(&host), "num > 0");
}

}  // namespace
