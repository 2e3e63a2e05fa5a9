#include "util/random/reservoir_sampler.h"

#include <math.h>

#include "util/math/fastmath.h"

float ReservoirSamplerBase::fexp2m1(float x) {
  if (fabsf(x) < 0.0063f) return 0.6931472f * x;
  return fexp2(x) - 1;
}

int64 ReservoirSamplerBase::Algorithm_Z() {
  const double n = reservoir_size_;
  const double t = static_cast<double>(num_seen_);
  if (22 * n >= t) {
    // Algorithm X: walk the skip while the survival product exceeds V.
    const double v = random_->RndFloat();
    int64 s = 0;
    double tt = t + 1;
    double q = (tt - n) / tt;
    while (q > v) {
      ++s;
      tt += 1;
      q *= (tt - n) / tt;
    }
    return s;
  }
  const double term = t - n + 1;
  for (;;) {
    const double u = random_->RndFloat();
    const double x = t * w_minus_one_;
    const double s = floor(x);
    const double r = (t + 1) / term;
    const double lhs = fexp2m1(static_cast<float>(
        flog2(static_cast<float>(u * r * r * (term + s) / (t + x))) /
        reservoir_size_));
    const double rhs = (x * term - s * t) / ((term + s) * t);
    if (rhs >= lhs) {
      w_minus_one_ = (rhs - lhs) / (1 + lhs);
      return static_cast<int64>(s);
    }
    double y = (u * (t + 1) / term) * (t + s + 1) / (t + x);
    double denom, limit;
    if (s > n) {
      denom = t;
      limit = term + s;
    } else {
      denom = t - n + s;
      limit = t + 1;
    }
    const double numer = t + s;
    const int64 last = static_cast<int64>(floor(numer - limit));
    for (int64 i = 0; i <= last; ++i) y *= (numer - i) / (denom - i);
    w_minus_one_ = fexp2m1(
        static_cast<float>(-flog2(random_->RndFloat()) / reservoir_size_));
    if (fexp2m1(static_cast<float>(flog2(static_cast<float>(y)) /
                                   reservoir_size_)) <= x / t) {
      return static_cast<int64>(s);
    }
  }
}
