#include <unistd.h>

#include <algorithm>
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
IPRange R(const char* text) { return StringToIPRangeOrDie(text); }

std::string Streamed(const IPRange& r) {
  std::ostringstream os;
  os << r;
  return os.str();
}

// A range of the family with random bits and a random length.
IPRange RandomRange(std::mt19937& rng, int family) {
  if (family == AF_INET) {
    return IPRange(UInt32ToIPAddress(static_cast<uint32>(rng())), static_cast<int>(rng() % 33));
  }
  in6_addr a;
  for (uint8& b : a.s6_addr) b = static_cast<uint8>(rng());
  return IPRange(IPAddress(a), static_cast<int>(rng() % 129));
}

std::string Join(const std::vector<IPRange>& ranges) {
  std::string s;
  for (const IPRange& r : ranges) s += (s.empty() ? "" : " ") + r.ToString();
  return s;
}

TEST_CASE("the truncating constructor clears host bits and clamps the length") {
  struct Case {
    const char* host;
    int length;
    const char* want;
  } cases[] = {
      {"10.0.0.1", 8, "10.0.0.0/8"},
      {"10.0.0.1", 40, "10.0.0.1/32"},
      {"10.0.0.1", 0, "0.0.0.0/0"},
      {"255.255.255.255", 31, "255.255.255.254/31"},
      {"::1", 200, "::1/128"},
      {"ffff::ffff", 0, "::/0"},
      {"2001:db8:ffff::1", 33, "2001:db8:8000::/33"},
      {"2001:db8::ffff", 127, "2001:db8::fffe/127"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.want);
    EXPECT_EQ(IPRange(IP(c.host), c.length).ToString(), c.want);
  }
  EXPECT_DEATH(IPRange(IP("10.0.0.1"), -1), "Check failed: length >= 0 (-1 vs. 0) ");
  EXPECT_DEATH(IPRange(IP("::1"), -5), "Check failed: length >= 0 (-5 vs. 0) ");
  int length = 77;
  EXPECT_EQ(net_util_internal::TruncateIPAndLength(IPAddress(), &length), IPAddress());
  EXPECT_EQ(length, -1);
  EXPECT_EQ(TruncateIPAddress(IP("10.1.2.3"), 16), IP("10.1.0.0"));
  EXPECT_DEATH(TruncateIPAddress(IPAddress(), 8), "Check failed: IsInitializedAddress(addr) ");
}

TEST_CASE("single-address ranges and the empty range") {
  EXPECT_EQ(IPRange(IP("1.2.3.4")).ToString(), "1.2.3.4/32");
  EXPECT_EQ(IPRange(IP("::1")).ToString(), "::1/128");
  EXPECT_EQ(IPRange().length(), -1);
  EXPECT_FALSE(IsInitializedRange(IPRange()));
  EXPECT_EQ(Streamed(IPRange()), "<uninitialized IPRange>");
  EXPECT_EQ(Streamed(R("10.0.0.0/8")), "10.0.0.0/8");
  EXPECT_DEATH(IPRange{IPAddress()}, "unknown address family: 0");
  const testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    const bool ok = IPRange(IPAddress()) == IPRange() && IPRange().ToString() == "/-1";
    _exit(ok ? 0 : 3);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_MESSAGE(r.err.find("unknown address family: 0") != std::string::npos, r.Describe());
  EXPECT_MESSAGE(r.err.find("Calling ToCharBuf() on an empty IPAddress") != std::string::npos,
                 r.Describe());
}

TEST_CASE("UnsafeConstruct takes only canonical ranges") {
  EXPECT_EQ(IPRange::UnsafeConstruct(IP("10.0.0.0"), 8), R("10.0.0.0/8"));
  EXPECT_EQ(IPRange::UnsafeConstruct(IPAddress(), -1), IPRange());
  EXPECT_DEATH(IPRange::UnsafeConstruct(IP("10.0.0.1"), 8),
               "Check failed: host_ == net_util_internal::TruncateIPAndLength(host, &length) "
               "(10.0.0.1 vs. 10.0.0.0) Host has bits set beyond the prefix length.");
  EXPECT_DEATH(IPRange::UnsafeConstruct(IP("10.0.0.0"), 33),
               "Check failed: length_ == length (33 vs. 32) "
               "Length is inconsistent with address family.");
}

