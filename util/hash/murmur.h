// The 64-bit multiplicative string hash of namespace util_hash, seeded and
// unseeded. Its values underlie the 2011 fingerprint and are stored, so
// they are fixed. Pure and callable from any thread.
#ifndef UTIL_HASH_MURMUR_H_
#define UTIL_HASH_MURMUR_H_

#include <stddef.h>

#include "base/integral_types.h"

namespace util_hash {

// Hash of the len bytes at s under seed; s may be null when len is 0.
uint64 MurmurHash64WithSeed(const char* s, size_t len, uint64 seed);

// MurmurHash64WithSeed with the seed 0.
inline uint64 MurmurHash64(const char* s, size_t len) {
  return MurmurHash64WithSeed(s, len, 0);
}

}  // namespace util_hash

#endif  // UTIL_HASH_MURMUR_H_
