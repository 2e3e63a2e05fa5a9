// RandomBase: the one interface through which the system draws random
// numbers. A generator supplies raw 8-, 16-, 32- and 64-bit draws; the
// bounded integers, floats, doubles, byte strings and jittered values are
// derived from them here in one fixed way, so every generator yields them
// identically from its raw words.
//
//   ACMRandom rng(ACMRandom::HostnamePidTimeSeed());
//   int32 slot = rng.UnbiasedUniform(num_slots);
//
// There is no process-wide generator: each user owns the one it needs.
// Generators are not thread-safe unless their class says so. A generator
// can be handed to standard shuffling algorithms (min, max, operator()).
#ifndef UTIL_RANDOM_RANDOM_BASE_H_
#define UTIL_RANDOM_RANDOM_BASE_H_

#include <string>

#include "base/integral_types.h"

class RandomBase {
 public:
  typedef uint32 result_type;

  RandomBase() = default;
  RandomBase(const RandomBase&) = delete;
  RandomBase& operator=(const RandomBase&) = delete;
  virtual ~RandomBase();

  // A new generator owned by the caller that continues this stream; null
  // when the generator's state cannot be copied.
  virtual RandomBase* Clone() const = 0;

  virtual uint8 Rand8() = 0;
  virtual uint16 Rand16() = 0;
  virtual uint32 Rand32() = 0;
  virtual uint64 Rand64() = 0;

  // desired_len bytes, one Rand8() each in order; desired_len >= 0.
  virtual std::string RandString(int desired_len);
  // Exactly uniform in [0, n) by rejection; n >= 0. n = 0 gives 0 after
  // one draw.
  virtual int32 UnbiasedUniform(int32 n);
  virtual uint64 UnbiasedUniform64(uint64 n);
  // A multiple of 2^-23 in [0, 1), from one Rand32().
  virtual float RandFloat();
  // A multiple of 2^-52 in [0, 1), from two Rand32(): the first gives the
  // high 20 mantissa bits.
  virtual double RandDouble();
  // Rand32() mod n, with its small bias; n >= 0. n = 0 gives 0 after one
  // draw.
  virtual int32 Uniform(int32 n);

  // A value in [value - r, value + r - 1], r = value * fraction truncated.
  int PlusOrMinus(int value, float fraction);
  float PlusOrMinusFloat(float value, float fraction);
  // An exponential variate of mean 1.
  double RandExponential();

  static constexpr uint32 min() { return 0; }
  static constexpr uint32 max() { return 4294967295u; }
  uint32 operator()() { return Rand32(); }

  // Weak seed material: a sequence number, the cycle counter, the time of
  // day and the host name, each written only when it fits whole. Returns
  // the bytes written, at most len.
  static int WeakSeed(uint8* buf, int len);
  static std::string WeakSeed(int len);
  // The material folded into 32 bits.
  static uint32 WeakSeed32();
};

#endif  // UTIL_RANDOM_RANDOM_BASE_H_