TEST_CASE("StringToIPRange accepts prefix and netmask notation") {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"10.0.0.0/8", "10.0.0.0/8"},
      {"10.0.0.0/08", "10.0.0.0/8"},
      {"10.0.0.0/255.0.0.0", "10.0.0.0/8"},
      {"10.0.0.0/255.255.255.0", "10.0.0.0/24"},
      {"0.0.0.0/0.0.0.0", "0.0.0.0/0"},
      {"1.2.3.4/255.255.255.255", "1.2.3.4/32"},
      {"::/0", "::/0"},
      {"2001:db8::/32", "2001:db8::/32"},
      {"1.2.3.4", "1.2.3.4/32"},
      {"::1", "::1/128"},
      {"::1/000128", "::1/128"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    IPRange r;
    EXPECT(StringToIPRange(c.text, &r));
    EXPECT_EQ(r.ToString(), c.want);
    EXPECT(StringToIPRangeAndTruncate(c.text, nullptr));
  }
}

TEST_CASE("StringToIPRange refuses bad lengths, masks and host bits") {
  const char* const cases[] = {
      "10.0.0.0/33",       "::/129",     "10.0.0.0/",     "10.0.0.0/ 8",  "10.0.0.0/+8",
      "10.0.0.0/8 ",       "10.0.0.0/-8", "10.0.0.0/255.0.255.0", "::/ffff::",
      "::/255.0.0.0",      "10.0.0.0/8/9", "10.0.0.0/0x8", "/8",          "",
      "10.0.0/8",          "10.0.0.0/99999999999", "10.0.0.0/255.0.0.00", "10.0.0.1/8",
      "2001:db8::1/32",    "10.0.0.0/1::1",
  };
  for (const char* text : cases) {
    CAPTURE(text);
    IPRange r = R("9.9.9.9/32");
    EXPECT_FALSE(StringToIPRange(text, &r));
    EXPECT_EQ(r, R("9.9.9.9/32"));
  }
  IPRange r;
  EXPECT(StringToIPRangeAndTruncate("10.0.0.1/8", &r));
  EXPECT_EQ(r.ToString(), "10.0.0.0/8");
  EXPECT(StringToIPRangeAndTruncate("2001:db8::1/32", &r));
  EXPECT_EQ(r.ToString(), "2001:db8::/32");
  EXPECT_FALSE(StringToIPRangeAndTruncate("10.0.0.1/33", &r));
  EXPECT_DEATH(R("10.0.0.1/8"), "Check failed: StringToIPRange(str, &ipr) Invalid IP range 10.0.0.1/8");
}

TEST_CASE("range text round-trips") {
  std::mt19937 rng(8);
  for (int i = 0; i < 20000; ++i) {
    const IPRange range = RandomRange(rng, i % 2 ? AF_INET6 : AF_INET);
    IPRange back;
    REQUIRE(StringToIPRange(range.ToString(), &back));
    REQUIRE(back == range);
  }
}

TEST_CASE("packed ranges: a length code and the prefix bytes without trailing zeros") {
  struct Case {
    const char* range;
    std::string packed;
  } cases[] = {
      {"10.0.0.0/8", std::string("\xd0\x0a", 2)},
      {"192.168.1.0/24", std::string("\xe0\xc0\xa8\x01", 4)},
      {"10.1.0.0/24", std::string("\xe0\x0a\x01", 3)},
      {"0.0.0.0/0", std::string("\xc8", 1)},
      {"1.2.3.4/32", std::string("\xe8\x01\x02\x03\x04", 5)},
      {"::/0", std::string("\x00", 1)},
      {"2001:db8::/32", std::string("\x20\x20\x01\x0d\xb8", 5)},
      {"::1/128", std::string("\x80", 1) + std::string(15, '\0') + "\x01"},
      {"2001:db8::/127", std::string("\x7f\x20\x01\x0d\xb8", 5)},
  };
  for (const Case& c : cases) {
    CAPTURE(c.range);
    EXPECT_EQ(R(c.range).ToPackedString(), c.packed);
    IPRange back;
    EXPECT(PackedStringToIPRange(c.packed, &back));
    EXPECT_EQ(back, R(c.range));
  }
  IPRange back;
  // Zero bytes beyond the prefix are accepted.
  EXPECT(PackedStringToIPRange(std::string("\xe0\x0a\x01\x00", 4), &back));
  EXPECT_EQ(back, R("10.1.0.0/24"));
  EXPECT_DEATH(IPRange().ToPackedString(),
               "Check failed: host_.address_family() == AF_INET || "
               "host_.address_family() == AF_INET6 Uninitialized address in IPRange.");
}

