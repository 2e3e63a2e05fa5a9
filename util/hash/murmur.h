// The 64-bit multiplicative string hash of namespace util_hash, seeded and
// unseeded. Its values underlie the 2011 fingerprint and are stored, so
// they are fixed. Pure and callable from any thread.
#ifndef UTIL_HASH_MURMUR_H_
#define UTIL_HASH_MURMUR_H_

#include <stddef.h>

#include "base/int128.h"
#include "base/integral_types.h"

namespace util_hash {

// The n (0 to 8) bytes at p as a little-endian number; n of 9 or more is
// fatal.
uint64 LoadBytes(const char* p, int n);

// Hash of the len bytes at s under seed; s may be null when len is 0.
uint64 MurmurHash64WithSeed(const char* s, size_t len, uint64 seed);

// MurmurHash64WithSeed with the seed 0.
inline uint64 MurmurHash64(const char* s, size_t len) {
  return MurmurHash64WithSeed(s, len, 0);
}

// The 128-bit form, under a 128-bit seed.
uint128 MurmurHash128WithSeed(const char* s, size_t len, uint128 seed);

// MurmurHash64WithSeed over bytes appended in pieces whose total length is
// known at the start:
//
//   MurmurCat cat;
//   cat.Init(seed, total_len);
//   cat.Append(a, a_len);
//   cat.Append(b, total_len - a_len);
//   uint64 h = cat.GetHash();   // MurmurHash64WithSeed of a then b
//
// One thread at a time.
class MurmurCat {
 public:
  void Init(uint64 seed, size_t total_len);
  void Append(const char* s, size_t len);
  uint64 GetHash() const;

 private:
  uint64 hash_ = 0;
  uint64 pending_ = 0;     // bytes short of a whole word, little-endian
  int pending_count_ = 0;  // 0..7
};

}  // namespace util_hash

#endif  // UTIL_HASH_MURMUR_H_
