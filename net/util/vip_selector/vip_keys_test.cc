#include "net/util/vip_selector/vip_keys.h"

#include <string>
#include <vector>

#include "testing/test.h"

namespace netutil_vipselector {
namespace {

IPAddress Ip(const char* text) { return StringToIPAddressOrDie(text); }

template <typename Key>
std::vector<int> SetBits(const Key& key) {
  std::vector<int> bits;
  for (int i = 0; i < key.length(); ++i) {
    if (key.IsBitSet(i)) bits.push_back(i);
  }
  return bits;
}

TEST_CASE("VIPPrefix holds the family byte, then the address from its first bit") {
  const VIPPrefix key(Ip("10.1.0.0"), 16);
  EXPECT_EQ(key.length(), 24);
  EXPECT_EQ(SetBits(key), std::vector<int>{6, 12, 14, 23});
  EXPECT_EQ(key.CommonLength(VIPPrefix(Ip("10.2.0.0"), 16), 0, 24), 22);
  EXPECT_EQ(key.CommonLength(VIPPrefix(Ip("10.1.0.0"), 16), 0, 24), 24);
  // The end bounds the answer even where the keys agree further.
  EXPECT_EQ(key.CommonLength(VIPPrefix(Ip("10.1.0.0"), 16), 0, 10), 10);

  const VIPPrefix v6(Ip("2001:db8::"), 32);
  EXPECT_EQ(v6.length(), 40);
  EXPECT(v6.IsBitSet(8 + 2));  // 0x20: the third address bit
  EXPECT_FALSE(v6.IsBitSet(8));
  EXPECT_EQ(VIPPrefix(Ip("::"), 128).length(), 136);
  EXPECT(VIPPrefix(Ip("::1"), 128).IsBitSet(135));
  // AF_INET (2) and AF_INET6 (10) first differ at the family's bit 4.
  EXPECT_EQ(key.CommonLength(v6, 0, 24), 4);
}

TEST_CASE("VIPSuffix holds the family word, then the address from its last bit") {
  const VIPSuffix key(Ip("0.0.1.5"), 16);
  EXPECT_EQ(key.length(), 48);
  EXPECT_EQ(SetBits(key), std::vector<int>{1, 32, 34, 40});
  EXPECT_EQ(key.CommonLength(VIPSuffix(Ip("0.0.2.5"), 16), 0, 48), 40);

  const VIPSuffix v6(Ip("::5"), 8);
  EXPECT_EQ(v6.length(), 40);
  EXPECT_EQ(SetBits(v6), std::vector<int>{1, 3, 32, 34});
  EXPECT(VIPSuffix(Ip("8000::"), 128).IsBitSet(159));
  EXPECT_EQ(key.CommonLength(v6, 0, 40), 3);
}

TEST_CASE("Shorten keeps the words; bits beyond the length do not print") {
  VIPPrefix prefix(Ip("10.1.2.3"), 32);
  prefix.Shorten(24);
  EXPECT_EQ(prefix.length(), 24);
  EXPECT_EQ(prefix.ToString(), "10.1.0.0/255.255.0.0");
  VIPSuffix suffix(Ip("10.1.2.3"), 32);
  suffix.Shorten(48);
  EXPECT_EQ(suffix.ToString(), "0.0.2.3/0.0.255.255");
}

TEST_CASE("Keys print their masked address and length") {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {VIPPrefix(Ip("10.1.0.0"), 16).ToString(), "10.1.0.0/255.255.0.0"},
      {VIPPrefix(Ip("10.1.255.255"), 17).ToString(), "10.1.128.0/255.255.128.0"},
      {VIPPrefix(Ip("10.1.0.0"), 0).ToString(), "0.0.0.0/0.0.0.0"},
      {VIPPrefix(Ip("1.2.3.4"), 32).ToString(), "1.2.3.4/255.255.255.255"},
      {VIPPrefix(Ip("2001:db8:ffff::"), 32).ToString(), "[2001:db8::]/32"},
      {VIPPrefix(Ip("2001:db8::1"), 128).ToString(), "[2001:db8::1]/128"},
      {VIPPrefix().ToString(), "<too short to decide address family>"},
      {VIPPrefix(IPAddress(), 32).ToString(), "<unknown address family!>"},
      {VIPSuffix(Ip("0.0.1.5"), 16).ToString(), "0.0.1.5/0.0.255.255"},
      {VIPSuffix(Ip("10.1.1.5"), 16).ToString(), "0.0.1.5/0.0.255.255"},
      {VIPSuffix(Ip("0.0.0.0"), 0).ToString(), "0.0.0.0/0.0.0.0"},
      {VIPSuffix(Ip("10.1.1.5"), 32).ToString(), "10.1.1.5/255.255.255.255"},
      {VIPSuffix(Ip("::5"), 8).ToString(), "::5/pr8"},
      {VIPSuffix(Ip("2001:db8::1:5"), 16).ToString(), "::5/pr16"},
      {VIPSuffix().ToString(), "<too short to decide address family>"},
      {VIPSuffix(IPAddress(), 32).ToString(), "<unknown address family!>"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.expected);
    EXPECT_EQ(c.text, c.expected);
  }
}

}  // namespace
}  // namespace netutil_vipselector
