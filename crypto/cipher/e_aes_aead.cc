// The AES AEADs: GCM, key wrap (RFC 3394) and AES-CTR with HMAC-SHA256.
#include <stdlib.h>
#include <string.h>

#include "crypto/aes/aes.h"
#include "crypto/cipher/aead.h"
#include "crypto/cipher/cipher.h"
#include "crypto/cipher/e_aes.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"
#include "crypto/modes/modes.h"
#include "crypto/sha/sha.h"

namespace {

using crypto_internal::aes_ctr_set_key;

template <typename State>
State* NewState(EVP_AEAD_CTX* ctx) {
  auto* st = static_cast<State*>(malloc(sizeof(State)));
  if (st != nullptr) memset(st, 0, sizeof(State));
  ctx->aead_state = st;
  return st;
}

template <typename State>
void WipeState(EVP_AEAD_CTX* ctx) {
  TESSEL_cleanse(ctx->aead_state, sizeof(State));
  free(ctx->aead_state);
  ctx->aead_state = nullptr;
}

// AES-GCM.

struct GcmState {
  AES_KEY ks;
  GCM128_CONTEXT gcm;  // per-key: copied for every message
  ctr128_f ctr;
  uint8_t tag_len;
};

int aead_aes_gcm_init(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len, size_t tag_len) {
  if (key_len != 16 && key_len != 32) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_KEY_LENGTH);
    return 0;
  }
  if (tag_len == EVP_AEAD_DEFAULT_TAG_LENGTH) tag_len = 16;
  if (tag_len > 16) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TAG_TOO_LARGE);
    return 0;
  }
  auto* st = NewState<GcmState>(ctx);
  if (st == nullptr) return 0;
  st->ctr = aes_ctr_set_key(&st->ks, &st->gcm, nullptr, key, key_len);
  st->tag_len = static_cast<uint8_t>(tag_len);
  return 1;
}

void aead_aes_gcm_cleanup(EVP_AEAD_CTX* ctx) { WipeState<GcmState>(ctx); }

// Starts a message on a copy of the per-key state.
bool GcmStart(const GcmState* st, GCM128_CONTEXT* gcm, const uint8_t* nonce, size_t nonce_len,
              const uint8_t* ad, size_t ad_len) {
  memcpy(gcm, &st->gcm, sizeof(*gcm));
  CRYPTO_gcm128_setiv(gcm, &st->ks, nonce, nonce_len);
  return ad_len == 0 || CRYPTO_gcm128_aad(gcm, ad, ad_len);
}

int aead_aes_gcm_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len) {
  const auto* st = static_cast<const GcmState*>(ctx->aead_state);
  if (in_len + st->tag_len < in_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  if (max_out_len < in_len + st->tag_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  GCM128_CONTEXT gcm;
  bool ok = GcmStart(st, &gcm, nonce, nonce_len, ad, ad_len);
  if (ok) {
    ok = st->ctr != nullptr
             ? CRYPTO_gcm128_encrypt_ctr32(&gcm, &st->ks, in, out, in_len, st->ctr)
             : CRYPTO_gcm128_encrypt(&gcm, &st->ks, in, out, in_len);
  }
  if (ok) {
    CRYPTO_gcm128_tag(&gcm, out + in_len, st->tag_len);
    *out_len = in_len + st->tag_len;
  }
  TESSEL_cleanse(&gcm, sizeof(gcm));
  return ok;
}

int aead_aes_gcm_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len) {
  const auto* st = static_cast<const GcmState*>(ctx->aead_state);
  if (in_len < st->tag_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  const size_t plain_len = in_len - st->tag_len;
  if (max_out_len < plain_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  GCM128_CONTEXT gcm;
  bool ok = GcmStart(st, &gcm, nonce, nonce_len, ad, ad_len);
  if (ok) {
    ok = st->ctr != nullptr
             ? CRYPTO_gcm128_decrypt_ctr32(&gcm, &st->ks, in, out, plain_len, st->ctr)
             : CRYPTO_gcm128_decrypt(&gcm, &st->ks, in, out, plain_len);
  }
  if (ok) {
    uint8_t tag[16];
    CRYPTO_gcm128_tag(&gcm, tag, st->tag_len);
    if (CRYPTO_memcmp(tag, in + plain_len, st->tag_len) != 0) {
      TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
      ok = false;
    } else {
      *out_len = plain_len;
    }
  }
  TESSEL_cleanse(&gcm, sizeof(gcm));
  return ok;
}

// AES key wrap.

struct KeyWrapState {
  uint8_t key[32];
  unsigned key_bits;
};

const uint8_t kDefaultAESKeyWrapNonce[8] = {0xa6, 0xa6, 0xa6, 0xa6, 0xa6, 0xa6, 0xa6, 0xa6};

int aead_aes_key_wrap_init(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len,
                           size_t tag_len) {
  if (key_len != 16 && key_len != 32) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_KEY_LENGTH);
    return 0;
  }
  if (tag_len == EVP_AEAD_DEFAULT_TAG_LENGTH) tag_len = 8;
  if (tag_len != 8) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_TAG_SIZE);
    return 0;
  }
  auto* st = NewState<KeyWrapState>(ctx);
  if (st == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  memcpy(st->key, key, key_len);
  st->key_bits = static_cast<unsigned>(key_len * 8);
  return 1;
}

