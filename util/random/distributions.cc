#include "util/random/distributions.h"

#include <math.h>

#include "base/logging.h"
#include "util/random/random_base.h"

namespace util {
namespace random {

namespace internal {

double LogFactorial(int n) {
  CHECK(n >= 0);
  if (n < 20) {
    uint64 product = 1;
    for (int i = 2; i <= n; ++i) product *= static_cast<uint64>(i);
    return log(static_cast<double>(product));
  }
  return 0.5 * log(6.283185307179586 * n) + n * log(n / 2.718281828459045);
}

}  // namespace internal

namespace {

// Truncation to int of a value that extreme draws can push past the int
// range or to infinity: those saturate.
int ToInt(double v) {
  if (!(v < 2147483647.0)) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

}  // namespace

int ZipfA(RandomBase* rng, double a) {
  CHECK(a > 1.0);
  const double b = pow(2.0, a - 1);
  for (;;) {
    const double u = rng->RandDouble();
    if (u == 0) return 0;
    const double x = floor(pow(u, -1 / (a - 1)));
    const double v = rng->RandDouble();
    const double t = pow(1 + 1 / x, a - 1);
    if (v * x * (t - 1) / (b - 1) <= t / b) return ToInt(x) - 1;
  }
}

int Zipf(RandomBase* rng) {
  for (;;) {
    const double u = rng->RandDouble();
    if (u == 0) return 0;
    const double x = floor(1 / u);
    const double v = rng->RandDouble();
    if (2 * x * v <= 1 + x) return ToInt(x) - 1;
  }
}

int Yule(RandomBase* rng) {
  const double u = rng->RandDouble();
  if (u == 0) return 0;
  const double v = rng->RandDouble();
  return ToInt(ceil(log(u) / log1p(-v))) - 1;
}

int YuleA(RandomBase* rng, double a) {
  CHECK(a > 1.0);
  const double u = rng->RandDouble();
  if (u == 0) return 0;
  const double v = rng->RandDouble();
  const double e = exp(log(v) / (a - 1));
  return ToInt(ceil(log(u) / log1p(-e))) - 1;
}

int Poisson(RandomBase* rng, double lambda) {
  CHECK(lambda >= 0);
  if (lambda < 50) {
    const int passes = static_cast<int>(1 + lambda / 10);
    const double a = exp(-lambda / passes);
    int count = 0;
    for (int pass = 0; pass < passes; ++pass) {
      double p = rng->RandDouble();
      while (p > a) {
        ++count;
        p *= rng->RandDouble();
      }
    }
    return count;
  }
  const double c = 1.5 - sqrt(1.103638323514327) +
                   sqrt(2 * (lambda + 0.5) / 2.718281828459045);
  const double m = ceil(lambda) - 1;
  const double log_lambda = log(lambda);
  const double g = m * log_lambda - internal::LogFactorial(static_cast<int>(m));
  for (;;) {
    const double u = 1 - rng->RandDouble();
    const double v = 2 * rng->RandDouble() - 1;
    double k = c * v / u + lambda + 0.5;
    if (k < 0) continue;
    k = floor(k);
    if (k > 2147483647.0) continue;
    if (k * log_lambda >
        2 * log(u) + g + internal::LogFactorial(static_cast<int>(k))) {
      return static_cast<int>(k);
    }
  }
}

std::string RandomString(RandomBase* rng, int len, StringPiece alphabet) {
  std::string result;
  result.reserve(len);
  for (int i = 0; i < len; ++i) {
    result.push_back(
        alphabet[rng->UnbiasedUniform(static_cast<int32>(alphabet.size()))]);
  }
  return result;
}

}  // namespace random
}  // namespace util
