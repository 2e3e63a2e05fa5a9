// CairnHash64: the system's fast 64-bit hash of bytes, which keys hash
// tables and caches and backs the thorough string hash of the hash
// containers. Its values are fixed and identical in every process. Pure,
// allocation-free and callable from any thread.
#ifndef UTIL_HASH_CAIRN_HASH_H_
#define UTIL_HASH_CAIRN_HASH_H_

#include <stddef.h>

#include "base/int128.h"
#include "base/integral_types.h"

namespace util_hash {

// Hash of the len bytes at s; s may be null when len is 0.
uint64 CairnHash64(const char* s, size_t len);

// CairnHash64 folded with two seeds, and with one (the first seed fixed).
uint64 CairnHash64WithSeeds(const char* s, size_t len, uint64 seed0, uint64 seed1);
uint64 CairnHash64WithSeed(const char* s, size_t len, uint64 seed);

// The low 32 bits of CairnHash64 and of CairnHash64WithSeed.
inline uint32 CairnHash32(const char* s, size_t len) {
  return static_cast<uint32>(CairnHash64(s, len));
}
inline uint32 CairnHash32WithSeed(const char* s, size_t len, uint32 seed) {
  return static_cast<uint32>(CairnHash64WithSeed(s, len, seed));
}

// 128-bit hashes of the len bytes at s, seeded and unseeded.
uint128 CairnHash128WithSeed(const char* s, size_t len, uint128 seed);
uint128 CairnHash128(const char* s, size_t len);

}  // namespace util_hash

#endif  // UTIL_HASH_CAIRN_HASH_H_
