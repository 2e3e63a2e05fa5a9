// Fingerprint: the system's 64-bit fingerprints of bytes and of 64-bit
// numbers, which identify keys across processes and are stored. A
// fingerprint of bytes is never 0 or 1. For new uses prefer
// Fingerprint2011 (util/hash/fingerprint2011.h), which is faster on long
// inputs; the two give different values. Pure and callable from any thread.
#ifndef UTIL_HASH_FINGERPRINT_H_
#define UTIL_HASH_FINGERPRINT_H_

#include <stddef.h>

#include <string>

#include "base/integral_types.h"
#include "util/hash/hash64_num.h"
#include "util/hash/string_hash.h"

// Fingerprint of the n bytes at s; s may be null when n is 0.
inline uint64 Fingerprint(const char* s, size_t n) {
  return FingerprintInterleavedImplementation(s, n);
}

inline uint64 Fingerprint(const std::string& s) {
  return FingerprintInterleavedImplementation(s.data(), s.size());
}

// Fingerprint of a number; its high half is HashTo32(x) before that remaps
// 0xFFFFFFFF.
inline uint64 Fingerprint(uint64 x) {
  return Hash64NumWithSeed(x, 0x2B992DDFA23249D6ull);
}

#endif  // UTIL_HASH_FINGERPRINT_H_
