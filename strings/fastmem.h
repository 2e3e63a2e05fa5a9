// Byte-range primitives for hot paths (view comparisons, buffer copies):
// short lengths avoid a library call, and the equality test looks at both
// ends first, so most unequal inputs are rejected after two word compares.
//
//   if (strings::memeq(a.data(), b.data(), a.size())) ...
//
// Pure functions; any thread.
#ifndef STRINGS_FASTMEM_H_
#define STRINGS_FASTMEM_H_

#include <stddef.h>
#include <string.h>

#include "base/integral_types.h"
#include "base/macros.h"

namespace strings {

namespace fastmem_internal {
inline uint64 Load64(const char* p) {
  uint64 v;
  memcpy(&v, p, sizeof v);
  return v;
}
}  // namespace fastmem_internal

// True when the n bytes at a equal the n bytes at b.
inline bool memeq(const char* a, const char* b, size_t n) {
  using fastmem_internal::Load64;
  size_t n_rounded_down = n & ~static_cast<size_t>(7);
  if (PREDICT_FALSE(n_rounded_down == 0)) {
    return n == 0 || memcmp(a, b, n) == 0;
  }
  // The first and the last eight bytes decide most unequal inputs.
  uint64 u = Load64(a) ^ Load64(b);
  uint64 v = Load64(a + n - 8) ^ Load64(b + n - 8);
  if ((u | v) != 0) return false;
  if (n_rounded_down >= 80) return memcmp(a, b, n_rounded_down) == 0;
  // The bytes past the rounded length lie inside the last eight, already
  // compared. Step over the first eight (compared too) when that leaves a
  // multiple of sixteen.
  if ((n_rounded_down & 8) != 0) {
    a += 8;
    b += 8;
    n_rounded_down -= 8;
  }
  while (n_rounded_down != 0) {
    uint64 x = Load64(a) ^ Load64(b);
    uint64 y = Load64(a + 8) ^ Load64(b + 8);
    if ((x | y) != 0) return false;
    a += 16;
    b += 16;
    n_rounded_down -= 16;
  }
  return true;
}

}  // namespace strings

#endif  // STRINGS_FASTMEM_H_
