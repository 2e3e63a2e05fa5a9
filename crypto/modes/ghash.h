// The GHASH kernels of GCM, over GF(2^128) with x^128 + x^7 + x^2 + x + 1:
// Shoup's 4-bit tables for processors without carry-less multiply, the
// carry-less family (PCLMULQDQ, Karatsuba, four or two blocks per
// reduction) and the avx entries, which are the carry-less ones. The GCM
// mode picks a family when it sets up a key and calls it through the
// context's pointers. The accumulator Xi is 16 bytes in GCM byte order; H
// is two words, each half of E_K(0) read big-endian; hash lengths are
// non-zero multiples of 16. Reentrant; nothing is checked.
#ifndef CRYPTO_MODES_GHASH_H_
#define CRYPTO_MODES_GHASH_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/modes/modes.h"

extern "C" {

// The 4-bit table of H: entry n is H times the 4-bit polynomial n.
void gcm_init_4bit(u128 Htable[16], const uint64_t H[2]);
void gcm_gmult_4bit(uint64_t Xi[2], const u128 Htable[16]);
void gcm_ghash_4bit(uint64_t Xi[2], const u128 Htable[16], const uint8_t* inp, size_t len);

// Writes entries 0-5: twisted H, H^2, H^3, H^4 and their Karatsuba
// pre-sums.
void gcm_init_clmul(u128 Htable[16], const uint64_t H[2]);
void gcm_gmult_clmul(uint64_t Xi[2], const u128 Htable[16]);
void gcm_ghash_clmul(uint64_t Xi[2], const u128 Htable[16], const uint8_t* inp, size_t len);

void gcm_init_avx(u128 Htable[16], const uint64_t H[2]);
void gcm_gmult_avx(uint64_t Xi[2], const u128 Htable[16]);
void gcm_ghash_avx(uint64_t Xi[2], const u128 Htable[16], const uint8_t* inp, size_t len);

// The fused AES-GCM entries process nothing: they return 0 and touch
// nothing, and the caller runs the general GCM path on all of its bytes.
size_t aesni_gcm_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                         uint8_t ivec[16], uint64_t* Xi);
size_t aesni_gcm_decrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                         uint8_t ivec[16], uint64_t* Xi);

}  // extern "C"

#endif  // CRYPTO_MODES_GHASH_H_
