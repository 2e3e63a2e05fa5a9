// SHA-1, SHA-224/256 and SHA-384/512 (FIPS 180-4): incremental contexts
// (Init, any number of Update, Final) and the block Transform. The
// compression runs in the processor kernels of sha_kernels.h, chosen on
// every call from the capability vector.
//
//   SHA256_CTX ctx;
//   SHA256_Init(&ctx);
//   SHA256_Update(&ctx, data, len);
//   uint8_t digest[SHA256_DIGEST_LENGTH];
//   SHA256_Final(digest, &ctx);
//
// Contexts belong to their caller. The one-shot functions (SHA1 ... SHA512)
// given a null output write a static buffer of their own, shared by all
// threads and overwritten by the next such call.
#ifndef CRYPTO_SHA_SHA_H_
#define CRYPTO_SHA_SHA_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

#define SHA_CBLOCK 64
#define SHA_DIGEST_LENGTH 20
#define SHA224_DIGEST_LENGTH 28
#define SHA256_CBLOCK 64
#define SHA256_DIGEST_LENGTH 32
#define SHA384_DIGEST_LENGTH 48
#define SHA512_CBLOCK 128
#define SHA512_DIGEST_LENGTH 64

typedef struct sha_state_st {
  uint32_t h[5];  // H0..H4, read and written by the block kernels
  uint32_t bit_count_low, bit_count_high;
  uint8_t data[SHA_CBLOCK];
  uint32_t data_len;
} SHA_CTX;

typedef struct sha256_state_st {
  uint32_t h[8];
  uint32_t bit_count_low, bit_count_high;
  uint8_t data[SHA256_CBLOCK];
  uint32_t data_len;
  unsigned md_len;  // 28 or 32
} SHA256_CTX;

typedef struct sha512_state_st {
  uint64_t h[8];
  uint64_t bit_count_low, bit_count_high;
  uint8_t data[SHA512_CBLOCK];
  unsigned data_len;
  unsigned md_len;  // 48 or 64
} SHA512_CTX;

int SHA1_Init(SHA_CTX* sha);
int SHA1_Update(SHA_CTX* sha, const void* data, size_t len);
int SHA1_Final(uint8_t* md, SHA_CTX* sha);
void SHA1_Transform(SHA_CTX* sha, const uint8_t* block);
uint8_t* SHA1(const uint8_t* data, size_t len, uint8_t* out);

int SHA224_Init(SHA256_CTX* sha);
int SHA224_Update(SHA256_CTX* sha, const void* data, size_t len);
int SHA224_Final(uint8_t* md, SHA256_CTX* sha);
int SHA256_Init(SHA256_CTX* sha);
int SHA256_Update(SHA256_CTX* sha, const void* data, size_t len);
// 1, writing md_len bytes rounded down to whole words; 0 for an md_len
// above 32.
int SHA256_Final(uint8_t* md, SHA256_CTX* sha);
void SHA256_Transform(SHA256_CTX* sha, const uint8_t* block);
uint8_t* SHA224(const uint8_t* data, size_t len, uint8_t* out);
uint8_t* SHA256(const uint8_t* data, size_t len, uint8_t* out);

int SHA384_Init(SHA512_CTX* sha);
int SHA384_Update(SHA512_CTX* sha, const void* data, size_t len);
int SHA384_Final(uint8_t* md, SHA512_CTX* sha);
int SHA512_Init(SHA512_CTX* sha);
int SHA512_Update(SHA512_CTX* sha, const void* data, size_t len);
// 1; 0 for a null md (the state is consumed all the same) or a digest
// length other than 48 and 64.
int SHA512_Final(uint8_t* md, SHA512_CTX* sha);
void SHA512_Transform(SHA512_CTX* sha, const uint8_t* block);
uint8_t* SHA384(const uint8_t* data, size_t len, uint8_t* out);
uint8_t* SHA512(const uint8_t* data, size_t len, uint8_t* out);

}  // extern "C"

#endif  // CRYPTO_SHA_SHA_H_
