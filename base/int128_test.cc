#include "base/int128.h"

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("uint128 arithmetic wraps modulo 2^128 across the word boundary") {
  const uint128 max(kuint128max);
  EXPECT(max + uint128(1) == uint128());
  EXPECT(uint128() - uint128(1) == max);
  EXPECT(uint128(-1) == max);
  EXPECT(uint128(~uint64{0}) + uint128(1) == uint128(1, 0));
  EXPECT(uint128(1, 0) - uint128(1) == uint128(~uint64{0}));
  EXPECT(uint128(uint64{1} << 63) * uint128(4) == uint128(2, 0));
  EXPECT(max * max == uint128(1));
  uint128 x(uint64{5});
  ++x;
  x *= uint128(7);
  EXPECT(x == uint128(42));
  EXPECT_EQ(Uint128High64(uint128(3, 4)), 3u);
  EXPECT_EQ(Uint128Low64(uint128(3, 4)), 4u);
}

TEST_CASE("uint128 division truncates and keeps the remainder") {
  const uint128 n(0x123456789ABCDEFull, 0xFEDCBA9876543210ull);
  const uint128 d(uint64{4000000000u});
  const uint128 q = n / d;
  const uint128 r = n % d;
  EXPECT(q * d + r == n);
  EXPECT(r < d);
  EXPECT(uint128(7) / uint128(8) == uint128());
  EXPECT(uint128(8) / uint128(8) == uint128(1));
}

TEST_CASE("uint128 compares high word first and shifts across words") {
  EXPECT(uint128(1, 0) > uint128(~uint64{0}));
  EXPECT(uint128(1, 2) < uint128(1, 3));
  EXPECT((uint128(1) << 64) == uint128(1, 0));
  EXPECT((uint128(1) << 127 >> 127) == uint128(1));
  EXPECT((uint128(3, 0) >> 1) == uint128(1, uint64{1} << 63));
  EXPECT((uint128(1) << 128) == uint128());
  EXPECT((~uint128() & uint128(5, 6)) == uint128(5, 6));
  EXPECT((uint128(5, 0) | uint128(6)) == uint128(5, 6));
  EXPECT((uint128(5, 6) ^ uint128(5, 6)) == uint128());
}

TEST_CASE("uint128 division by zero is fatal and names the dividend") {
  EXPECT_DEATH(uint128(2, 3) / uint128(),
               "Division or mod by zero: dividend.hi=2, lo=3");
}

}  // namespace
