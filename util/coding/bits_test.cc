#include "util/coding/bits.h"

#include <random>
#include <vector>

#include "testing/test.h"

namespace {

// Powers of two, their neighbours and a seeded spread of other values.
std::vector<uint64> SampleValues() {
  std::vector<uint64> v = {0, 1, 2, 3, 0xFF, 0x100, 0xFFFFFFFF, ~uint64{0}};
  for (int i = 0; i < 64; ++i) {
    v.push_back(uint64{1} << i);
    v.push_back((uint64{1} << i) - 1);
    v.push_back((uint64{1} << i) + 1);
  }
  std::mt19937_64 rng(64);
  for (int i = 0; i < 500; ++i) v.push_back(rng() >> (rng() % 64));
  return v;
}

TEST_CASE("Bits logarithms: floor, ceiling and the empty value") {
  struct Case {
    uint32 n;
    int floor, ceiling;
  } cases[] = {
      {0, -1, -1}, {1, 0, 0},   {2, 1, 1},         {3, 1, 2},
      {5, 2, 3},   {8, 3, 3},   {9, 3, 4},         {0x80000000, 31, 31},
      {0x80000001, 31, 32},     {0xFFFFFFFF, 31, 32},
  };
  for (const Case& c : cases) {
    CAPTURE(c.n);
    EXPECT_EQ(Bits::Log2Floor(c.n), c.floor);
    EXPECT_EQ(Bits::Log2Floor_Portable(c.n), c.floor);
    EXPECT_EQ(Bits::Log2Ceiling(c.n), c.ceiling);
    EXPECT_EQ(Bits::Log2Floor64(c.n), c.floor);
    EXPECT_EQ(Bits::Log2Ceiling64(c.n), c.ceiling);
    EXPECT_EQ(Bits::Log2Floor128(uint128(c.n)), c.floor);
    EXPECT_EQ(Bits::Log2Ceiling128(uint128(c.n)), c.ceiling);
    if (c.n != 0) {
      EXPECT_EQ(Bits::Log2FloorNonZero(c.n), c.floor);
      EXPECT_EQ(Bits::FindMSBSetNonZero(c.n), c.floor);
    }
  }
  EXPECT_EQ(Bits::Log2Floor64(uint64{1} << 63), 63);
  EXPECT_EQ(Bits::Log2Ceiling64((uint64{1} << 63) + 1), 64);
  EXPECT_EQ(Bits::Log2Floor128(uint128(1, 0)), 64);
  EXPECT_EQ(Bits::Log2Ceiling128(uint128(1, 0)), 64);
  EXPECT_EQ(Bits::Log2Ceiling128(uint128(1, 1)), 65);
  EXPECT_EQ(Bits::Log2Floor128(uint128(kuint128max)), 127);
  EXPECT_EQ(Bits::FindLSBSetNonZero128(uint128(1, 0)), 64);
  EXPECT_EQ(Bits::FindLSBSetNonZero128(uint128(1, 8)), 3);
}

TEST_CASE("Bits leading-zero counts are 32 and 64 for 0") {
  EXPECT_EQ(Bits::CountLeadingZeros32(0), 32);
  EXPECT_EQ(Bits::CountLeadingZeros64(0), 64);
  EXPECT_EQ(Bits::CountLeadingZeros32_Portable(0), 32);
  EXPECT_EQ(Bits::CountLeadingZeros64_Portable(0), 64);
  EXPECT_EQ(Bits::CountLeadingZeros64_Portable(1), 63);
  EXPECT_EQ(Bits::CountLeadingZeros64_Portable(uint64{1} << 32), 31);
  EXPECT_EQ(Bits::CountLeadingZeros32(1), 31);
}

TEST_CASE("each portable Bits form matches its instruction form") {
  for (uint64 v : SampleValues()) {
    CAPTURE(v);
    const uint32 v32 = static_cast<uint32>(v);
    REQUIRE_EQ(Bits::CountLeadingZeros64_Portable(v),
               Bits::CountLeadingZeros64(v));
    REQUIRE_EQ(Bits::CountLeadingZeros32_Portable(v32),
               Bits::CountLeadingZeros32(v32));
    REQUIRE_EQ(Bits::Log2Floor_Portable(v32), Bits::Log2Floor(v32));
    REQUIRE_EQ(Bits::CountOnes(v32), __builtin_popcount(v32));
    if (v32 != 0) {
      REQUIRE_EQ(Bits::FindLSBSetNonZero_Portable(v32),
                 Bits::FindLSBSetNonZero(v32));
    }
    if (v != 0) {
      REQUIRE_EQ(Bits::FindLSBSetNonZero64(v), __builtin_ctzll(v));
      REQUIRE_EQ(Bits::Log2FloorNonZero64(v), 63 - __builtin_clzll(v));
      REQUIRE_EQ(Bits::FindMSBSetNonZero64(v), 63 - __builtin_clzll(v));
    }
  }
  // The portable lowest-bit search answers 31 for 0.
  EXPECT_EQ(Bits::FindLSBSetNonZero_Portable(0), 31);
}

TEST_CASE("Bits byte counts use one table lookup per byte") {
  for (int i = 0; i < 256; ++i) {
    CAPTURE(i);
    REQUIRE_EQ(Bits::num_bits[i], __builtin_popcount(i));
  }
  const unsigned char a[] = {0xFF, 0x0F, 0x00, 0x81};
  const unsigned char b[] = {0x00, 0x0F, 0xFF, 0x80};
  EXPECT_EQ(Bits::Count(a, 4), 8 + 4 + 0 + 2);
  EXPECT_EQ(Bits::Count(a, 0), 0);
  EXPECT_EQ(Bits::Difference(a, b, 4), 8 + 0 + 8 + 1);
  EXPECT_EQ(Bits::Difference(a, a, 4), 0);
}

TEST_CASE("CappedDifference stops after the byte where the sum first exceeds the cap") {
  const unsigned char a[] = {0x00, 0x00, 0x00, 0x00};
  const unsigned char b[] = {0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    int cap, result;
  } cases[] = {
      {10, 16},  // 8 after the first byte, 16 > 10 after the second
      {7, 8},    // the first byte already exceeds 7
      {8, 16},   // 8 does not exceed 8
      {31, 32},  {32, 32}, {100, 32}, {-1, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.cap);
    EXPECT_EQ(Bits::CappedDifference(a, b, 4, c.cap), c.result);
  }
}

TEST_CASE("BytesContainByteLessThan is exact for every byte bound") {
  EXPECT(Bits::BytesContainByteLessThan<unsigned long>(0x8181818181818181ul,
                                                       0x82));
  EXPECT_FALSE(Bits::BytesContainByteLessThan<unsigned long>(
      0x8181818181818181ul, 0x81));
  EXPECT_FALSE(Bits::BytesContainByteLessThan<unsigned long>(~0ul, 0xFF));
  EXPECT(Bits::BytesContainByteLessThan<unsigned long>(0xFFFFFFFFFFFFFFFEul,
                                                       0xFF));
  EXPECT_FALSE(Bits::BytesContainByteLessThan<unsigned long>(0, 0));

  std::mt19937_64 rng(8);
  std::vector<unsigned long> words = {0, ~0ul, 0x8080808080808080ul,
                                      0x7F7F7F7F7F7F7F7Ful,
                                      0x0102030405060708ul};
  for (int i = 0; i < 300; ++i) {
    unsigned long w = rng();
    // Bytes clustered around 0x80 stress the borrow between bytes.
    if (i % 3 == 0) w = (w & 0x0303030303030303ul) | 0x7E7E7E7E7E7E7E7Eul;
    words.push_back(w);
  }
  for (unsigned long w : words) {
    for (int m = 0; m < 256; ++m) {
      bool expected = false;
      for (int k = 0; k < 8; ++k) expected |= static_cast<int>((w >> (8 * k)) & 0xFF) < m;
      CAPTURE(w);
      CAPTURE(m);
      REQUIRE_EQ(Bits::BytesContainByteLessThan<unsigned long>(w, m), expected);
    }
  }
}

TEST_CASE("ReverseBits32 reverses the bit order") {
  struct Case {
    uint32 in, out;
  } cases[] = {
      {0, 0},
      {1, 0x80000000},
      {0x80000000, 1},
      {0x0000FFFF, 0xFFFF0000},
      {0x12345678, 0x1E6A2C48},
      {0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    EXPECT_EQ(Bits::ReverseBits32(c.in), c.out);
    EXPECT_EQ(Bits::ReverseBits32(c.out), c.in);
  }
}

TEST_CASE("RotateRight rotates within the width and leaves higher bits to the caller") {
  EXPECT_EQ(RotateRight<unsigned long long>(1, 64, 1), 1ull << 63);
  EXPECT_EQ(RotateRight<uint32>(0x12345678, 32, 8), 0x78123456u);
  EXPECT_EQ(RotateRight<uint64>(0x0123456789ABCDEFull, 64, 4),
            0xF0123456789ABCDEull);
  EXPECT(RotateRight<uint128>(uint128(1), 128, 1) ==
         uint128(0x8000000000000000ull, 0));
  EXPECT(RotateRight<uint128>(uint128(0xAB, 0xCD), 128, 64) ==
         uint128(0xCD, 0xAB));
  // A 16-bit rotation in a 32-bit word: bit 0 moves to bit 15, and the bits
  // shifted above bit 15 stay for the caller to mask.
  EXPECT_EQ(RotateRight<uint32>(0x0001, 16, 1), 0x8000u);
  EXPECT_EQ(RotateRight<uint32>(0x8003, 16, 1) & 0xFFFF, 0xC001u);
  EXPECT_EQ(RotateRight<uint32>(0x8003, 16, 1), 0x4001C001u);
}

TEST_CASE("find_rightmost_zero_index counts the trailing ones") {
  EXPECT_EQ(find_rightmost_zero_index(0), 0);
  EXPECT_EQ(find_rightmost_zero_index(1), 1);
  EXPECT_EQ(find_rightmost_zero_index(0x7), 3);
  EXPECT_EQ(find_rightmost_zero_index(0xF0F), 4);
  EXPECT_EQ(find_rightmost_zero_index(~uint64{0} >> 1), 63);
  EXPECT_EQ(find_rightmost_zero_index(~uint64{0}), 64);
}

}  // namespace
