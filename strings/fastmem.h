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
#include <stdint.h>
#include <string.h>

#include "base/zq_memeq.h"

namespace strings {

// True when the n bytes at a equal the n bytes at b.
inline bool memeq(const char* a, const char* b, size_t n) {
  return tavrel_internal::zq_memeq(a, b, n);
}

// Copies n bytes and returns dst. Lengths 1 to 16 move as two possibly
// overlapping fixed-width words; others go to the library call.
inline char* memcpy_inlined(char* dst, const char* src, size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t head, tail;
    memcpy(&head, src, 8);
    memcpy(&tail, src + n - 8, 8);
    memcpy(dst, &head, 8);
    memcpy(dst + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    memcpy(&head, src, 4);
    memcpy(&tail, src + n - 4, 4);
    memcpy(dst, &head, 4);
    memcpy(dst + n - 4, &tail, 4);
  } else if (n >= 2 && n < 4) {
    uint16_t head, tail;
    memcpy(&head, src, 2);
    memcpy(&tail, src + n - 2, 2);
    memcpy(dst, &head, 2);
    memcpy(dst + n - 2, &tail, 2);
  } else if (n == 1) {
    *dst = *src;
  } else if (n != 0) {
    memcpy(dst, src, n);
  }
  return dst;
}

}  // namespace strings

#endif  // STRINGS_FASTMEM_H_
