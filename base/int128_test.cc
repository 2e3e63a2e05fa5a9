#include "base/int128.h"

#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/logging.h"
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


using u128 = unsigned __int128;

u128 Native(const uint128& v) {
  return (static_cast<u128>(Uint128High64(v)) << 64) | Uint128Low64(v);
}

std::string Hex(const uint128& v) {
  std::ostringstream os;
  os << std::hex << v;
  return os.str();
}

// Values that exercise carries, borrows and the word boundary, plus a
// seeded spread of random ones with every high/low-zero combination.
std::vector<uint128> SampleValues() {
  std::vector<uint128> v = {
      uint128(0),
      uint128(1),
      uint128(2),
      uint128(10),
      uint128(0xFFFFFFFFu),
      uint128(uint64{0xFFFFFFFFFFFFFFFF}),
      uint128(1, 0),
      uint128(1, 1),
      uint128(0x8000000000000000ull, 0),
      uint128(0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull),
      uint128(kuint128max),
      uint128(0x123456789ABCDEF0ull, 0x0FEDCBA987654321ull),
  };
  std::mt19937_64 rng(128);
  for (int i = 0; i < 200; ++i) {
    uint64 hi = rng(), lo = rng();
    switch (i % 4) {
      case 0: hi = 0; break;
      case 1: lo = 0; break;
      case 2: hi >>= rng() % 64; break;
      default: break;
    }
    v.push_back(uint128(hi, lo));
  }
  return v;
}

TEST_CASE("uint128 constructors: ints sign-extend, unsigned values leave the high word 0") {
  struct Case {
    const char* name;
    uint128 value;
    uint64 hi, lo;
  } cases[] = {
      {"default", uint128(), 0, 0},
      {"int -1 sign-extends", uint128(-1), ~uint64{0}, ~uint64{0}},
      {"int -2 sign-extends", uint128(-2), ~uint64{0}, ~uint64{0} - 1},
      {"int 5", uint128(5), 0, 5},
      {"uint32 max", uint128(0xFFFFFFFFu), 0, 0xFFFFFFFF},
      {"uint64 max", uint128(uint64{0xFFFFFFFFFFFFFFFF}), 0, ~uint64{0}},
      {"high, low", uint128(7, 9), 7, 9},
      {"pod max", uint128(kuint128max), ~uint64{0}, ~uint64{0}},
      {"pod order is high first", uint128(uint128_pod{3, 4}), 3, 4},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    EXPECT_EQ(Uint128High64(c.value), c.hi);
    EXPECT_EQ(Uint128Low64(c.value), c.lo);
  }
  uint128 v;
  v.Initialize(11, 12);
  EXPECT(v == uint128(11, 12));
}

TEST_CASE("uint128 arithmetic and bitwise operators agree with native 128-bit math") {
  const std::vector<uint128> values = SampleValues();
  for (const uint128& a : values) {
    for (const uint128& b : values) {
      const u128 na = Native(a), nb = Native(b);
      CAPTURE(Hex(a));
      CAPTURE(Hex(b));
      REQUIRE(Native(a + b) == na + nb);
      REQUIRE(Native(a - b) == na - nb);
      REQUIRE(Native(a * b) == na * nb);
      REQUIRE(Native(a & b) == (na & nb));
      REQUIRE(Native(a | b) == (na | nb));
      REQUIRE(Native(a ^ b) == (na ^ nb));
      REQUIRE((a == b) == (na == nb));
      REQUIRE((a != b) == (na != nb));
      REQUIRE((a < b) == (na < nb));
      REQUIRE((a > b) == (na > nb));
      REQUIRE((a >= b) == (na >= nb));
      REQUIRE((a <= b) == (na <= nb));
      if (nb != 0) {
        uint128 q, r;
        uint128::DivModImpl(a, b, &q, &r);
        REQUIRE(Native(q) == na / nb);
        REQUIRE(Native(r) == na % nb);
        REQUIRE(Native(a / b) == na / nb);
        REQUIRE(Native(a % b) == na % nb);
        uint128 m = a;
        m %= b;
        REQUIRE(Native(m) == na % nb);
      }
    }
    REQUIRE(Native(~a) == ~Native(a));
    REQUIRE(Native(-a) == -Native(a));
  }
}

