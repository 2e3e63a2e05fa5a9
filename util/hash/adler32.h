// Adler-32, the checksum of the zlib format: two sums modulo 65521 over
// the bytes, s1 starting at 1 and s2 at 0, combined as s2 << 16 | s1.
//
//   uint32 a = FastAdler32(1, data, n);       // a new checksum
//   a = FastAdler32(a, more, more_length);     // continued
//
// FastAdler32 goes through a process-wide routine pointer: zlib's routine
// until the "adler32" module initializer switches it to the SSE2 routine
// on processors that have SSE2. Every routine gives the standard value.
// All functions are pure and thread-safe; the pointer is written once,
// during start-up.
#ifndef UTIL_HASH_ADLER32_H_
#define UTIL_HASH_ADLER32_H_

#include <stddef.h>

#include "base/integral_types.h"

typedef uint32 (*Adler32Routine)(uint32 adler, const uint8* data, size_t n);

// The routine behind FastAdler32.
extern Adler32Routine FastAdler32Func;

// Continues the checksum adler (1 for a new one) over n bytes.
inline uint32 FastAdler32(uint32 adler, const uint8* data, size_t n) {
  return FastAdler32Func(adler, data, n);
}

// zlib's adler32, fed pieces of at most 2^31 bytes.
uint32 ZlibAdler(uint32 adler, const uint8* data, size_t n);

// The SSE2 routine; 1 for null data.
extern "C" uint32 adler32_sse2(uint32 adler, const uint8* data, size_t n);
// Its vector path, for 64 bytes or more.
uint32 adler32_sse2_large(uint32 adler, const uint8* data, size_t n);

// Switches FastAdler32Func to the SSE2 routine when the processor reports
// SSE2 (the body of the "adler32" module initializer).
void FastAdler32Init();

// The checksum after appending count copies of byte.
uint32 Adler32Bytes(uint32 adler, uint8 byte, size_t count);

// The checksum of A followed by B from the checksums of A and B and the
// length of B. Both halves of both checksums must be below 65521.
uint32 CombineAdlerChecksums(uint32 first, uint32 second, int64 second_length);

#endif  // UTIL_HASH_ADLER32_H_
