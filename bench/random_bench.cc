// Generators beside the standard library's equivalents, the fast
// logarithms and exponentials beside libm (with their largest error over
// the measured inputs), and the cost of a global identifier.
#include <math.h>
#include <stdio.h>

#include <random>
#include <vector>

#include "bench/harness.h"
#include "util/math/fastmath.h"
#include "util/random/acmrandom.h"
#include "util/random/global_id.h"
#include "util/random/mtrandom.h"

namespace {

// Inputs spread over the functions' useful ranges, built deterministically.
std::vector<float> Inputs(float lo, float hi) {
  std::vector<float> v(4096);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(lo, hi);
  for (float& x : v) x = d(rng);
  return v;
}

template <typename F, typename G>
void CompareFunction(const char* name, const std::vector<float>& in, F ours,
                     G theirs, bool relative) {
  double worst = 0;
  for (float x : in) {
    const double a = ours(x), b = theirs(x);
    const double err = relative ? fabs(a - b) / fabs(b) : fabs(a - b);
    if (err > worst) worst = err;
  }
  printf("%s: largest %s error %.3g\n", name, relative ? "relative" : "absolute",
         worst);
  const size_t n = in.size();
  bench::Compare(
      name, 0,
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(ours(in[i & (n - 1)]));
        }
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; ++i) {
          bench::DoNotOptimize(theirs(in[i & (n - 1)]));
        }
      });
}

}  // namespace

int main() {
  ACMRandom acm(301);
  std::minstd_rand minstd(301);
  bench::Compare(
      "ACMRandom::Rand32 vs std::minstd_rand", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(acm.Rand32());
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(minstd());
      });

  MTRandom mt(5489u);
  std::mt19937 std_mt(5489u);
  bench::Compare(
      "MTRandom::Rand32 vs std::mt19937", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(mt.Rand32());
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) bench::DoNotOptimize(std_mt());
      });

  const std::vector<float> positive = Inputs(1e-3f, 1e6f);
  const std::vector<float> exponents = Inputs(-60, 60);
  CompareFunction("flog2 vs log2f", positive, [](float x) { return flog2(x); },
                  [](float x) { return log2f(x); }, false);
  CompareFunction("fexp2 vs exp2f", exponents, [](float x) { return fexp2(x); },
                  [](float x) { return exp2f(x); }, true);
  CompareFunction("vflog2d vs log2", positive,
                  [](float x) { return vflog2d(x); },
                  [](float x) { return log2(static_cast<double>(x)); }, false);

  bench::Report("util::random::NewGlobalID", 0, [](int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      bench::DoNotOptimize(util::random::NewGlobalID());
    }
  });
  return 0;
}
