// HashStringThoroughly: the 64-bit hash of bytes that the hash containers
// use for strings (through GoodFastHash and util_hash::StringHash). Every
// bit of the input affects every bit of the result; values are identical
// in every process. Pure and callable from any thread.
#ifndef UTIL_HASH_THOROUGHLY_H_
#define UTIL_HASH_THOROUGHLY_H_

#include <stddef.h>

#include "base/integral_types.h"
#include "util/hash/cairn_hash.h"

namespace hash_internal {

// The thorough hash of a given result width in bits.
template <int kBits>
struct Thoroughly;

template <>
struct Thoroughly<64> {
  static uint64 Hash(const char* s, size_t n) {
    return util_hash::CairnHash64(s, n);
  }
};

}  // namespace hash_internal

// Hash of the n bytes at s; s may be null when n is 0.
inline uint64 HashStringThoroughly(const char* s, size_t n) {
  return hash_internal::Thoroughly<64>::Hash(s, n);
}

#endif  // UTIL_HASH_THOROUGHLY_H_