TEST_CASE("uint128 compound operators update in place") {
  uint128 v(1, 5);
  v += uint128(0, ~uint64{0});
  EXPECT(v == uint128(2, 4));
  v -= uint128(0, 5);
  EXPECT(v == uint128(1, ~uint64{0}));
  v *= 2;
  EXPECT(v == uint128(3, ~uint64{0} - 1));
  v /= 2;
  EXPECT(v == uint128(1, ~uint64{0}));
  v %= uint128(1, 0);
  EXPECT(v == uint128(~uint64{0}));
  v &= uint128(0xF0);
  EXPECT(v == uint128(0xF0));
  v |= uint128(1, 0);
  EXPECT(v == uint128(1, 0xF0));
  v ^= uint128(1, 0x10);
  EXPECT(v == uint128(0xE0));
  v <<= 64;
  EXPECT(v == uint128(0xE0, 0));
  v >>= 68;
  EXPECT(v == uint128(0xE));
}

TEST_CASE("uint128 edge cases: increment, 2^64 squared, division by ten") {
  uint128 v(uint64{0xFFFFFFFFFFFFFFFF});
  ++v;
  EXPECT(v == uint128(1, 0));

  EXPECT(uint128(1, 0) * uint128(1, 0) == uint128(0));
  EXPECT(uint128(kuint128max) + 1 == uint128(0));
  EXPECT(uint128(0) - 1 == uint128(kuint128max));

  uint128 q, r;
  uint128::DivModImpl(uint128(kuint128max), 10, &q, &r);
  EXPECT(r == uint128(5));
  EXPECT(q == (uint128(kuint128max) - 5) / 10);
  EXPECT(Native(q) == (~u128{0} - 5) / 10);

  // Equal operands and a larger divisor take their own branches.
  uint128::DivModImpl(uint128(3, 4), uint128(3, 4), &q, &r);
  EXPECT(q == uint128(1));
  EXPECT(r == uint128(0));
  uint128::DivModImpl(uint128(3, 4), uint128(3, 5), &q, &r);
  EXPECT(q == uint128(0));
  EXPECT(r == uint128(3, 4));
}

TEST_CASE("uint128 shifts by 64 move whole words and by 128 or more give 0") {
  const uint128 v(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);
  struct Case {
    int amount;
    uint128 left, right;
  } cases[] = {
      {0, v, v},
      {4, uint128(0x123456789ABCDEFFull, 0xEDCBA98765432100ull),
       uint128(0x00123456789ABCDEull, 0xFFEDCBA987654321ull)},
      {63, uint128(0xFF6E5D4C3B2A1908ull, 0),
       uint128(0, 0x02468ACF13579BDFull)},
      {64, uint128(0xFEDCBA9876543210ull, 0), uint128(uint64{0x0123456789ABCDEF})},
      {68, uint128(0xEDCBA98765432100ull, 0), uint128(uint64{0x00123456789ABCDE})},
      {127, uint128(0, 0), uint128(0)},
      {128, uint128(0), uint128(0)},
      {200, uint128(0), uint128(0)},
  };
  for (const Case& c : cases) {
    CAPTURE(c.amount);
    EXPECT_EQ(Hex(v << c.amount), Hex(c.left));
    EXPECT_EQ(Hex(v >> c.amount), Hex(c.right));
    if (c.amount < 128) {
      EXPECT((Native(v << c.amount) == Native(v) << c.amount));
      EXPECT((Native(v >> c.amount) == Native(v) >> c.amount));
    }
  }
  EXPECT(((uint128(1) << 127) == uint128(0x8000000000000000ull, 0)));
  EXPECT(((uint128(0x8000000000000000ull, 0) >> 127) == uint128(1)));
}

TEST_CASE("uint128 comparisons use the high word first") {
  // High words differ: the low words do not matter.
  EXPECT(uint128(2, 0) >= uint128(1, ~uint64{0}));
  EXPECT(uint128(2, 0) > uint128(1, ~uint64{0}));
  EXPECT_FALSE(uint128(1, ~uint64{0}) >= uint128(2, 0));
  // Equal high words: the low words decide.
  EXPECT(uint128(1, 5) >= uint128(1, 5));
  EXPECT(uint128(1, 4) < uint128(1, 5));
  EXPECT_FALSE(uint128(1, 4) >= uint128(1, 5));
  // Addition carries from the low word into the high word.
  EXPECT(uint128(0, ~uint64{0}) + uint128(0, 1) == uint128(1, 0));
}

