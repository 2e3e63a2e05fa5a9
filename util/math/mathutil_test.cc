#include "util/math/mathutil.h"

#include <math.h>

#include <limits>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/math/accurate_sum.h"

namespace {

TEST_CASE("quadratic roots, including the degenerate and ambiguous cases") {
  struct Case {
    long double a, b, c;
    int count;
    long double r1, r2;
  } cases[] = {
      {1, -3, 2, 2, 2, 1},
      {1, 2, 1, 1, -1, -1},
      {1, 0, 1, 0, 0, 0},
      {0, 2, -4, 2, 2, INFINITY},
      {0, 0, 5, 0, 0, 0},
      {0, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(static_cast<double>(c.a));
    CAPTURE(static_cast<double>(c.b));
    CAPTURE(static_cast<double>(c.c));
    long double r1 = 0, r2 = 0;
    REQUIRE_EQ(MathUtil::RealRootsForQuadratic(c.a, c.b, c.c, &r1, &r2), c.count);
    if (c.count > 0) EXPECT_EQ(static_cast<double>(r1), static_cast<double>(c.r1));
    if (c.count > 1) EXPECT_EQ(static_cast<double>(r2), static_cast<double>(c.r2));
  }
  EXPECT_EQ(static_cast<double>(MathUtil::QuadraticDiscriminant(1, -3, 2)), 1.0);
  long double r1, r2;
  EXPECT_DEATH(MathUtil::RealQuadraticRoots(1, 0, 1, -4, &r1, &r2), "");
}

TEST_CASE("cubic and quartic roots in their documented order") {
  long double r[4];
  EXPECT(MathUtil::RealRootsForCubic(-6, 11, -6, &r[0], &r[1], &r[2]));
  const double cubic[] = {1, 3, 2};
  for (int i = 0; i < 3; ++i) EXPECT_LT(fabsl(r[i] - cubic[i]), 1e-9L);
  EXPECT_FALSE(MathUtil::RealRootsForCubic(0, 0, -1, &r[0], &r[1], &r[2]));
  EXPECT_LT(fabsl(r[0] - 1), 1e-12L);
  EXPECT(MathUtil::RealRootsForCubic(0, 0, 0, &r[0], &r[1], &r[2]));
  EXPECT_EQ(static_cast<double>(r[0] + r[1] + r[2]), 0.0);

  // (x-1)(x-2)(x-3)(x-4) = x^4 - 10x^3 + 35x^2 - 50x + 24.
  REQUIRE_EQ(MathUtil::RealRootsForQuartic(-10, 35, -50, 24, r), 4);
  const double quartic[] = {1, 4, 2, 3};
  for (int i = 0; i < 4; ++i) {
    CAPTURE(i);
    EXPECT_LT(fabsl(r[i] - quartic[i]), 1e-6L);
  }
  EXPECT_EQ(MathUtil::RealRootsForQuartic(0, 0, 0, 1, r), 0);
  REQUIRE_EQ(MathUtil::RealRootsForQuartic(0, 0, 1, 0, r), 2);
  EXPECT_LT(fabsl(r[0] + 1), 1e-12L);
  EXPECT_EQ(static_cast<double>(r[1]), 0.0);
}

TEST_CASE("integer and series helpers") {
  int32 x, y;
  EXPECT_EQ(MathUtil::ExtendedGCD(240, 46, &x, &y), 2u);
  EXPECT_EQ(x, -9);
  EXPECT_EQ(y, 47);
  EXPECT_EQ(MathUtil::ExtendedGCD(7, 0, &x, &y), 7u);

  double error;
  EXPECT_LT(fabs(MathUtil::Harmonic(10, &error) - 2.9289682539682538), 1e-6);
  EXPECT_EQ(error, 1 / (256 * 10000.0));
  EXPECT_DEATH(MathUtil::Harmonic(0, &error), "n > 0");

  EXPECT_LT(fabs(MathUtil::Stirling(20) - lgamma(21)), 1e-9);
  EXPECT_EQ(MathUtil::LogCombinations(20, 18), MathUtil::LogCombinations(20, 2));
  EXPECT_LT(fabs(MathUtil::LogCombinations(20, 2) - log(190.0)), 1e-12);
  EXPECT_EQ(MathUtil::LogCombinations(40, 20),
            MathUtil::Stirling(40) - 2 * MathUtil::Stirling(20));
  EXPECT_DEATH(MathUtil::LogCombinations(2, 3), "n >= k");

  struct Case {
    double x;
    int64 expected;
  } rounds[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {1.4999, 1}, {-0.6, -1},
                {NAN, std::numeric_limits<int64>::min()},
                {1e30, std::numeric_limits<int64>::min()}};
  for (const Case& c : rounds) {
    CAPTURE(c.x);
    EXPECT_EQ(MathUtil::FastInt64Round(c.x), c.expected);
  }
}

TEST_CASE("tolerance comparisons and classification") {
  EXPECT_FALSE(MathUtil::WithinFractionOrMargin<float>(INFINITY, INFINITY, 0.1f, 0));
  EXPECT(MathUtil::WithinFractionOrMargin<float>(100, 109, 0.1f, 0));
  EXPECT_FALSE(MathUtil::WithinFractionOrMargin<float>(100, 112, 0.1f, 0));
  EXPECT(MathUtil::WithinFractionOrMargin<float>(INFINITY, 1, 0.1f, 0));
  EXPECT_FALSE(MathUtil::WithinFractionOrMargin<float>(INFINITY, 1, 0, 0));
  EXPECT(MathUtil::WithinMargin(1.0, 1.5, 0.5));
  EXPECT_FALSE(MathUtil::WithinMargin(1.0, 1.6, 0.5));
  EXPECT_DEATH(MathUtil::WithinMargin(1.0, 1.0, -1.0), "margin >= 0");
  EXPECT_DEATH(MathUtil::WithinFractionOrMargin<float>(1, 1, 1.0f, 0),
               "(T(0) < fraction || T(0) == fraction) && fraction < T(1) && "
               "margin >= T(0)");
  EXPECT(std::isnan(MathUtil::Max<float>(NAN, 1)));
  EXPECT(std::isnan(MathUtil::Max<float>(1, NAN)));
  EXPECT_EQ(MathUtil::sgn<long double>(-3), -1);
  EXPECT_EQ(MathUtil::sgn<long double>(0), 0);
  EXPECT_EQ(MathUtil::sgn<long double>(NAN), 1);

  EXPECT_EQ(MathLimits<double>::kEpsilon, 2.220446049250313e-16);
  EXPECT(MathLimits<float>::IsPosInf(INFINITY));
  EXPECT(MathLimits<float>::IsNegInf(-INFINITY));
  EXPECT_FALSE(MathLimits<float>::IsFinite(NAN));
  EXPECT(MathLimits<float>::IsNaN(NAN));
  EXPECT_EQ(MathLimits<int8>::kMin, -128);
  EXPECT_EQ(MathLimits<uint8>::kNegMin, 0);
}

TEST_CASE("AccurateSum keeps the small additions plain summation loses") {
  util::math::AccurateSum<double> sum;
  double plain = 1.0;
  sum.Add(1.0);
  for (int i = 0; i < 10; ++i) {
    sum.Add(1e-16);
    plain += 1e-16;
  }
  EXPECT_EQ(plain, 1.0);
  EXPECT_EQ(sum.Value(), 1.000000000000001);
}

}  // namespace