void aead_aes_key_wrap_cleanup(EVP_AEAD_CTX* ctx) { WipeState<KeyWrapState>(ctx); }

// The initial value A: the nonce, or the default for an empty one.
const uint8_t* KeyWrapNonce(const uint8_t* nonce, size_t nonce_len) {
  if (nonce_len == 0) return kDefaultAESKeyWrapNonce;
  if (nonce_len != 8) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_NONCE_SIZE);
    return nullptr;
  }
  return nonce;
}

void XorIndex(uint8_t a[8], size_t t) {
  a[4] ^= static_cast<uint8_t>(t >> 24);
  a[5] ^= static_cast<uint8_t>(t >> 16);
  a[6] ^= static_cast<uint8_t>(t >> 8);
  a[7] ^= static_cast<uint8_t>(t);
}

int aead_aes_key_wrap_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                           size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                           const uint8_t* in, size_t in_len, const uint8_t* /*ad*/,
                           size_t ad_len) {
  const auto* st = static_cast<const KeyWrapState*>(ctx->aead_state);
  if (ad_len != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_AD_SIZE);
    return 0;
  }
  nonce = KeyWrapNonce(nonce, nonce_len);
  if (nonce == nullptr) return 0;
  if (in_len % 8 != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_INPUT_SIZE);
    return 0;
  }
  // The 32-bit index t = n * j + i must not overflow.
  if (in_len > 0xfffffff0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  const size_t n = in_len / 8;
  if (n < 2) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_INPUT_SIZE);
    return 0;
  }
  if (in_len + 8 < in_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  if (max_out_len < in_len + 8) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  AES_KEY ks;
  if (AES_set_encrypt_key(st->key, st->key_bits, &ks) < 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_AES_KEY_SETUP_FAILED);
    return 0;
  }
  memmove(out + 8, in, in_len);
  uint8_t a[8], b[16];
  memcpy(a, nonce, 8);
  for (size_t j = 0; j < 6; ++j) {
    for (size_t i = 1; i <= n; ++i) {
      memcpy(b, a, 8);
      memcpy(b + 8, out + 8 * i, 8);
      AES_encrypt(b, b, &ks);
      memcpy(a, b, 8);
      XorIndex(a, n * j + i);
      memcpy(out + 8 * i, b + 8, 8);
    }
  }
  memcpy(out, a, 8);
  *out_len = in_len + 8;
  TESSEL_cleanse(&ks, sizeof(ks));
  TESSEL_cleanse(b, sizeof(b));
  return 1;
}

int aead_aes_key_wrap_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                           size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                           const uint8_t* in, size_t in_len, const uint8_t* /*ad*/,
                           size_t ad_len) {
  const auto* st = static_cast<const KeyWrapState*>(ctx->aead_state);
  if (ad_len != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_AD_SIZE);
    return 0;
  }
  nonce = KeyWrapNonce(nonce, nonce_len);
  if (nonce == nullptr) return 0;
  if (in_len % 8 != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_INPUT_SIZE);
    return 0;
  }
  if (in_len > 0xfffffff8) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  if (in_len < 24) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  if (max_out_len < in_len - 8) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  AES_KEY ks;
  if (AES_set_decrypt_key(st->key, st->key_bits, &ks) < 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_AES_KEY_SETUP_FAILED);
    return 0;
  }
  const size_t n = in_len / 8 - 1;
  uint8_t a[8], b[16];
  memcpy(a, in, 8);
  memmove(out, in + 8, in_len - 8);
  for (size_t j = 6; j-- > 0;) {
    for (size_t i = n; i >= 1; --i) {
      XorIndex(a, n * j + i);
      memcpy(b, a, 8);
      memcpy(b + 8, out + 8 * (i - 1), 8);
      AES_decrypt(b, b, &ks);
      memcpy(a, b, 8);
      memcpy(out + 8 * (i - 1), b + 8, 8);
    }
  }
  TESSEL_cleanse(&ks, sizeof(ks));
  TESSEL_cleanse(b, sizeof(b));
  if (CRYPTO_memcmp(a, nonce, 8) != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  *out_len = in_len - 8;
  return 1;
}

