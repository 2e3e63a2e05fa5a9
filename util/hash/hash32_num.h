// Hash32NumWithSeed: the fixed 32-bit hash of a 32-bit number under a seed,
// behind the hashes of IP addresses, socket addresses and ranges and the
// column keys of transposed record batches. Its values are stored and
// compared across processes, so the mix never changes. Pure and callable
// from any thread.
#ifndef UTIL_HASH_HASH32_NUM_H_
#define UTIL_HASH_HASH32_NUM_H_

#include "base/integral_types.h"
#include "util/hash/mix.h"

inline uint32 Hash32NumWithSeed(uint32 num, uint32 seed) {
  uint32 a = num;
  uint32 b = 0x9e3779b9u;  // the golden ratio
  uint32 c = seed;
  hash_internal::mix(a, b, c);
  return c;
}

#endif  // UTIL_HASH_HASH32_NUM_H_
