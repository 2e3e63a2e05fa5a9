#include "util/math/rounding.h"

#include <limits>

#include "testing/test.h"

namespace util {
namespace math {
namespace {

constexpr uint64 kMax64 = std::numeric_limits<uint64>::max();
constexpr int64 kMaxI64 = std::numeric_limits<int64>::max();
constexpr int64 kMinI64 = std::numeric_limits<int64>::min();

TEST_CASE("rounding to significant bits, half up, saturating") {
  struct Case {
    uint64 value;
    int n;
    uint64 expected;
  } cases[] = {{7, 2, 8},  {5, 2, 6}, {4, 2, 4}, {3, 1, 4}, {123, 0, 0},
               {0, 5, 0},  {kMax64, 2, 0xC000000000000000ull}, {kMax64, 64, kMax64}};
  for (const Case& c : cases) {
    CAPTURE(c.value);
    CAPTURE(c.n);
    EXPECT_EQ(RoundToNSignificantBitsUint64(c.value, c.n), c.expected);
  }
  EXPECT_EQ(RoundToNSignificantBitsInt64(-7, 2), -8);
  EXPECT_EQ(RoundToNSignificantBitsInt64(kMaxI64, 1), int64{1} << 62);
  EXPECT_EQ(RoundToNSignificantBitsInt64(kMinI64, 1), kMinI64);
  EXPECT_EQ(RoundToNSignificantBitsUint32(7, 2), 8u);
  EXPECT_EQ(RoundToNSignificantBitsUint32(0xFFFFFFFF, 1), 0x80000000u);
  EXPECT_EQ(RoundToNSignificantBitsInt32(-7, 2), -8);
  EXPECT_EQ(RoundToNSignificantBitsInt32(0x7FFFFFFF, 1), 1 << 30);
  EXPECT_EQ(RoundToNSignificantBitsInt32(std::numeric_limits<int32>::min(), 3),
            std::numeric_limits<int32>::min());
}

TEST_CASE("rounding to significant digits, half up, saturating") {
  struct Case {
    uint64 value;
    int n;
    uint64 expected;
  } cases[] = {{123456, 2, 120000}, {125000, 2, 130000}, {99, 1, 100},
               {kMax64, 1, 10000000000000000000ull}, {kMax64, 20, kMax64},
               {0, 3, 0}, {5, 0, 0}, {42, 3, 42}};
  for (const Case& c : cases) {
    CAPTURE(c.value);
    CAPTURE(c.n);
    EXPECT_EQ(RoundToNSignificantDigitsUint64(c.value, c.n), c.expected);
  }
  EXPECT_EQ(RoundToNSignificantDigitsInt64(-125000, 2), -130000);
  EXPECT_EQ(RoundToNSignificantDigitsInt64(kMaxI64, 1), 9000000000000000000);
  EXPECT_EQ(RoundToNSignificantDigitsInt64(kMinI64, 1), -9000000000000000000);
  EXPECT_EQ(RoundToNSignificantDigitsInt64(kMaxI64, 19), kMaxI64);
}

TEST_CASE("Log10Floor") {
  struct Case {
    uint64 value;
    int expected;
  } cases[] = {{0, -1}, {1, 0}, {9, 0}, {10, 1}, {99, 1}, {100, 2},
               {9999999999999999999ull, 18}, {10000000000000000000ull, 19},
               {kMax64, 19}};
  for (const Case& c : cases) {
    CAPTURE(c.value);
    EXPECT_EQ(Log10Floor(c.value), c.expected);
  }
  uint64 power = 1;
  for (int k = 0; k < 20; ++k, power *= 10) {
    CAPTURE(k);
    EXPECT_EQ(Log10Floor(power), k);
    if (power > 1) EXPECT_EQ(Log10Floor(power - 1), k - 1);
    if (k == 19) break;
  }
}

}  // namespace
}  // namespace math
}  // namespace util
