#include "util/random/reservoir_sampler.h"

#include <math.h>

#include <vector>

#include "testing/test.h"
#include "util/math/fastmath.h"

namespace {

TEST_CASE("fexp2m1 is linear near 0 and the fast 2^x - 1 beyond") {
  EXPECT_EQ(ReservoirSamplerBase::fexp2m1(0), 0.0f);
  EXPECT_EQ(ReservoirSamplerBase::fexp2m1(0.006f), 0.6931472f * 0.006f);
  EXPECT_EQ(ReservoirSamplerBase::fexp2m1(-0.006f), 0.6931472f * -0.006f);
  EXPECT_EQ(ReservoirSamplerBase::fexp2m1(1.0f), 1.0f);
  EXPECT_EQ(ReservoirSamplerBase::fexp2m1(-1.0f), fexp2(-1.0f) - 1);
}

// Samples n of N items with the skips; returns how often each tenth of the
// stream was kept.
std::vector<int> KeptPerTenth(int n, int N, int trials) {
  std::vector<int> kept(10, 0);
  ACMRandom seeds(2024);
  for (int trial = 0; trial < trials; ++trial) {
    ReservoirSamplerBase sampler(n, new ACMRandom(seeds.Next()));
    ACMRandom slots(seeds.Next());
    std::vector<int> reservoir;
    for (int i = 0; i < n; ++i) reservoir.push_back(i);
    sampler.set_num_seen(n);
    sampler.set_w_minus_one(exp(-log(slots.RndFloat()) / n) - 1);
    for (;;) {
      const int64 skip = sampler.Algorithm_Z();
      EXPECT_GE(skip, 0);
      const int64 next = sampler.num_seen() + skip;
      if (next >= N) break;
      reservoir[slots.UnbiasedUniform(n)] = static_cast<int>(next);
      sampler.set_num_seen(next + 1);
    }
    for (int item : reservoir) ++kept[item * 10 / N];
  }
  return kept;
}

TEST_CASE("the skips keep every part of the stream alike") {
  // 10 of 20000 items: algorithm X up to 220 items seen, Z after.
  const int trials = 3000;
  const std::vector<int> kept = KeptPerTenth(10, 20000, trials);
  const double expected = trials * 10 / 10.0;
  for (int tenth = 0; tenth < 10; ++tenth) {
    CAPTURE(tenth);
    EXPECT_GT(kept[tenth], 0.9 * expected);
    EXPECT_LT(kept[tenth], 1.1 * expected);
  }
}

}  // namespace