TEST_CASE("PackedStringToIPRange refuses bad codes, bits beyond the prefix and extra bytes") {
  const std::string refused[] = {
      "",
      std::string("\xd0\x0a\x01", 3),                  // a bit beyond /8
      std::string("\xd0\x01\x02\x03\x04\x05", 6),      // 5 IPv4 bytes
      std::string("\x80") + std::string(17, '\x01'),   // 17 IPv6 bytes
      std::string("\x00\x01", 2),                      // ::/0 with a set bit
  };
  for (const std::string& packed : refused) {
    CAPTURE(packed.size());
    IPRange out = R("9.9.9.9/32");
    EXPECT_FALSE(PackedStringToIPRange(packed, &out));
    EXPECT_EQ(out, R("9.9.9.9/32"));
  }
  for (int code : {129, 150, 199, 233, 255}) {
    CAPTURE(code);
    testing::LogLines log;
    EXPECT_FALSE(PackedStringToIPRange(std::string(1, static_cast<char>(code)), nullptr));
    const std::vector<testing::LogLines::Line> lines = log.entries();
    REQUIRE_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, base_logging::ERROR);
    EXPECT_EQ(lines[0].text, "Invalid netmask " + std::to_string(code) +
                                 " passed to PackedStringToIPRange. "
                                 "Valid ranges are: 0-128 and 200-232.");
  }
}

TEST_CASE("packed ranges round-trip") {
  std::mt19937 rng(9);
  for (int i = 0; i < 20000; ++i) {
    const IPRange range = RandomRange(rng, i % 2 ? AF_INET6 : AF_INET);
    IPRange back;
    REQUIRE(PackedStringToIPRange(range.ToPackedString(), &back));
    REQUIRE(back == range);
  }
}

TEST_CASE("network and broadcast addresses") {
  struct Case {
    const char* range;
    const char* network;
    const char* broadcast;
  } cases[] = {
      {"10.0.0.0/8", "10.0.0.0", "10.255.255.255"},
      {"1.2.3.4/32", "1.2.3.4", "1.2.3.4"},
      {"0.0.0.0/0", "0.0.0.0", "255.255.255.255"},
      {"2001:db8::/32", "2001:db8::", "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff"},
      {"::/0", "::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {"::1/128", "::1", "::1"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.range);
    EXPECT_EQ(R(c.range).network_address(), IP(c.network));
    EXPECT_EQ(R(c.range).broadcast_address(), IP(c.broadcast));
  }
  EXPECT_DEATH(IPRange().network_address(), "Unknown address family 0");
  EXPECT_DEATH(IPRange().broadcast_address(), "Unknown address family 0");
}

TEST_CASE("IPRangeOrdering: empty first, then by network, then shorter first") {
  const std::vector<IPRange> sorted = {
      IPRange(),        R("0.0.0.0/0"), R("10.0.0.0/8"), R("10.0.0.0/16"), R("10.1.0.0/16"),
      R("255.255.255.255/32"), R("::/0"), R("::/1"), R("2001:db8::/32"),
  };
  const IPRangeOrdering before;
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      CAPTURE(i);
      CAPTURE(j);
      EXPECT_EQ(before(sorted[i], sorted[j]), i < j);
    }
  }
}

