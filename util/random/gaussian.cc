#include "util/random/gaussian.h"

#include <math.h>
#include <stdlib.h>

#include "util/random/acmrandom.h"
#include "util/random/random_base.h"
#include "util/random/secure_random.h"

RandomGaussian::~RandomGaussian() = default;

double RandomGaussian::RndGaussian() {
  if (has_saved_) {
    has_saved_ = false;
    return saved_;
  }
  double x, y, s;
  do {
    x = 2 * GetRandomDouble() - 1;
    y = 2 * GetRandomDouble() - 1;
    s = x * x + y * y;
  } while (s == 0 || s >= 1);
  const double f = sqrt(-2 * log(s) / s);
  saved_ = y * f;
  has_saved_ = true;
  return x * f;
}

double ACMRandomGaussian::GetRandomDouble() { return random_->RndFloat(); }

double SecureRandomGaussian::GetRandomDouble() { return random_->RandDouble(); }

double BaseRandomGaussian::GetRandomDouble() { return random_->RandFloat(); }

namespace {

// The level and the signed value of one 32-bit draw.
inline void Split(uint32 u, int* iz, int* hz) {
  *iz = static_cast<int>(u & 127);
  *hz = static_cast<int32>((u << 1) | (u >> 31));
}

inline bool Fast(int iz, int hz) {
  return llabs(static_cast<long long>(hz)) < ZGaussian::zg_.kn[iz];
}

}  // namespace

double ZGaussian::Normal(RandomBase* rng) {
  int iz, hz;
  Split(rng->Rand32(), &iz, &hz);
  if (Fast(iz, hz)) return hz * static_cast<double>(zg_.wn[iz]);
  return Fallback(iz, hz, rng);
}

double ZGaussian::Fallback(int iz, int hz, RandomBase* rng) {
  for (;;) {
    double x = hz * static_cast<double>(zg_.wn[iz]);
    if (iz == 0) {
      double y;
      do {
        x = -log(rng->RandFloat()) * 0.2904764;
        y = -log(rng->RandFloat());
      } while (x * x > 2 * y);
      return hz > 0 ? 3.44262 + x : -3.44262 - x;
    }
    if (exp(-0.5 * x * x) >
        zg_.fn[iz] + rng->RandFloat() * (zg_.fn[iz - 1] - zg_.fn[iz])) {
      return x;
    }
    Split(rng->Rand32(), &iz, &hz);
    if (Fast(iz, hz)) return hz * static_cast<double>(zg_.wn[iz]);
  }
}
