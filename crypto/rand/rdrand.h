// The RDRAND kernels: 64-bit values from the processor's random number
// instruction, one at a time or filling a multiple of 8 bytes. Neither
// tests for the instruction (the caller checks word 1 bit 30 of the
// capability vector) and neither retries: a failure is reported at once.
// Reentrant.
#ifndef CRYPTO_RAND_RDRAND_H_
#define CRYPTO_RAND_RDRAND_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

// One RDRAND into out (written in every case): 1 when the processor
// reported success, 0 when not (the bytes are then not random).
int CRYPTO_rdrand(uint8_t out[8]);
// Fills len bytes (a multiple of 8) one RDRAND at a time: 1, or 0 at the
// first failure, leaving the words before it written and the rest as they
// were. 1 at once for len 0.
int CRYPTO_rdrand_multiple8_buf(uint8_t* buf, size_t len);

}  // extern "C"

namespace crypto_internal {

// The one-instruction step of both kernels: stores a value and returns
// whether it is random.
typedef int (*RdrandStep)(uint64_t* out);

// Test seam: replaces the step (the processor's RDRAND by default), since
// the instruction cannot be made to fail on demand. Returns the step in
// force before; not thread-safe.
RdrandStep SetRdrandStepForTesting(RdrandStep step);

}  // namespace crypto_internal

#endif  // CRYPTO_RAND_RDRAND_H_
