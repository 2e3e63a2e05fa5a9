#include "util/random/gaussian.h"

#include <math.h>
#include <string.h>

#include <memory>

#include "testing/test.h"
#include "util/random/acmrandom.h"
#include "util/random/mtrandom.h"
#include "util/random/random_test_util.h"

namespace {

TEST_CASE("the ziggurat table is the generator's output, with its set-up values") {
  auto t = std::make_unique<ZGaussian::Table>();
  ZGaussian::GenerateTable(t.get());
  EXPECT_EQ(memcmp(t.get(), &ZGaussian::zg_, sizeof(*t)), 0);
  const double r = 3.442619855899;
  EXPECT_EQ(ZGaussian::zg_.kn[1], 0);
  EXPECT_EQ(ZGaussian::zg_.fn[0], 1.0f);
  EXPECT_EQ(ZGaussian::zg_.fn[127], static_cast<float>(exp(-0.5 * r * r)));
  EXPECT_EQ(ZGaussian::zg_.wn[127], static_cast<float>(r / 2147483648.0));
  // Level 0 spans area v: its width times the density at r, plus the tail.
  const double q = 9.91256303526217e-3 / exp(-0.5 * r * r);
  EXPECT_EQ(ZGaussian::zg_.wn[0], static_cast<float>(q / 2147483648.0));
  EXPECT_EQ(ZGaussian::zg_.kn[0], static_cast<int32>(r / q * 2147483648.0));
}

TEST_CASE("the polar method keeps its second variate") {
  // RandFloat 0.75 and 0.25: x = 0.5, y = -0.5, s = 0.5.
  ScriptedRandom rng({0x600000, 0x200000});
  BaseRandomGaussian gaussian(&rng);
  const double f = sqrt(-2 * log(0.5) / 0.5);
  EXPECT_EQ(gaussian.RndGaussian(), 0.5 * f);
  EXPECT_EQ(rng.draws(), 2);
  EXPECT_EQ(gaussian.RndGaussian(), -0.5 * f);
  EXPECT_EQ(rng.draws(), 2);  // nothing drawn

  // Points outside the unit circle (and the centre) are redrawn.
  ScriptedRandom redraw({0, 0, 0x400000, 0x400000, 0x600000, 0x200000});
  BaseRandomGaussian again(&redraw);
  EXPECT_EQ(again.RndGaussian(), 0.5 * f);
  EXPECT_EQ(redraw.draws(), 6);
}

// Mean and variance of many variates.
template <typename Draw>
void CheckMoments(Draw draw) {
  const int n = 200000;
  double sum = 0, sum2 = 0, beyond3 = 0;
  for (int i = 0; i < n; ++i) {
    const double x = draw();
    sum += x;
    sum2 += x * x;
    if (fabs(x) > 3) ++beyond3;
  }
  const double mean = sum / n;
  EXPECT_LT(fabs(mean), 0.01);
  EXPECT_LT(fabs(sum2 / n - mean * mean - 1), 0.02);
  EXPECT_GT(beyond3 / n, 0.0020);  // 0.0027 for the normal
  EXPECT_LT(beyond3 / n, 0.0034);
}

TEST_CASE("every Gaussian source is standard normal") {
  ACMRandom acm(11);
  ACMRandomGaussian acm_gaussian(&acm);
  CheckMoments([&] { return acm_gaussian.RndGaussian(); });
  MTRandom mt(12u);
  BaseRandomGaussian base_gaussian(&mt);
  CheckMoments([&] { return base_gaussian.RndGaussian(); });
  MTRandom zig(13u);
  CheckMoments([&] { return ZGaussian::Normal(&zig); });
}

TEST_CASE("the ziggurat tail starts beyond r") {
  // Level 0 with a value above its threshold goes to the tail.
  ScriptedRandom rng({0x400000, 0x400000});  // RandFloat 0.5 twice
  const double x = ZGaussian::Fallback(0, 2147483647, &rng);
  EXPECT_GT(x, 3.44262);
  ScriptedRandom neg({0x400000, 0x400000});
  EXPECT_EQ(ZGaussian::Fallback(0, -2147483647, &neg), -x);
}

}  // namespace
