// MD4 (RFC 1320): Init, Update, Final and Transform over a caller-owned
// context. Kept for the legacy protocols that still name it.
#ifndef CRYPTO_MD4_MD4_H_
#define CRYPTO_MD4_MD4_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

#define MD4_CBLOCK 64
#define MD4_DIGEST_LENGTH 16

typedef struct md4_state_st {
  uint32_t h[4];  // A, B, C, D
  uint32_t bit_count_low, bit_count_high;
  uint8_t data[MD4_CBLOCK];  // pending bytes; zero past data_len
  uint32_t data_len;
} MD4_CTX;

int MD4_Init(MD4_CTX* md4);
int MD4_Update(MD4_CTX* md4, const void* data, size_t len);
// Writes the digest; the context must be initialised again before reuse.
int MD4_Final(uint8_t* out, MD4_CTX* md4);
void MD4_Transform(MD4_CTX* md4, const uint8_t* block);
// The compression function over num_blocks 64-byte blocks (0 does nothing).
void md4_block_data_order(uint32_t* state, const uint8_t* in, size_t num_blocks);

}  // extern "C"

#endif  // CRYPTO_MD4_MD4_H_