// AES-CTR with HMAC-SHA256.

constexpr size_t kHmacKeyLen = 32;
constexpr size_t kCtrHmacNonceLen = 12;

struct CtrHmacState {
  AES_KEY ks;
  ctr128_f ctr;
  block128_f block;
  SHA256_CTX inner;  // after the inner key block
  SHA256_CTX outer;  // after the outer key block
  uint8_t tag_len;
};

void HmacKeyBlock(SHA256_CTX* sha, const uint8_t* key, uint8_t pad) {
  uint8_t block[SHA256_CBLOCK];
  memset(block, pad, sizeof(block));
  for (size_t i = 0; i < kHmacKeyLen; ++i) block[i] ^= key[i];
  SHA256_Init(sha);
  SHA256_Update(sha, block, sizeof(block));
  TESSEL_cleanse(block, sizeof(block));
}

int aead_aes_ctr_hmac_sha256_init(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len,
                                  size_t tag_len) {
  if (key_len < kHmacKeyLen) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_KEY_LENGTH);
    return 0;
  }
  const size_t aes_key_len = key_len - kHmacKeyLen;
  if (aes_key_len != 16 && aes_key_len != 32) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_KEY_LENGTH);
    return 0;
  }
  if (tag_len == EVP_AEAD_DEFAULT_TAG_LENGTH) tag_len = SHA256_DIGEST_LENGTH;
  if (tag_len > SHA256_DIGEST_LENGTH) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TAG_TOO_LARGE);
    return 0;
  }
  auto* st = NewState<CtrHmacState>(ctx);
  if (st == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  st->ctr = aes_ctr_set_key(&st->ks, nullptr, &st->block, key, aes_key_len);
  st->tag_len = static_cast<uint8_t>(tag_len);
  HmacKeyBlock(&st->inner, key + aes_key_len, 0x36);
  HmacKeyBlock(&st->outer, key + aes_key_len, 0x5c);
  return 1;
}

void aead_aes_ctr_hmac_sha256_cleanup(EVP_AEAD_CTX* ctx) { WipeState<CtrHmacState>(ctx); }

void StoreLe64(uint8_t out[8], uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// HMAC-SHA256 over the lengths, the nonce, the additional data padded to a
// 64-byte boundary and the ciphertext.
void CtrHmacTag(uint8_t out[SHA256_DIGEST_LENGTH], const CtrHmacState* st,
                const uint8_t* nonce, const uint8_t* ciphertext, size_t ciphertext_len,
                const uint8_t* ad, size_t ad_len) {
  uint8_t lengths[16];
  StoreLe64(lengths, ad_len);
  StoreLe64(lengths + 8, ciphertext_len);
  SHA256_CTX sha = st->inner;
  SHA256_Update(&sha, lengths, sizeof(lengths));
  SHA256_Update(&sha, nonce, kCtrHmacNonceLen);
  SHA256_Update(&sha, ad, ad_len);
  static const uint8_t kZeros[SHA256_CBLOCK] = {0};
  const size_t pad = (SHA256_CBLOCK - (sizeof(lengths) + kCtrHmacNonceLen + ad_len) %
                                          SHA256_CBLOCK) %
                     SHA256_CBLOCK;
  SHA256_Update(&sha, kZeros, pad);
  SHA256_Update(&sha, ciphertext, ciphertext_len);
  uint8_t inner_digest[SHA256_DIGEST_LENGTH];
  SHA256_Final(inner_digest, &sha);
  sha = st->outer;
  SHA256_Update(&sha, inner_digest, sizeof(inner_digest));
  SHA256_Final(out, &sha);
  TESSEL_cleanse(&sha, sizeof(sha));
}

void CtrHmacCrypt(const CtrHmacState* st, uint8_t* out, const uint8_t* in, size_t len,
                  const uint8_t* nonce) {
  uint8_t counter[16], keystream[16];
  memcpy(counter, nonce, kCtrHmacNonceLen);
  memset(counter + kCtrHmacNonceLen, 0, 4);
  unsigned num = 0;
  if (st->ctr != nullptr) {
    CRYPTO_ctr128_encrypt_ctr32(in, out, len, &st->ks, counter, keystream, &num, st->ctr);
  } else {
    CRYPTO_ctr128_encrypt(in, out, len, &st->ks, counter, keystream, &num, st->block);
  }
  TESSEL_cleanse(keystream, sizeof(keystream));
}

int aead_aes_ctr_hmac_sha256_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                                  size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                                  const uint8_t* in, size_t in_len, const uint8_t* ad,
                                  size_t ad_len) {
  const auto* st = static_cast<const CtrHmacState*>(ctx->aead_state);
  // The block counter has 32 bits.
  if (in_len + st->tag_len < in_len || (in_len >> 36) != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  if (max_out_len < in_len + st->tag_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  if (nonce_len != kCtrHmacNonceLen) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_NONCE_SIZE);
    return 0;
  }
  CtrHmacCrypt(st, out, in, in_len, nonce);
  uint8_t tag[SHA256_DIGEST_LENGTH];
  CtrHmacTag(tag, st, nonce, out, in_len, ad, ad_len);
  memcpy(out + in_len, tag, st->tag_len);
  *out_len = in_len + st->tag_len;
  return 1;
}