TEST_CASE("the range hash mixes the address hash with the length") {
  const __gnu_cxx::hash<IPRange> hash;
  EXPECT_EQ(hash(IPRange()), 0u);
  const IPAddress network = IP("10.0.0.0");
  EXPECT_EQ(hash(R("10.0.0.0/8")),
            Hash32NumWithSeed(static_cast<uint32>(__gnu_cxx::hash<IPAddress>()(network)), 8));
  EXPECT_NE(hash(R("10.0.0.0/8")), hash(R("10.0.0.0/9")));
}

TEST_CASE("IsWithinSubnet and IsProperSubRange") {
  struct Within {
    const char* range;
    const char* address;
    bool within;
  } within[] = {
      {"10.0.0.0/8", "10.255.255.255", true}, {"10.0.0.0/8", "11.0.0.0", false},
      {"0.0.0.0/0", "1.2.3.4", true},         {"0.0.0.0/0", "::1", false},
      {"::/0", "1.2.3.4", false},             {"::/0", "2001:db8::1", true},
      {"1.2.3.4/32", "1.2.3.4", true},        {"1.2.3.4/32", "1.2.3.5", false},
      {"::/96", "::1.2.3.4", true},           {"::/96", "1.2.3.4", false},
  };
  for (const Within& c : within) {
    CAPTURE(c.range);
    CAPTURE(c.address);
    EXPECT_EQ(IsWithinSubnet(R(c.range), IP(c.address)), c.within);
  }
  EXPECT(IsWithinSubnet(IPRange(), IPAddress()));
  EXPECT_DEATH(IsWithinSubnet(IPRange(), IP("1.2.3.4")), "Check failed: length >= 0 ");
  EXPECT(IsProperSubRange(R("10.0.0.0/8"), R("10.1.0.0/16")));
  EXPECT_FALSE(IsProperSubRange(R("10.0.0.0/8"), R("10.0.0.0/8")));
  EXPECT_FALSE(IsProperSubRange(R("10.0.0.0/8"), R("11.0.0.0/16")));
  EXPECT_FALSE(IsProperSubRange(R("10.1.0.0/16"), R("10.0.0.0/8")));
  EXPECT_FALSE(IsProperSubRange(R("::/0"), R("10.0.0.0/8")));
}

TEST_CASE("SubtractIPRange lists the siblings from the longest prefix to the shortest") {
  std::vector<IPRange> result = {R("1.1.1.1/32")};
  EXPECT(SubtractIPRange(R("10.0.0.0/8"), R("10.1.0.0/16"), &result));
  EXPECT_EQ(Join(result),
            "10.0.0.0/16 10.2.0.0/15 10.4.0.0/14 10.8.0.0/13 10.16.0.0/12 10.32.0.0/11 "
            "10.64.0.0/10 10.128.0.0/9");
  EXPECT(SubtractIPRange(R("0.0.0.0/0"), R("128.0.0.0/1"), &result));
  EXPECT_EQ(Join(result), "0.0.0.0/1");
  EXPECT(SubtractIPRange(R("::/0"), R("::1/128"), &result));
  EXPECT_EQ(result.size(), 128u);
  EXPECT_EQ(result.front().ToString(), "::/128");
  EXPECT_EQ(result.back().ToString(), "8000::/1");
  EXPECT_FALSE(SubtractIPRange(R("10.0.0.0/8"), R("10.0.0.0/8"), &result));
  EXPECT(result.empty());
  EXPECT_FALSE(SubtractIPRange(R("10.0.0.0/8"), R("11.0.0.0/16"), &result));
  EXPECT(result.empty());
}

TEST_CASE("subtraction partitions the range with the sub-range") {
  std::mt19937 rng(10);
  for (int i = 0; i < 2000; ++i) {
    const IPAddress a = UInt32ToIPAddress(static_cast<uint32>(rng()));
    const int outer = static_cast<int>(rng() % 32);
    const int inner = outer + 1 + static_cast<int>(rng() % static_cast<uint32>(32 - outer));
    const IPRange range(a, outer);
    const IPRange sub(a, inner);
    std::vector<IPRange> pieces;
    REQUIRE(SubtractIPRange(range, sub, &pieces));
    REQUIRE_EQ(pieces.size(), static_cast<size_t>(inner - outer));
    pieces.push_back(sub);
    std::sort(pieces.begin(), pieces.end(), IPRangeOrdering());
    // Adjacent, in order, from the range's first address to its last.
    IPAddress next = range.network_address();
    for (const IPRange& p : pieces) {
      REQUIRE(p.network_address() == next);
      IPAddressPlusN(p.broadcast_address(), 1, &next);
    }
    IPAddress after;
    IPAddressPlusN(range.broadcast_address(), 1, &after);
    REQUIRE(next == after);
  }
}

