// HashTo32: the system's fixed 32-bit hash of bytes, used as a checksum in
// stored and sent data (saved Huffman tables, the RPC frame check) and to
// hash string keys. It never returns 0xFFFFFFFF, which callers may reserve.
// Pure and callable from any thread.
#ifndef UTIL_HASH_HASH_TO_32_H_
#define UTIL_HASH_HASH_TO_32_H_

#include <stddef.h>

#include "base/integral_types.h"

// Hash of the n bytes at s; s may be null when n is 0.
uint32 HashTo32(const char* s, size_t n);

#endif  // UTIL_HASH_HASH_TO_32_H_
