// CMAC (SP 800-38B) over AES with a full 16-byte tag: a streaming context
// and a one-shot function for AES-128 and AES-256 keys (RFC 4493 profiles
// AES-128). The running CBC-MAC is the chaining value of an AES-CBC cipher
// context.
//
//   uint8_t tag[16];
//   if (!AES_CMAC(tag, key, 16, msg, msg_len)) ...;
//
// A context serves one thread at a time and computes one MAC between Init
// (or Reset) and Final.
#ifndef CRYPTO_CMAC_CMAC_H_
#define CRYPTO_CMAC_CMAC_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/cipher/cipher.h"

extern "C" {

typedef struct cmac_ctx_st {
  EVP_CIPHER_CTX cipher_ctx;  // AES-CBC keyed with the MAC key; its IV is the running MAC
  uint8_t k1[16];
  uint8_t k2[16];
  uint8_t block[16];  // the last, possibly partial, block not yet processed
  unsigned block_used;
} CMAC_CTX;

// 1 with the tag of in under a 16- or 32-byte key; 0 for other key sizes.
int AES_CMAC(uint8_t out[16], const uint8_t* key, size_t key_len, const uint8_t* in,
             size_t in_len);

// A new context, or null without memory.
CMAC_CTX* CMAC_CTX_new(void);
// Wipes and frees; null is ignored.
void CMAC_CTX_free(CMAC_CTX* ctx);
// Keys the context: cipher must have 16-byte blocks and keys of key_len
// bytes. engine is ignored.
int CMAC_Init(CMAC_CTX* ctx, const void* key, size_t key_len, const EVP_CIPHER* cipher,
              ENGINE* engine);
// Forgets the message so far, keeping the key.
int CMAC_Reset(CMAC_CTX* ctx);
int CMAC_Update(CMAC_CTX* ctx, const uint8_t* in, size_t in_len);
// Writes the 16-byte tag; *out_len is always 16, and a null out only asks
// for it.
int CMAC_Final(CMAC_CTX* ctx, uint8_t* out, size_t* out_len);

}  // extern "C"

#endif  // CRYPTO_CMAC_CMAC_H_
