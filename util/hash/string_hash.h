// The 32-bit seeded string hash and the 64-bit string fingerprint built
// from two of them. Their values reach hash tables, stored data and wire
// formats, so every constant and step is fixed: the same bytes and seed give
// the same value in every process and on every machine. Pure and callable
// from any thread.
#ifndef UTIL_HASH_STRING_HASH_H_
#define UTIL_HASH_STRING_HASH_H_

#include <stddef.h>

#include "base/integral_types.h"

// Hash of the len bytes at s under seed; s may be null when len is 0.
uint32 Hash32StringWithSeed(const char* s, size_t len, uint32 seed);

// The 64-bit hash of the len bytes at s under seed; s may be null when len
// is 0.
uint64 Hash64StringWithSeed(const char* s, size_t len, uint64 seed);

// Hash32StringWithSeed computed over bytes added in pieces: for any split
// of a byte string into successive AddString calls, Result() equals the
// one-shot hash of the whole string under the same seed.
//
//   Hasher32 h(seed);
//   for (StringPiece piece : pieces) h.AddString(piece.data(), piece.size());
//   uint32 hash = h.Result();
//
// Adding after Result() is fatal. One thread at a time.
class Hasher32 {
 public:
  explicit Hasher32(uint32 seed) { Reset(seed); }

  // Starts over with seed, as a new hasher.
  void Reset(uint32 seed);

  void AddString(const char* s, uint32 len);

  // The hash of everything added; may be called again, giving the same.
  uint32 Result();

  // Result(), with the reserved value 0xffffffff given as 0xfffffffe.
  uint32 ResultNonReserved() {
    const uint32 h = Result();
    return h == 0xffffffffu ? 0xfffffffeu : h;
  }

 private:
  uint32 a_;
  uint32 b_;
  uint32 c_;
  char buffer_[12];  // pending bytes, short of a whole 12-byte group
  uint32 used_;      // bytes in buffer_, 0..11
  uint32 total_;     // bytes added, modulo 2^32
  bool done_;        // Result() has folded in the tail
};

// Hash64StringWithSeed computed over bytes added in pieces, as Hasher32
// does for the 32-bit hash. Adding after Result() is fatal. One thread at a
// time.
class Hasher64 {
 public:
  explicit Hasher64(uint64 seed) { Reset(seed); }

  // Starts over with seed, as a new hasher.
  void Reset(uint64 seed);

  void AddString(const char* s, uint32 len);

  // The hash of everything added; may be called again, giving the same.
  uint64 Result();

 private:
  uint64 a_;
  uint64 b_;
  uint64 c_;
  char buffer_[24];  // pending bytes, short of a whole 24-byte group
  uint32 used_;      // bytes in buffer_, 0..23
  uint64 total_;     // bytes added
  bool done_;        // Result() has folded in the tail
};

// (hi << 32) | lo, except that the results 0 and 1, which fingerprints
// never take, are XORed with 0x130f9bef94a0a928.
inline uint64 CombineFingerprintHalves(uint64 hi, uint32 lo) {
  const uint64 fp = (hi << 32) | lo;
  return (fp >> 1) == 0 ? fp ^ 0x130f9bef94a0a928ull : fp;
}

// The string fingerprint: the hashes of the bytes under the seeds 0 (high
// half) and 102072 (low half), combined. The reference form hashes the
// bytes twice; the interleaved form computes both hashes in one pass and
// gives the same value for every input.
uint64 FingerprintReferenceImplementation(const char* s, size_t len);
uint64 FingerprintInterleavedImplementation(const char* s, size_t len);

#endif  // UTIL_HASH_STRING_HASH_H_
