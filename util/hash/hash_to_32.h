// HashTo32: the system's fixed 32-bit hashes of bytes and of 64-bit numbers,
// used as checks in stored and sent data (saved Huffman tables, the RPC
// frame check) and to hash keys. They never return 0xFFFFFFFF, which
// callers may reserve. Pure and callable from any thread.
#ifndef UTIL_HASH_HASH_TO_32_H_
#define UTIL_HASH_HASH_TO_32_H_

#include <stddef.h>

#include "base/integral_types.h"

// Hash of the n bytes at s; s may be null when n is 0.
uint32 HashTo32(const char* s, size_t n);

// Hash of a 64-bit number: the signed and unsigned forms of the same 64
// bits hash alike. (A plain int literal is ambiguous between the two: cast
// it.)
uint32 HashTo32(int64 x);
uint32 HashTo32(uint64 x);

#endif  // UTIL_HASH_HASH_TO_32_H_
