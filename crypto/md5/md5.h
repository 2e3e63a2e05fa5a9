// MD5 (RFC 1321): Init, Update, Final and Transform over a caller-owned
// context, and a one-shot MD5. The block function is an x86-64 kernel
// (md5_block_asm_data_order) with all 64 steps unrolled.
//
// MD5 with a null output writes one static buffer shared by all threads.
#ifndef CRYPTO_MD5_MD5_H_
#define CRYPTO_MD5_MD5_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

#define MD5_CBLOCK 64
#define MD5_DIGEST_LENGTH 16

typedef struct md5_state_st {
  uint32_t h[4];  // A, B, C, D
  uint32_t bit_count_low, bit_count_high;
  uint8_t data[MD5_CBLOCK];  // pending bytes; zero past data_len
  uint32_t data_len;
} MD5_CTX;

int MD5_Init(MD5_CTX* md5);
int MD5_Update(MD5_CTX* md5, const void* data, size_t len);
// Writes the digest; the context must be initialised again before reuse. A
// damaged context (data_len of 64 or more) ends the process.
int MD5_Final(uint8_t* out, MD5_CTX* md5);
void MD5_Transform(MD5_CTX* md5, const uint8_t* block);
// The digest of len bytes into out, or into a static buffer when out is
// null; returns the buffer written.
uint8_t* MD5(const uint8_t* data, size_t len, uint8_t* out);
// The compression function over num_blocks 64-byte blocks (0 does nothing).
void md5_block_asm_data_order(uint32_t* state, const uint8_t* in, size_t num_blocks);

}  // extern "C"

#endif  // CRYPTO_MD5_MD5_H_
