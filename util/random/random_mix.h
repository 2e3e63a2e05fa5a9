// The 96-bit mixing step that the weak seeds and the hash-addressed
// generator share: three 32-bit words stirred so that every input bit
// reaches c. Pure; callable from any thread.
#ifndef UTIL_RANDOM_RANDOM_MIX_H_
#define UTIL_RANDOM_RANDOM_MIX_H_

#include <stddef.h>

#include "base/integral_types.h"

namespace random_internal {

inline void mix(uint32& a, uint32& b, uint32& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

// Zeroes n bytes through a volatile pointer, so that the stores survive
// even when the memory is freed right after; returns p.
void* memory_wipe(void* p, size_t n);

}  // namespace random_internal

#endif  // UTIL_RANDOM_RANDOM_MIX_H_
