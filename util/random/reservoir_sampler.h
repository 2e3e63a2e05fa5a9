// ReservoirSamplerBase: the skip computation of reservoir sampling (Vitter's
// algorithm Z, with algorithm X while few items have been seen). The owner
// keeps the reservoir itself, advances num_seen by the skip plus one, and
// sets the first W - 1. Uses its own ACMRandom only. Not thread-safe.
#ifndef UTIL_RANDOM_RESERVOIR_SAMPLER_H_
#define UTIL_RANDOM_RESERVOIR_SAMPLER_H_

#include <memory>

#include "base/integral_types.h"
#include "util/random/acmrandom.h"

class ReservoirSamplerBase {
 public:
  // Takes ownership of random.
  ReservoirSamplerBase(int32 reservoir_size, ACMRandom* random)
      : reservoir_size_(reservoir_size),
        num_seen_(0),
        w_minus_one_(0),
        random_(random) {}

  // The number of further items to skip before the next one enters the
  // reservoir; may update W - 1.
  int64 Algorithm_Z();

  // 2^x - 1 in float, linear near 0.
  static float fexp2m1(float x);

  int32 reservoir_size() const { return reservoir_size_; }
  int64 num_seen() const { return num_seen_; }
  void set_num_seen(int64 t) { num_seen_ = t; }
  double w_minus_one() const { return w_minus_one_; }
  void set_w_minus_one(double w) { w_minus_one_ = w; }

 private:
  int32 reservoir_size_;  // n
  int64 num_seen_;        // t
  double w_minus_one_;    // Vitter's W, less one
  std::unique_ptr<ACMRandom> random_;
};

#endif  // UTIL_RANDOM_RESERVOIR_SAMPLER_H_
