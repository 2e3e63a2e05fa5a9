// ChaCha20 keystream kernels on vector registers: several 64-byte blocks
// per call, each lane of a register holding the same state word of a
// different block. Callers check the capability vector first (SSSE3 for
// the four-block kernel, AVX2 for the eight-block one).
#ifndef CRYPTO_CHACHA_ASM_CHACHA_X86_64_H_
#define CRYPTO_CHACHA_ASM_CHACHA_X86_64_H_

#include <stddef.h>
#include <stdint.h>

namespace crypto_internal {

// out = in XOR the keystream of blocks input[12], input[12] + 1, ...
// (32-bit counter, wrapping) for 4 blocks (256 bytes) or 8 (512 bytes).
// out may equal in.
void ChaCha20Blocks4Ssse3(uint8_t* out, const uint8_t* in, const uint32_t input[16]);
void ChaCha20Blocks8Avx2(uint8_t* out, const uint8_t* in, const uint32_t input[16]);

}  // namespace crypto_internal

#endif  // CRYPTO_CHACHA_ASM_CHACHA_X86_64_H_
