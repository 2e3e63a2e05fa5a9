// The fast byte-string equality behind the system's string views: short
// strings are compared without a library call, and both ends are probed
// first, so most unequal inputs are rejected after two 8-byte compares.
//
//   if (tavrel_internal::zq_streq(a, a_len, b, b_len)) ...
//
// Pure functions; any thread.
#ifndef BASE_ZQ_MEMEQ_H_
#define BASE_ZQ_MEMEQ_H_

#include <stddef.h>
#include <emmintrin.h>
#include <string.h>

#include "base/integral_types.h"
#include "base/macros.h"

namespace tavrel_internal {

// An unaligned 64-bit load.
inline uint64 load64(const char* p) {
  uint64 v;
  memcpy(&v, p, sizeof v);
  return v;
}

// All ones in each byte where the 16 bytes at a and b agree.
inline __m128i Equal16(const char* a, const char* b) {
  return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
}

// True when the n bytes at a equal the n bytes at b.
inline bool zq_memeq(const char* a, const char* b, size_t n) {
  size_t r = n & ~static_cast<size_t>(7);
  if (PREDICT_FALSE(r == 0)) return n == 0 || memcmp(a, b, n) == 0;
  // The first and the last eight bytes decide most unequal inputs.
  if (((load64(a) ^ load64(b)) | (load64(a + n - 8) ^ load64(b + n - 8))) != 0) return false;
  // The bytes past r lie inside the last eight, already compared.
  if (r >= 80) return memcmp(a, b, r) == 0;
  // Step over the first eight (compared too) when that leaves a multiple
  // of sixteen: 0 to 64 bytes, compared as pairs of 64-bit words without a
  // branch per step.
  const size_t skip = r & 8;
  a += skip;
  b += skip;
  r -= skip;
  // Each 16-byte step: both words of a against both of b, in one vector
  // compare; the steps' results are combined and tested once.
  __m128i equal = _mm_set1_epi8(-1);
  switch (r >> 4) {
    case 4:
      equal = _mm_and_si128(equal, Equal16(a + 48, b + 48));
      [[fallthrough]];
    case 3:
      equal = _mm_and_si128(equal, Equal16(a + 32, b + 32));
      [[fallthrough]];
    case 2:
      equal = _mm_and_si128(equal, Equal16(a + 16, b + 16));
      [[fallthrough]];
    case 1:
      equal = _mm_and_si128(equal, Equal16(a, b));
      break;
    default:
      break;
  }
  return _mm_movemask_epi8(equal) == 0xFFFF;
}

// Equal lengths and equal bytes; unequal lengths are decided without
// reading any byte.
inline bool zq_streq(const char* a, size_t a_length, const char* b, size_t b_length) {
  return a_length == b_length && zq_memeq(a, b, a_length);
}

}  // namespace tavrel_internal

#endif  // BASE_ZQ_MEMEQ_H_
