// HMAC (RFC 2104) over any digest of the digest layer, as a streaming
// context that keeps the keyed inner and outer states (so one key serves
// many messages) and as a one-shot function.
//
//   HMAC_CTX ctx;
//   HMAC_CTX_init(&ctx);
//   HMAC_Init_ex(&ctx, key, key_len, EVP_sha256(), nullptr);
//   HMAC_Update(&ctx, data, len);
//   HMAC_Final(&ctx, mac, &mac_len);
//   HMAC_Init_ex(&ctx, nullptr, 0, nullptr, nullptr);  // next message, same key
//   ...
//   HMAC_CTX_cleanup(&ctx);
//
// A context belongs to its caller. HMAC with a null output writes one
// static buffer shared by all threads.
#ifndef CRYPTO_HMAC_HMAC_H_
#define CRYPTO_HMAC_HMAC_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/digest/digest.h"

extern "C" {

typedef struct hmac_ctx_st {
  const EVP_MD* md;       // null until the first key
  EVP_MD_CTX running_ctx;  // the current message
  EVP_MD_CTX inner_ctx;    // after the inner pad (key XOR 0x36)
  EVP_MD_CTX outer_ctx;    // after the outer pad (key XOR 0x5C)
} HMAC_CTX;

void HMAC_CTX_init(HMAC_CTX* ctx);
// Sets a key (a null key with a new digest is the empty key) and starts a
// message; a null key and digest restart under the current key. 1 or 0.
int HMAC_Init_ex(HMAC_CTX* ctx, const void* key, size_t key_len, const EVP_MD* md,
                 ENGINE* engine);
// HMAC_CTX_init first when both key and md are given, then HMAC_Init_ex.
int HMAC_Init(HMAC_CTX* ctx, const void* key, int key_len, const EVP_MD* md);
int HMAC_Update(HMAC_CTX* ctx, const uint8_t* data, size_t len);
// Writes the MAC (the digest's size) and, when out_len is given, its size;
// 0 (and *out_len 0) on failure.
int HMAC_Final(HMAC_CTX* ctx, uint8_t* out, unsigned* out_len);
// Cleans up the digest states and wipes the context.
void HMAC_CTX_cleanup(HMAC_CTX* ctx);
size_t HMAC_size(const HMAC_CTX* ctx);
int HMAC_CTX_copy_ex(HMAC_CTX* dest, const HMAC_CTX* src);
int HMAC_CTX_copy(HMAC_CTX* dest, const HMAC_CTX* src);
// One-shot MAC into out (or a static buffer when out is null); out, or
// null on failure.
uint8_t* HMAC(const EVP_MD* md, const void* key, size_t key_len, const uint8_t* data,
              size_t data_len, uint8_t* out, unsigned* out_len);

}  // extern "C"

#endif  // CRYPTO_HMAC_HMAC_H_
