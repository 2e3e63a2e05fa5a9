#include "crypto/cipher/aead.h"

#include <string.h>

#include "crypto/cipher/cipher.h"
#include "crypto/err/err.h"

namespace {

// Whether out starts strictly inside [in, in + in_len): the AEADs write
// forwards and would overwrite input they have not read yet.
bool OutputAliasesInput(const uint8_t* in, size_t in_len, const uint8_t* out) {
  const uintptr_t i = reinterpret_cast<uintptr_t>(in);
  const uintptr_t o = reinterpret_cast<uintptr_t>(out);
  return o > i && o < i + in_len;
}

// A failed call leaves nothing behind: no plaintext a careless caller could
// send, no unauthenticated plaintext.
int Fail(uint8_t* out, size_t* out_len, size_t max_out_len) {
  if (max_out_len != 0) memset(out, 0, max_out_len);
  *out_len = 0;
  return 0;
}

}  // namespace

extern "C" {

size_t EVP_AEAD_key_length(const EVP_AEAD* aead) { return aead->key_len; }
size_t EVP_AEAD_nonce_length(const EVP_AEAD* aead) { return aead->nonce_len; }
size_t EVP_AEAD_max_overhead(const EVP_AEAD* aead) { return aead->overhead; }
size_t EVP_AEAD_max_tag_len(const EVP_AEAD* aead) { return aead->max_tag_len; }

void EVP_AEAD_CTX_zero(EVP_AEAD_CTX* ctx) { memset(ctx, 0, sizeof(*ctx)); }

int EVP_AEAD_CTX_init(EVP_AEAD_CTX* ctx, const EVP_AEAD* aead, const uint8_t* key,
                      size_t key_len, size_t tag_len) {
  if (aead->init == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_NO_DIRECTION_SET);
    ctx->aead = nullptr;
    return 0;
  }
  return EVP_AEAD_CTX_init_with_direction(ctx, aead, key, key_len, tag_len, evp_aead_open);
}

int EVP_AEAD_CTX_init_with_direction(EVP_AEAD_CTX* ctx, const EVP_AEAD* aead,
                                     const uint8_t* key, size_t key_len, size_t tag_len,
                                     enum evp_aead_direction_t direction) {
  if (key_len != aead->key_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_KEY_SIZE);
    ctx->aead = nullptr;
    return 0;
  }
  ctx->aead = aead;
  const int ok = aead->init != nullptr
                     ? aead->init(ctx, key, key_len, tag_len)
                     : aead->init_with_direction(ctx, key, key_len, tag_len, direction);
  if (!ok) ctx->aead = nullptr;
  return ok;
}

void EVP_AEAD_CTX_cleanup(EVP_AEAD_CTX* ctx) {
  if (ctx->aead == nullptr) return;
  ctx->aead->cleanup(ctx);
  ctx->aead = nullptr;
}

int EVP_AEAD_CTX_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len) {
  if (in_len + ctx->aead->overhead < in_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return Fail(out, out_len, max_out_len);
  }
  if (OutputAliasesInput(in, in_len, out)) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_OUTPUT_ALIASES_INPUT);
    return Fail(out, out_len, max_out_len);
  }
  if (ctx->aead->seal(ctx, out, out_len, max_out_len, nonce, nonce_len, in, in_len, ad,
                      ad_len)) {
    return 1;
  }
  return Fail(out, out_len, max_out_len);
}

int EVP_AEAD_CTX_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len) {
  if (OutputAliasesInput(in, in_len, out)) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_OUTPUT_ALIASES_INPUT);
    return Fail(out, out_len, max_out_len);
  }
  if (ctx->aead->open(ctx, out, out_len, max_out_len, nonce, nonce_len, in, in_len, ad,
                      ad_len)) {
    return 1;
  }
  return Fail(out, out_len, max_out_len);
}

int EVP_AEAD_CTX_get_rc4_state(const EVP_AEAD_CTX* ctx, const RC4_KEY** out_key) {
  if (ctx->aead->get_rc4_state == nullptr) return 0;
  return ctx->aead->get_rc4_state(ctx, out_key);
}

int EVP_AEAD_CTX_get_iv(const EVP_AEAD_CTX* ctx, const uint8_t** out_iv, size_t* out_len) {
  if (ctx->aead->get_iv == nullptr) return 0;
  return ctx->aead->get_iv(ctx, out_iv, out_len);
}

}  // extern "C"
