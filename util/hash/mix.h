// The three-word 64-bit mixing step of the number hashes. Every bit of the
// three words affects c; the shifts and their order are fixed, because the
// hashes built on it are stored and sent.
#ifndef UTIL_HASH_MIX_H_
#define UTIL_HASH_MIX_H_

#include "base/integral_types.h"

namespace hash_internal {

inline void mix(uint64& a, uint64& b, uint64& c) {
  a -= b; a -= c; a ^= (c >> 43);
  b -= c; b -= a; b ^= (a << 9);
  c -= a; c -= b; c ^= (b >> 8);
  a -= b; a -= c; a ^= (c >> 38);
  b -= c; b -= a; b ^= (a << 23);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 35);
  b -= c; b -= a; b ^= (a << 49);
  c -= a; c -= b; c ^= (b >> 11);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 18);
  c -= a; c -= b; c ^= (b >> 22);
}

}  // namespace hash_internal

#endif  // UTIL_HASH_MIX_H_
