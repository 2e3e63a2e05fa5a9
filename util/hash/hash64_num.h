// Hash64NumWithSeed: the fixed 64-bit hash of a 64-bit number under a seed,
// on which the number forms of HashTo32 and Fingerprint are built. Pure and
// callable from any thread.
#ifndef UTIL_HASH_HASH64_NUM_H_
#define UTIL_HASH_HASH64_NUM_H_

#include "base/integral_types.h"
#include "util/hash/mix.h"

inline uint64 Hash64NumWithSeed(uint64 num, uint64 seed) {
  uint64 a = num;
  uint64 b = 0xE08C1D668B756F82ull;
  uint64 c = seed;
  hash_internal::mix(a, b, c);
  return c;
}

#endif  // UTIL_HASH_HASH64_NUM_H_
