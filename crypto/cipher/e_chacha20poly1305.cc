// ChaCha20-Poly1305 AEADs: the RFC 7539 form with 12-byte nonces and the
// older form with 8-byte nonces and unpadded MAC input.
#include <stdlib.h>
#include <string.h>

#include "crypto/chacha/chacha.h"
#include "crypto/cipher/aead.h"
#include "crypto/cipher/cipher.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"
#include "crypto/poly1305/poly1305.h"

namespace {

constexpr size_t kKeyLen = 32;
constexpr size_t kTagLen = 16;
// The 32-bit block counter starts at 1 and covers 64-byte blocks.
constexpr uint64_t kMaxInLen = (uint64_t{1} << 38) - 64;

struct ChaChaState {
  uint8_t key[kKeyLen];
  uint8_t tag_len;
};

int aead_chacha20_poly1305_init(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len,
                                size_t tag_len) {
  if (tag_len == EVP_AEAD_DEFAULT_TAG_LENGTH) tag_len = kTagLen;
  if (tag_len > kTagLen) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  if (key_len != kKeyLen) return 0;  // the record's length, checked by the caller
  auto* st = static_cast<ChaChaState*>(malloc(sizeof(ChaChaState)));
  if (st == nullptr) return 0;
  memcpy(st->key, key, kKeyLen);
  st->tag_len = static_cast<uint8_t>(tag_len);
  ctx->aead_state = st;
  return 1;
}

void aead_chacha20_poly1305_cleanup(EVP_AEAD_CTX* ctx) {
  TESSEL_cleanse(ctx->aead_state, sizeof(ChaChaState));
  free(ctx->aead_state);
  ctx->aead_state = nullptr;
}

void UpdateLength(poly1305_state* poly, uint64_t len) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(len >> (8 * i));
  CRYPTO_poly1305_update(poly, bytes, sizeof(bytes));
}

void UpdatePadded(poly1305_state* poly, const uint8_t* in, size_t len) {
  static const uint8_t kZeros[16] = {0};
  CRYPTO_poly1305_update(poly, in, len);
  if (len % 16 != 0) CRYPTO_poly1305_update(poly, kZeros, 16 - len % 16);
}

// The Poly1305 tag over ad and ciphertext, keyed by the first 32 bytes of
// keystream block 0; the RFC form pads each part to 16 bytes and puts the
// lengths last, the older form follows each part by its length.
void ComputeTag(uint8_t tag[kTagLen], const uint8_t key[kKeyLen], const uint8_t nonce[12],
                const uint8_t* ad, size_t ad_len, const uint8_t* ciphertext,
                size_t ciphertext_len, bool rfc) {
  alignas(16) uint8_t poly_key[32] = {0};
  CRYPTO_chacha_20(poly_key, poly_key, sizeof(poly_key), key, nonce, 0);
  poly1305_state poly;
  CRYPTO_poly1305_init(&poly, poly_key);
  if (rfc) {
    UpdatePadded(&poly, ad, ad_len);
    UpdatePadded(&poly, ciphertext, ciphertext_len);
    UpdateLength(&poly, ad_len);
    UpdateLength(&poly, ciphertext_len);
  } else {
    CRYPTO_poly1305_update(&poly, ad, ad_len);
    UpdateLength(&poly, ad_len);
    CRYPTO_poly1305_update(&poly, ciphertext, ciphertext_len);
    UpdateLength(&poly, ciphertext_len);
  }
  CRYPTO_poly1305_finish(&poly, tag);
  TESSEL_cleanse(&poly, sizeof(poly));
  TESSEL_cleanse(poly_key, sizeof(poly_key));
}

// The 12-byte ChaCha20 nonce: the nonce itself (RFC form, 12 bytes) or four
// zero bytes and the 8-byte nonce (older form). False for other lengths.
bool MakeNonce(uint8_t out[12], const uint8_t* nonce, size_t nonce_len, bool rfc) {
  if (rfc ? nonce_len != 12 : nonce_len != 8) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_NONCE_SIZE);
    return false;
  }
  memset(out, 0, 12);
  memcpy(out + 12 - nonce_len, nonce, nonce_len);
  return true;
}

int Seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
         const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
         const uint8_t* ad, size_t ad_len, bool rfc) {
  const auto* st = static_cast<const ChaChaState*>(ctx->aead_state);
  if (in_len >= kMaxInLen || in_len + st->tag_len < in_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  if (max_out_len < in_len + st->tag_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  uint8_t full_nonce[12];
  if (!MakeNonce(full_nonce, nonce, nonce_len, rfc)) return 0;
  CRYPTO_chacha_20(out, in, in_len, st->key, full_nonce, 1);
  uint8_t tag[kTagLen];
  ComputeTag(tag, st->key, full_nonce, ad, ad_len, out, in_len, rfc);
  memcpy(out + in_len, tag, st->tag_len);
  *out_len = in_len + st->tag_len;
  return 1;
}

int Open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
         const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
         const uint8_t* ad, size_t ad_len, bool rfc) {
  const auto* st = static_cast<const ChaChaState*>(ctx->aead_state);
  if (in_len < st->tag_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  if (in_len >= kMaxInLen) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  const size_t plain_len = in_len - st->tag_len;
  if (max_out_len < plain_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  uint8_t full_nonce[12];
  if (!MakeNonce(full_nonce, nonce, nonce_len, rfc)) return 0;
  uint8_t tag[kTagLen];
  ComputeTag(tag, st->key, full_nonce, ad, ad_len, in, plain_len, rfc);
  if (CRYPTO_memcmp(tag, in + plain_len, st->tag_len) != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  CRYPTO_chacha_20(out, in, plain_len, st->key, full_nonce, 1);
  *out_len = plain_len;
  return 1;
}

int aead_chacha20_poly1305_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                                size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                                const uint8_t* in, size_t in_len, const uint8_t* ad,
                                size_t ad_len) {
  return Seal(ctx, out, out_len, max_out_len, nonce, nonce_len, in, in_len, ad, ad_len, true);
}

int aead_chacha20_poly1305_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                                size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                                const uint8_t* in, size_t in_len, const uint8_t* ad,
                                size_t ad_len) {
  return Open(ctx, out, out_len, max_out_len, nonce, nonce_len, in, in_len, ad, ad_len, true);
}

int aead_chacha20_poly1305_old_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                                    size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                                    const uint8_t* in, size_t in_len, const uint8_t* ad,
                                    size_t ad_len) {
  return Seal(ctx, out, out_len, max_out_len, nonce, nonce_len, in, in_len, ad, ad_len, false);
}

int aead_chacha20_poly1305_old_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                                    size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                                    const uint8_t* in, size_t in_len, const uint8_t* ad,
                                    size_t ad_len) {
  return Open(ctx, out, out_len, max_out_len, nonce, nonce_len, in, in_len, ad, ad_len, false);
}

constexpr EVP_AEAD kChaCha20Poly1305 = {
    kKeyLen, 12, kTagLen, kTagLen, aead_chacha20_poly1305_init, nullptr,
    aead_chacha20_poly1305_cleanup, aead_chacha20_poly1305_seal, aead_chacha20_poly1305_open,
    nullptr, nullptr};
constexpr EVP_AEAD kChaCha20Poly1305Old = {
    kKeyLen, 8, kTagLen, kTagLen, aead_chacha20_poly1305_init, nullptr,
    aead_chacha20_poly1305_cleanup, aead_chacha20_poly1305_old_seal,
    aead_chacha20_poly1305_old_open, nullptr, nullptr};

}  // namespace

extern "C" {

const EVP_AEAD* EVP_aead_chacha20_poly1305(void) { return &kChaCha20Poly1305; }
const EVP_AEAD* EVP_aead_chacha20_poly1305_rfc7539(void) { return &kChaCha20Poly1305; }
const EVP_AEAD* EVP_aead_chacha20_poly1305_old(void) { return &kChaCha20Poly1305Old; }

}  // extern "C"