TEST_CASE("IPAddressIntervalToSubnets gives the fewest aligned prefixes") {
  struct Case {
    const char* first;
    const char* last;
    const char* want;
  } cases[] = {
      {"10.0.0.1", "10.0.0.6", "10.0.0.1/32 10.0.0.2/31 10.0.0.4/31 10.0.0.6/32"},
      {"0.0.0.0", "255.255.255.255", "0.0.0.0/0"},
      {"10.0.0.4", "10.0.0.4", "10.0.0.4/32"},
      {"255.255.255.254", "255.255.255.255", "255.255.255.254/31"},
      {"::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "::/0"},
      {"::ffff", "::1:1", "::ffff/128 ::0.1.0.0/127"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.want);
    std::vector<IPRange> result;
    EXPECT(IPAddressIntervalToSubnets(IP(c.first), IP(c.last), &result));
    EXPECT_EQ(Join(result), c.want);
  }
  std::vector<IPRange> result = {R("1.1.1.1/32")};
  EXPECT_FALSE(IPAddressIntervalToSubnets(IP("10.0.0.5"), IP("10.0.0.4"), &result));
  EXPECT(result.empty());
  EXPECT_FALSE(IPAddressIntervalToSubnets(IP("10.0.0.5"), IP("::1"), &result));
  EXPECT_FALSE(IPAddressIntervalToSubnets(IPAddress(), IPAddress(), &result));
  EXPECT(result.empty());
}

TEST_CASE("IPAddressPlusN wraps around and says so") {
  struct Case {
    const char* address;
    int n;
    const char* want;
    bool ok;
  } cases[] = {
      {"255.255.255.255", 1, "0.0.0.0", false},
      {"0.0.0.0", -1, "255.255.255.255", false},
      {"10.0.0.1", -1, "10.0.0.0", true},
      {"10.0.0.255", 1, "10.0.1.0", true},
      {"10.0.0.1", 0, "10.0.0.1", true},
      {"0.0.0.0", 2147483647, "127.255.255.255", true},
      {"::", -1, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 2, "::1", false},
      {"::ffff:ffff:ffff:ffff", 1, "0:0:0:1::", true},
      {"0:0:0:1::", -1, "::ffff:ffff:ffff:ffff", true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.address);
    CAPTURE(c.n);
    IPAddress out;
    EXPECT_EQ(IPAddressPlusN(IP(c.address), c.n, &out), c.ok);
    EXPECT_EQ(out, IP(c.want));
  }
  IPAddress out;
  EXPECT_DEATH(IPAddressPlusN(IPAddress(), 1, &out), "Invalid address family 0");
}

TEST_CASE("addresses by index within a range") {
  EXPECT_EQ(NthAddressInRange(R("10.0.0.0/30"), uint128(3)), IP("10.0.0.3"));
  EXPECT(IndexInRange(R("10.0.0.0/30"), IP("10.0.0.3")) == uint128(3));
  EXPECT_EQ(NthAddressInRange(R("2001:db8::/32"), uint128(1, 5)), IP("2001:db8:0:1::5"));
  EXPECT(IndexInRange(R("2001:db8::/32"), IP("2001:db8:0:1::5")) == uint128(1, 5));
  EXPECT(IsRangeIndexValid(R("::/0"), ~uint128(0)));
  EXPECT(IsRangeIndexValid(R("0.0.0.0/0"), uint128(0xffffffffu)));
  EXPECT_FALSE(IsRangeIndexValid(R("0.0.0.0/0"), uint128(uint64{1} << 32)));
  EXPECT(IsRangeIndexValid(R("1.2.3.4/32"), uint128(0)));
  EXPECT_FALSE(IsRangeIndexValid(R("1.2.3.4/32"), uint128(1)));
  EXPECT_DEATH(NthAddressInRange(R("10.0.0.0/30"), uint128(4)),
               "Check failed: IsRangeIndexValid(range, index) ");
  EXPECT_DEATH(IndexInRange(R("10.0.0.0/30"), IP("10.0.0.4")),
               "Check failed: IsWithinSubnet(range, ip) 10.0.0.4 is not within 10.0.0.0/30");
  EXPECT_DEATH(NthAddressInRange(IPRange(), uint128(0)),
               "NthAddressInRange of IPRange with invalid address family: 0");
  EXPECT_DEATH(IndexInRange(IPRange(), IPAddress()), "IPRange with invalid address family: 0");
}

TEST_CASE("netmasks and prefix lengths") {
  struct Case {
    const char* mask;
    int length;  // -1: not a contiguous mask
  } cases[] = {
      {"255.255.255.0", 24},    {"0.0.0.0", 0},           {"255.255.255.255", 32},
      {"128.0.0.0", 1},         {"255.255.0.255", -1},    {"0.0.0.1", -1},
      {"ffff:ffff:ffff:ffff::", 64}, {"::", 0},           {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 128},
      {"8000::", 1},            {"ffff::1", -1},          {"::ffff:ffff:ffff:ffff", -1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.mask);
    int length = 99;
    EXPECT_EQ(NetMaskToMaskLength(IP(c.mask), &length), c.length >= 0);
    EXPECT_EQ(length, c.length >= 0 ? c.length : 99);
    if (c.length >= 0) {
      IPAddress mask;
      EXPECT(MaskLengthToIPAddress(IP(c.mask).address_family(), c.length, &mask));
      EXPECT_EQ(mask, IP(c.mask));
    }
  }
  EXPECT_FALSE(NetMaskToMaskLength(IPAddress(), nullptr));
  EXPECT(NetMaskToMaskLength(IP("255.0.0.0"), nullptr));
  IPAddress out = IP("9.9.9.9");
  EXPECT_FALSE(MaskLengthToIPAddress(AF_INET, 33, &out));
  EXPECT_FALSE(MaskLengthToIPAddress(AF_INET, -1, &out));
  EXPECT_FALSE(MaskLengthToIPAddress(AF_INET6, 129, &out));
  EXPECT_FALSE(MaskLengthToIPAddress(AF_UNSPEC, 0, &out));
  EXPECT_EQ(out, IP("9.9.9.9"));
  EXPECT(MaskLengthToIPAddress(AF_INET6, 0, &out));
  EXPECT_EQ(out, IP("::"));
  EXPECT(MaskLengthToIPAddress(AF_INET, 20, &out));
  EXPECT_EQ(out, IP("255.255.240.0"));
}

TEST_CASE("6to4 ranges of IPv4 ranges") {
  IPRange out;
  EXPECT(Get6to4IPv6Range(R("10.0.0.0/8"), &out));
  EXPECT_EQ(out.ToString(), "2002:a00::/24");
  EXPECT(Get6to4IPv6Range(R("192.0.2.0/24"), &out));
  EXPECT_EQ(out.ToString(), "2002:c000:200::/40");
  EXPECT(Get6to4IPv6Range(R("1.2.3.4/32"), &out));
  EXPECT_EQ(out.ToString(), "2002:102:304::/48");
  EXPECT_FALSE(Get6to4IPv6Range(R("::/0"), &out));
  EXPECT_DEATH(Get6to4IPv6Range(IPRange(), &out),
               "Check failed: 0 != iprange4.host().address_family() (0 vs. 0) ");
}

TEST_CASE("AddressFamilyToString") {
  EXPECT_EQ(AddressFamilyToString(AF_UNSPEC), "unspecified");
  EXPECT_EQ(AddressFamilyToString(AF_INET), "IPv4");
  EXPECT_EQ(AddressFamilyToString(AF_INET6), "IPv6");
  EXPECT_EQ(AddressFamilyToString(17), "unknown");
}

}  // namespace
