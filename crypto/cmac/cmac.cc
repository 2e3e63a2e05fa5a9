#include "crypto/cmac/cmac.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

constexpr uint8_t kZeroIV[16] = {0};

// Multiplies by x in GF(2^128) as SP 800-38B's subkey generation does: a
// one-bit left shift of the big-endian block, reduced by 0x87. Constant
// time in the secret bit shifted out.
void Double(uint8_t out[16], const uint8_t in[16]) {
  const uint8_t carry = in[0] >> 7;
  for (int i = 0; i < 15; ++i) out[i] = static_cast<uint8_t>((in[i] << 1) | (in[i + 1] >> 7));
  out[15] = static_cast<uint8_t>((in[15] << 1) ^ (0x87 & (0 - carry)));
}

// One CBC step: only the chaining value in the context matters.
bool Step(CMAC_CTX* ctx, uint8_t* out, const uint8_t* in) {
  return EVP_Cipher(&ctx->cipher_ctx, out, in, 16) != 0;
}

}  // namespace

extern "C" {

int AES_CMAC(uint8_t out[16], const uint8_t* key, size_t key_len, const uint8_t* in,
             size_t in_len) {
  const EVP_CIPHER* cipher;
  switch (key_len) {
    case 16:
      cipher = EVP_aes_128_cbc();
      break;
    case 32:
      cipher = EVP_aes_256_cbc();
      break;
    default:
      return 0;
  }
  CMAC_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx.cipher_ctx);
  size_t out_len;
  const int ok = CMAC_Init(&ctx, key, key_len, cipher, nullptr) &&
                 CMAC_Update(&ctx, in, in_len) && CMAC_Final(&ctx, out, &out_len);
  EVP_CIPHER_CTX_cleanup(&ctx.cipher_ctx);
  TESSEL_cleanse(&ctx, sizeof(ctx));
  return ok;
}

CMAC_CTX* CMAC_CTX_new(void) {
  auto* ctx = static_cast<CMAC_CTX*>(malloc(sizeof(CMAC_CTX)));
  if (ctx == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  memset(ctx, 0, sizeof(*ctx));
  EVP_CIPHER_CTX_init(&ctx->cipher_ctx);
  return ctx;
}

void CMAC_CTX_free(CMAC_CTX* ctx) {
  if (ctx == nullptr) return;
  EVP_CIPHER_CTX_cleanup(&ctx->cipher_ctx);
  TESSEL_cleanse(ctx, sizeof(*ctx));
  free(ctx);
}

int CMAC_Init(CMAC_CTX* ctx, const void* key, size_t key_len, const EVP_CIPHER* cipher,
              ENGINE* engine) {
  if (EVP_CIPHER_block_size(cipher) != 16 || EVP_CIPHER_key_length(cipher) != key_len) {
    return 0;
  }
  uint8_t l[16];
  const bool ok =
      EVP_EncryptInit_ex(&ctx->cipher_ctx, cipher, engine, static_cast<const uint8_t*>(key),
                         kZeroIV) &&
      EVP_Cipher(&ctx->cipher_ctx, l, kZeroIV, 16) &&
      EVP_EncryptInit_ex(&ctx->cipher_ctx, nullptr, nullptr, nullptr, kZeroIV);
  if (ok) {
    Double(ctx->k1, l);
    Double(ctx->k2, ctx->k1);
    ctx->block_used = 0;
  }
  TESSEL_cleanse(l, sizeof(l));
  return ok;
}

int CMAC_Reset(CMAC_CTX* ctx) {
  ctx->block_used = 0;
  return EVP_EncryptInit_ex(&ctx->cipher_ctx, nullptr, nullptr, nullptr, kZeroIV);
}

int CMAC_Update(CMAC_CTX* ctx, const uint8_t* in, size_t in_len) {
  if (in_len == 0) return 1;
  uint8_t scratch[16];
  if (ctx->block_used > 0) {
    size_t todo = 16 - ctx->block_used;
    if (in_len < todo) todo = in_len;
    memcpy(ctx->block + ctx->block_used, in, todo);
    in += todo;
    in_len -= todo;
    ctx->block_used += static_cast<unsigned>(todo);
    // The block may be the message's last, which Final masks.
    if (in_len == 0) return 1;
    if (!Step(ctx, scratch, ctx->block)) return 0;
  }
  while (in_len > 16) {
    if (!Step(ctx, scratch, in)) return 0;
    in += 16;
    in_len -= 16;
  }
  memcpy(ctx->block, in, in_len);
  ctx->block_used = static_cast<unsigned>(in_len);
  return 1;
}

int CMAC_Final(CMAC_CTX* ctx, uint8_t* out, size_t* out_len) {
  *out_len = 16;
  if (out == nullptr) return 1;
  const uint8_t* mask = ctx->k1;
  if (ctx->block_used != 16) {
    ctx->block[ctx->block_used] = 0x80;
    memset(ctx->block + ctx->block_used + 1, 0, 16 - (ctx->block_used + 1));
    mask = ctx->k2;
  }
  for (int i = 0; i < 16; ++i) out[i] = ctx->block[i] ^ mask[i];
  return Step(ctx, out, out);
}

}  // extern "C"
