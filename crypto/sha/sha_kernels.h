// The SHA compression kernels for x86-64. Each public entry picks a
// variant from the capability vector on every call:
//
//   SHA-1:   AVX (AVX on a processor marked Intel), else SSSE3, else scalar
//   SHA-256: AVX (AVX and SSSE3, marked Intel), else SSSE3, else scalar
//   SHA-512: XOP, else AVX (AVX and SSSE3, marked Intel), else scalar
//
// Blocks may have any alignment; num_blocks must be at least 1. State
// words are in host order. Reentrant.
#ifndef CRYPTO_SHA_SHA_KERNELS_H_
#define CRYPTO_SHA_SHA_KERNELS_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

void sha1_block_data_order(uint32_t* state, const uint8_t* in, size_t num_blocks);
void sha1_block_data_order_ssse3(uint32_t* state, const uint8_t* in, size_t num_blocks);
void sha1_block_data_order_avx(uint32_t* state, const uint8_t* in, size_t num_blocks);

void sha256_block_data_order(uint32_t* state, const uint8_t* in, size_t num_blocks);
void sha256_block_data_order_ssse3(uint32_t* state, const uint8_t* in, size_t num_blocks);
void sha256_block_data_order_avx(uint32_t* state, const uint8_t* in, size_t num_blocks);

void sha512_block_data_order(uint64_t* state, const uint8_t* in, size_t num_blocks);
void sha512_block_data_order_xop(uint64_t* state, const uint8_t* in, size_t num_blocks);
void sha512_block_data_order_avx(uint64_t* state, const uint8_t* in, size_t num_blocks);

}  // extern "C"

namespace crypto_internal {

typedef void (*Sha32Kernel)(uint32_t* state, const uint8_t* in, size_t num_blocks);
typedef void (*Sha64Kernel)(uint64_t* state, const uint8_t* in, size_t num_blocks);

// The variant each public entry runs under the current capability vector
// (the scalar code is the entry's own fallback).
Sha32Kernel ChooseSha1Kernel();
Sha32Kernel ChooseSha256Kernel();
Sha64Kernel ChooseSha512Kernel();

// The scalar code of each entry.
void sha1_block_data_order_scalar(uint32_t* state, const uint8_t* in, size_t num_blocks);
void sha256_block_data_order_scalar(uint32_t* state, const uint8_t* in, size_t num_blocks);
void sha512_block_data_order_scalar(uint64_t* state, const uint8_t* in, size_t num_blocks);

}  // namespace crypto_internal

#endif  // CRYPTO_SHA_SHA_KERNELS_H_