TEST_CASE("Fls64 and Fls128 find the highest set bit") {
  struct Case {
    uint64 n;
    int fls;
  } cases[] = {
      {1, 0}, {2, 1}, {3, 1}, {0xF, 3}, {0x10, 4}, {0xFF, 7}, {0x100, 8},
      {0xFFFF, 15}, {0x10000, 16}, {0xFFFFFFFF, 31}, {0x100000000ull, 32},
      {0x8000000000000000ull, 63}, {~uint64{0}, 63},
  };
  for (const Case& c : cases) {
    CAPTURE(c.n);
    EXPECT_EQ(Fls64(c.n), c.fls);
    EXPECT_EQ(Fls128(uint128(c.n)), c.fls);
    EXPECT_EQ(Fls128(uint128(c.n, 0)), c.fls + 64);
    EXPECT_EQ(Fls128(uint128(c.n, ~uint64{0})), c.fls + 64);
  }
  for (int i = 0; i < 64; ++i) {
    CAPTURE(i);
    EXPECT_EQ(Fls64(uint64{1} << i), i);
    EXPECT_EQ(Fls64((uint64{1} << i) | 1), i);
  }
}

TEST_CASE("Fls64 and Fls128 of zero stop the process") {
  EXPECT_DEATH(Fls64(0), "Check failed: 0 != n");
  EXPECT_DEATH(Fls128(uint128(0)), "Check failed: 0 != n");
}

TEST_CASE("uint128 remainder by zero is fatal too") {
  EXPECT_DEATH(
      {
        uint128 v(kuint128max);
        v %= 0;
      },
      "Division or mod by zero: dividend.hi=18446744073709551615, "
      "lo=18446744073709551615");
}

std::string Print(const uint128& v, std::ios_base::fmtflags flags,
                  int width = 0, char fill = ' ') {
  std::ostringstream os;
  os.flags(flags);
  os.width(width);
  os.fill(fill);
  os << v;
  return os.str();
}

TEST_CASE("uint128 prints in the stream's base with the prefix once") {
  const uint128 two64(1, 0);
  const std::ios_base::fmtflags dec = std::ios::dec, hex = std::ios::hex,
                                oct = std::ios::oct;
  struct Case {
    const char* name;
    uint128 value;
    std::ios_base::fmtflags flags;
    const char* text;
  } cases[] = {
      {"zero", uint128(0), dec, "0"},
      {"zero, hex with showbase", uint128(0), hex | std::ios::showbase, "0"},
      {"2^64", two64, dec, "18446744073709551616"},
      {"10^19", uint128(uint64{10000000000000000000ull}), dec,
       "10000000000000000000"},
      {"10^19 + 1", uint128(uint64{10000000000000000001ull}), dec,
       "10000000000000000001"},
      {"max, decimal", uint128(kuint128max), dec,
       "340282366920938463463374607431768211455"},
      {"max, hex, showbase, uppercase", uint128(kuint128max),
       hex | std::ios::showbase | std::ios::uppercase,
       "0XFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      {"2^64, octal", two64, oct, "2000000000000000000000"},
      {"2^64, octal, showbase", two64, oct | std::ios::showbase,
       "02000000000000000000000"},
      {"hex chunks are zero-padded", uint128(1, 2), hex,
       "10000000000000002"},
      {"no base bits prints decimal", uint128(1, 0), std::ios::fmtflags(),
       "18446744073709551616"},
      {"several base bits print decimal", uint128(255), hex | oct, "255"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    EXPECT_EQ(Print(c.value, c.flags), c.text);
  }
}

TEST_CASE("uint128 output pads the whole number once to the stream's width") {
  const uint128 v(1, 0);  // 20 digits
  EXPECT_EQ(Print(v, std::ios::dec | std::ios::left, 40, '*'),
            "18446744073709551616********************");
  EXPECT_EQ(Print(v, std::ios::dec | std::ios::right, 40, '*'),
            "********************18446744073709551616");
  EXPECT_EQ(Print(v, std::ios::dec | std::ios::internal, 40, '*'),
            "********************18446744073709551616");
  EXPECT_EQ(Print(v, std::ios::dec, 5, '*'), "18446744073709551616");

  std::ostringstream os;
  os << std::setw(25) << std::setfill('.') << uint128(42);
  EXPECT_EQ(os.str(), ".......................42");
  EXPECT_EQ(os.width(), 0);
  os << uint128(7);
  EXPECT_EQ(os.str(), ".......................427");
}

TEST_CASE("a failed comparison check prints uint128 operands in decimal") {
  EXPECT_DEATH(CHECK_EQ(uint128(1, 0), uint128(5)),
               "Check failed: uint128(1, 0) == uint128(5) "
               "(18446744073709551616 vs. 5)");
}

}  // namespace
