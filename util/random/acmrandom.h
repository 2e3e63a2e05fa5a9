// ACMRandom: the minimal standard generator, seed * 16807 mod (2^31 - 1).
// The system's cheap everyday generator for load balancing, back-off
// jitter, shuffling and sampling; seed it from HostnamePidTimeSeed(), or
// from DeprecatedDefaultSeed() where a fixed stream is wanted. Its raw
// 32-bit draws lie in [0, 2147483645]: the top bit is always 0. Not
// thread-safe.
#ifndef UTIL_RANDOM_ACMRANDOM_H_
#define UTIL_RANDOM_ACMRANDOM_H_

#include "base/integral_types.h"
#include "util/random/random_base.h"

class ACMRandom : public RandomBase {
 public:
  explicit ACMRandom(int32 seed) { Reset(seed); }

  ACMRandom* Clone() const override;
  uint8 Rand8() override;
  uint16 Rand16() override;
  uint32 Rand32() override;
  uint64 Rand64() override;
  // Dies unless n <= 2147483645.
  int32 UnbiasedUniform(int32 n) override;
  uint64 UnbiasedUniform64(uint64 n) override;
  // Next() mod n; n = 0 gives 0 after one step.
  int32 Uniform(int32 n) override;

  // Restarts the stream: seed & 0x7FFFFFFF, with 0 and 0x7FFFFFFF taken as 1.
  void Reset(int32 seed);
  // Advances and returns the new state, in [1, 2147483646].
  int32 Next();
  int64 Next64();
  // Next() scaled just below 2^-31: in [0, 1).
  float RndFloat();
  // The current state: ACMRandom(GetSeed()) continues this stream.
  uint32 GetSeed() const { return seed_; }

  static int32 DeterministicSeed() { return 301; }
  static int32 DeprecatedDefaultSeed() { return DeterministicSeed(); }
  // Host name, process id and cycle counter mixed into 32 bits.
  static uint32 HostnamePidTimeSeed();

 private:
  uint32 seed_;  // always in [1, 2^31 - 2]
};

#endif  // UTIL_RANDOM_ACMRANDOM_H_
