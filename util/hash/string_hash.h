// The 32-bit seeded string hash. Its values reach hash tables, stored data
// and wire formats, so every constant and step is fixed: the same bytes and
// seed give the same value in every process and on every machine. Pure and
// callable from any thread.
#ifndef UTIL_HASH_STRING_HASH_H_
#define UTIL_HASH_STRING_HASH_H_

#include <stddef.h>

#include "base/integral_types.h"

// Hash of the len bytes at s under seed; s may be null when len is 0.
uint32 Hash32StringWithSeed(const char* s, size_t len, uint32 seed);

#endif  // UTIL_HASH_STRING_HASH_H_
