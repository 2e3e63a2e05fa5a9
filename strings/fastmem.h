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

#include "base/zq_memeq.h"

namespace strings {

// True when the n bytes at a equal the n bytes at b.
inline bool memeq(const char* a, const char* b, size_t n) {
  return tavrel_internal::zq_memeq(a, b, n);
}

}  // namespace strings

#endif  // STRINGS_FASTMEM_H_
