// CairnHash64: the system's fast 64-bit hash of bytes, which keys hash
// tables and caches and backs the thorough string hash of the hash
// containers. Its values are fixed and identical in every process. Pure,
// allocation-free and callable from any thread.
#ifndef UTIL_HASH_CAIRN_HASH_H_
#define UTIL_HASH_CAIRN_HASH_H_

#include <stddef.h>

#include "base/integral_types.h"

namespace util_hash {

// Hash of the len bytes at s; s may be null when len is 0.
uint64 CairnHash64(const char* s, size_t len);

}  // namespace util_hash

#endif  // UTIL_HASH_CAIRN_HASH_H_
