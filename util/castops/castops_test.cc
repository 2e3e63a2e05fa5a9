#include "util/castops/castops.h"

#include <cmath>
#include <limits>

#include "testing/test.h"

namespace {

using util::castops::SaturatingFloatToInt;
using util::castops::internal::SmallerThanOrEqualToIntMax;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_CASE("SaturatingFloatToInt to int clamps at both bounds and truncates inside") {
  struct Case {
    double x;
    int expected;
  };
  const Case cases[] = {
      {kNaN, 0},
      {2147483647.9, 2147483647},
      {2147483648.0, 2147483647},
      {-2147483648.0, std::numeric_limits<int>::min()},
      {-2147483649.0, std::numeric_limits<int>::min()},
      {kInf, 2147483647},
      {-kInf, std::numeric_limits<int>::min()},
      {-1.9, -1},
      {1.9, 1},
      {0.0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.x);
    EXPECT_EQ(SaturatingFloatToInt<double, int>(c.x), c.expected);
  }
}

TEST_CASE("SaturatingFloatToInt to long long is exact just below 2^63") {
  EXPECT_EQ(SaturatingFloatToInt<double, long long>(9223372036854775808.0),
            9223372036854775807LL);
  EXPECT_EQ(SaturatingFloatToInt<double, long long>(9223372036854774784.0),
            9223372036854774784LL);
  EXPECT_EQ(SaturatingFloatToInt<double, long long>(-kInf),
            std::numeric_limits<long long>::min());
  EXPECT_EQ(SaturatingFloatToInt<double, long long>(kNaN), 0);
}

TEST_CASE("SaturatingFloatToInt to unsigned long long sends negatives to 0") {
  struct Case {
    double x;
    unsigned long long expected;
  };
  const Case cases[] = {
      {-0.5, 0},
      {-1e300, 0},
      {-kInf, 0},
      {18446744073709551616.0, 18446744073709551615ULL},
      {kInf, 18446744073709551615ULL},
      {9223372036854775808.0, 9223372036854775808ULL},
      {kNaN, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.x);
    EXPECT_EQ(SaturatingFloatToInt<double, unsigned long long>(c.x), c.expected);
  }
}

TEST_CASE("SmallerThanOrEqualToIntMax") {
  EXPECT(SmallerThanOrEqualToIntMax<double, int>(-1e300));
  EXPECT(SmallerThanOrEqualToIntMax<double, int>(0.0));
  EXPECT(SmallerThanOrEqualToIntMax<double, int>(-kInf));
  EXPECT(SmallerThanOrEqualToIntMax<double, int>(2147483647.9));
  EXPECT_FALSE(SmallerThanOrEqualToIntMax<double, int>(2147483648.0));
  EXPECT_FALSE(SmallerThanOrEqualToIntMax<double, int>(kNaN));
  EXPECT_FALSE(SmallerThanOrEqualToIntMax<double, int>(kInf));
}

}  // namespace
