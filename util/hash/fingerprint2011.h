// Fingerprint2011: the system's 64-bit fingerprint of bytes, which
// identifies URLs, metrics and table keys and is stored and compared across
// processes, so its values are fixed. It is never 0 or 1.
// FingerprintCat2011 combines two fingerprints into the fingerprint of the
// pair (the order matters). Pure and callable from any thread.
#ifndef UTIL_HASH_FINGERPRINT2011_H_
#define UTIL_HASH_FINGERPRINT2011_H_

#include <stddef.h>

#include "base/integral_types.h"
#include "strings/stringpiece.h"

class Cord;

// Fingerprint of the n bytes at s; s may be null when n is 0.
uint64 Fingerprint2011(const char* s, size_t n);

inline uint64 Fingerprint2011(StringPiece s) {
  return Fingerprint2011(s.data(), s.size());
}

// Fingerprint2011 of the Cord's bytes; a large Cord is read in place, at
// most 64 bytes being copied at a time.
uint64 Fingerprint2011(const Cord& c);

inline uint64 FingerprintCat2011(uint64 fp1, uint64 fp2) {
  const uint64 x = fp1 * 0xC6A4A7935BD1E995ull + fp2 * 0x0228876A7198B743ull;
  return x + ((x >> 47) ^ 0x1FFFF);
}

#endif  // UTIL_HASH_FINGERPRINT2011_H_