int aead_aes_ctr_hmac_sha256_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                                  size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                                  const uint8_t* in, size_t in_len, const uint8_t* ad,
                                  size_t ad_len) {
  const auto* st = static_cast<const CtrHmacState*>(ctx->aead_state);
  if (in_len < st->tag_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  const size_t plain_len = in_len - st->tag_len;
  if (max_out_len < plain_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  if (nonce_len != kCtrHmacNonceLen) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_NONCE_SIZE);
    return 0;
  }
  uint8_t tag[SHA256_DIGEST_LENGTH];
  CtrHmacTag(tag, st, nonce, in, plain_len, ad, ad_len);
  if (CRYPTO_memcmp(tag, in + plain_len, st->tag_len) != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  CtrHmacCrypt(st, out, in, plain_len, nonce);
  *out_len = plain_len;
  return 1;
}

constexpr EVP_AEAD kAes128Gcm = {16, 12, 16, 16, aead_aes_gcm_init, nullptr,
                                 aead_aes_gcm_cleanup, aead_aes_gcm_seal, aead_aes_gcm_open,
                                 nullptr, nullptr};
constexpr EVP_AEAD kAes256Gcm = {32, 12, 16, 16, aead_aes_gcm_init, nullptr,
                                 aead_aes_gcm_cleanup, aead_aes_gcm_seal, aead_aes_gcm_open,
                                 nullptr, nullptr};
constexpr EVP_AEAD kAes128KeyWrap = {16, 8, 8, 8, aead_aes_key_wrap_init, nullptr,
                                     aead_aes_key_wrap_cleanup, aead_aes_key_wrap_seal,
                                     aead_aes_key_wrap_open, nullptr, nullptr};
constexpr EVP_AEAD kAes256KeyWrap = {32, 8, 8, 8, aead_aes_key_wrap_init, nullptr,
                                     aead_aes_key_wrap_cleanup, aead_aes_key_wrap_seal,
                                     aead_aes_key_wrap_open, nullptr, nullptr};
constexpr EVP_AEAD kAes128CtrHmacSha256 = {
    16 + kHmacKeyLen, 12, SHA256_DIGEST_LENGTH, SHA256_DIGEST_LENGTH,
    aead_aes_ctr_hmac_sha256_init, nullptr, aead_aes_ctr_hmac_sha256_cleanup,
    aead_aes_ctr_hmac_sha256_seal, aead_aes_ctr_hmac_sha256_open, nullptr, nullptr};
constexpr EVP_AEAD kAes256CtrHmacSha256 = {
    32 + kHmacKeyLen, 12, SHA256_DIGEST_LENGTH, SHA256_DIGEST_LENGTH,
    aead_aes_ctr_hmac_sha256_init, nullptr, aead_aes_ctr_hmac_sha256_cleanup,
    aead_aes_ctr_hmac_sha256_seal, aead_aes_ctr_hmac_sha256_open, nullptr, nullptr};

}  // namespace

extern "C" {

const EVP_AEAD* EVP_aead_aes_128_gcm(void) { return &kAes128Gcm; }
const EVP_AEAD* EVP_aead_aes_256_gcm(void) { return &kAes256Gcm; }
const EVP_AEAD* EVP_aead_aes_128_key_wrap(void) { return &kAes128KeyWrap; }
const EVP_AEAD* EVP_aead_aes_256_key_wrap(void) { return &kAes256KeyWrap; }
const EVP_AEAD* EVP_aead_aes_128_ctr_hmac_sha256(void) { return &kAes128CtrHmacSha256; }
const EVP_AEAD* EVP_aead_aes_256_ctr_hmac_sha256(void) { return &kAes256CtrHmacSha256; }

}  // extern "C"
