#include "strings/ordered_keys.h"

#include <random>
#include <string>
#include <vector>

#include "testing/test.h"

namespace {

TEST_CASE("the 128-bit key is the high then the low half, each big-endian") {
  EXPECT_EQ(Uint128ToKey(uint128(1, 2)),
            std::string("\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\2", 16));
  EXPECT_EQ(Uint128ToKey(uint128(0x0102030405060708ull, 0x090A0B0C0D0E0F10ull)),
            std::string("\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17\20", 16));
  EXPECT_EQ(Uint128ToKey(uint128(kuint128max)), std::string(16, '\xFF'));

  std::string key = "some longer previous content";
  KeyFromUint128(uint128(0), &key);
  EXPECT_EQ(key, std::string(16, '\0'));
}

TEST_CASE("128-bit keys compare byte by byte as the numbers do") {
  std::mt19937_64 rng(142);
  std::vector<uint128> values = {uint128(0), uint128(1), uint128(0xFF),
                                 uint128(0x100), uint128(1, 0),
                                 uint128(0x80, 0), uint128(kuint128max)};
  for (int i = 0; i < 200; ++i) {
    values.push_back(uint128(rng() >> (rng() % 64), rng() >> (rng() % 64)));
  }
  for (const uint128& a : values) {
    for (const uint128& b : values) {
      // std::string compares its bytes as unsigned chars.
      const int c = Uint128ToKey(a).compare(Uint128ToKey(b));
      REQUIRE_EQ(c < 0, a < b);
      REQUIRE_EQ(c == 0, a == b);
    }
  }
}

}  // namespace
