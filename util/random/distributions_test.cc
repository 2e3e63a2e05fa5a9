#include "util/random/distributions.h"

#include <math.h>

#include "testing/death.h"
#include "testing/test.h"
#include "util/random/mtrandom.h"
#include "util/random/random_test_util.h"

namespace {

using util::random::internal::LogFactorial;

TEST_CASE("LogFactorial is exact below 20 and Stirling from 20") {
  EXPECT_EQ(LogFactorial(0), 0.0);
  EXPECT_EQ(LogFactorial(1), 0.0);
  uint64 f19 = 1;
  for (int i = 2; i <= 19; ++i) f19 *= i;
  EXPECT_EQ(LogFactorial(19), log(static_cast<double>(f19)));
  EXPECT_EQ(LogFactorial(20), 0.5 * log(6.283185307179586 * 20) +
                                  20 * log(20 / 2.718281828459045));
  EXPECT_LT(fabs(LogFactorial(20) - lgamma(21)), 0.005);
  EXPECT_DEATH(LogFactorial(-1), "n >= 0");
}

TEST_CASE("Poisson: products of uniforms below 50, ratio of uniforms from 50") {
  ScriptedRandom zero({});  // every uniform 0
  EXPECT_EQ(util::random::Poisson(&zero, 0), 0);
  EXPECT_EQ(zero.draws(), 2);  // one pass
  ScriptedRandom small({});
  EXPECT_EQ(util::random::Poisson(&small, 49.9), 0);
  EXPECT_EQ(small.draws(), 10);  // five passes of one uniform each
  // U = 1 - 0.5, V = 2 * 0.5 - 1: k = 50, accepted.
  ScriptedRandom large({0x80000, 0, 0x80000, 0});
  EXPECT_EQ(util::random::Poisson(&large, 50), 50);
  EXPECT_EQ(large.draws(), 4);
  EXPECT_DEATH(util::random::Poisson(&zero, -1), "lambda >= 0");

  MTRandom rng(3u);
  const double lambdas[] = {0.5, 3, 49.9, 50, 1000};
  for (double lambda : lambdas) {
    CAPTURE(lambda);
    double sum = 0, sum2 = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
      const int k = util::random::Poisson(&rng, lambda);
      sum += k;
      sum2 += static_cast<double>(k) * k;
    }
    const double mean = sum / n, var = sum2 / n - mean * mean;
    EXPECT_LT(fabs(mean - lambda), 4 * sqrt(lambda / n) + 1e-9);
    EXPECT_LT(fabs(var / lambda - 1), 0.06);
  }
}

TEST_CASE("Zipf and Yule variates") {
  ScriptedRandom zero({});
  EXPECT_EQ(util::random::Zipf(&zero), 0);
  EXPECT_EQ(zero.draws(), 2);  // one uniform, exactly 0
  EXPECT_EQ(util::random::Yule(&zero), 0);
  EXPECT_EQ(util::random::ZipfA(&zero, 3), 0);
  EXPECT_EQ(util::random::YuleA(&zero, 3), 0);
  EXPECT_DEATH(util::random::ZipfA(&zero, 1.0), "a > 1.0");
  EXPECT_DEATH(util::random::YuleA(&zero, 0.5), "a > 1.0");

  // Zipf of exponent 2: P(0) = 6/pi^2 of the mass.
  MTRandom rng(5u);
  const int n = 50000;
  int zeros = 0, yule_zeros = 0;
  for (int i = 0; i < n; ++i) {
    const int z = util::random::Zipf(&rng);
    EXPECT_GE(z, 0);
    if (z == 0) ++zeros;
    const int y = util::random::Yule(&rng);
    EXPECT_GE(y, 0);
    if (y == 0) ++yule_zeros;
  }
  EXPECT_LT(fabs(static_cast<double>(zeros) / n - 6 / (M_PI * M_PI)), 0.01);
  // Yule: P(0) = P(U + V >= 1) = 1/2.
  EXPECT_LT(fabs(static_cast<double>(yule_zeros) / n - 0.5), 0.01);
}

TEST_CASE("RandomString draws one bounded index per character") {
  ScriptedRandom rng({});
  EXPECT_EQ(util::random::RandomString(&rng, 0, "abc"), "");
  EXPECT_EQ(rng.draws(), 0);
  EXPECT_EQ(util::random::RandomString(&rng, 4, "x"), "xxxx");
  EXPECT_EQ(rng.draws(), 4);
  ScriptedRandom picks({1, 0, 2});  // power-of-two sizes mask
  EXPECT_EQ(util::random::RandomString(&picks, 3, "abcd"), "bac");
}

}  // namespace
