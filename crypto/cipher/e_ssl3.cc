// The SSL 3.0 MAC-then-encrypt record protections behind the AEAD
// interface. The SSL 3.0 padding check is not constant-time: the protocol
// fixes minimal padding whose content is not checked.
#include <assert.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/cipher/aead.h"
#include "crypto/cipher/cipher.h"
#include "crypto/cipher/internal.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

// The additional data: sequence number, content type.
constexpr size_t kAdLen = 9;

struct Ssl3State {
  EVP_CIPHER_CTX cipher_ctx;  // padding off: records pad themselves
  EVP_MD_CTX md_ctx;          // has absorbed the MAC key
};

Ssl3State* StateOf(const EVP_AEAD_CTX* ctx) { return static_cast<Ssl3State*>(ctx->aead_state); }

void aead_ssl3_cleanup(EVP_AEAD_CTX* ctx) {
  Ssl3State* st = StateOf(ctx);
  EVP_CIPHER_CTX_cleanup(&st->cipher_ctx);
  EVP_MD_CTX_cleanup(&st->md_ctx);
  free(st);
  ctx->aead_state = nullptr;
}

int aead_ssl3_init(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len, size_t tag_len,
                   enum evp_aead_direction_t dir, const EVP_CIPHER* cipher, const EVP_MD* md) {
  if (tag_len != EVP_AEAD_DEFAULT_TAG_LENGTH && tag_len != EVP_MD_size(md)) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_UNSUPPORTED_TAG_SIZE);
    return 0;
  }
  if (key_len != EVP_AEAD_key_length(ctx->aead)) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_KEY_LENGTH);
    return 0;
  }
  const size_t mac_key_len = EVP_MD_size(md);
  const size_t enc_key_len = EVP_CIPHER_key_length(cipher);
  assert(mac_key_len + enc_key_len + EVP_CIPHER_iv_length(cipher) == key_len);
  auto* st = static_cast<Ssl3State*>(malloc(sizeof(Ssl3State)));
  if (st == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  EVP_CIPHER_CTX_init(&st->cipher_ctx);
  EVP_MD_CTX_init(&st->md_ctx);
  ctx->aead_state = st;
  if (!EVP_CipherInit_ex(&st->cipher_ctx, cipher, nullptr, key + mac_key_len,
                         key + mac_key_len + enc_key_len, dir == evp_aead_seal) ||
      !EVP_DigestInit_ex(&st->md_ctx, md, nullptr) ||
      !EVP_DigestUpdate(&st->md_ctx, key, mac_key_len)) {
    aead_ssl3_cleanup(ctx);
    return 0;
  }
  EVP_CIPHER_CTX_set_padding(&st->cipher_ctx, 0);
  return 1;
}

// MAC = H(key || pad2 || H(key || pad1 || ad || length || data)), both
// continued from the context that holds the key.
bool Ssl3Mac(Ssl3State* st, uint8_t* out, unsigned* out_len, const uint8_t* ad,
             const uint8_t* in, size_t in_len) {
  const size_t md_size = EVP_MD_CTX_size(&st->md_ctx);
  const size_t pad_len = md_size == 20 ? 40 : 48;
  uint8_t pad[48];
  const uint8_t length[2] = {static_cast<uint8_t>(in_len >> 8), static_cast<uint8_t>(in_len)};
  uint8_t inner[EVP_MAX_MD_SIZE];
  unsigned inner_len;
  EVP_MD_CTX md;
  EVP_MD_CTX_init(&md);
  memset(pad, 0x36, pad_len);
  bool ok = EVP_MD_CTX_copy_ex(&md, &st->md_ctx) && EVP_DigestUpdate(&md, pad, pad_len) &&
            EVP_DigestUpdate(&md, ad, kAdLen) && EVP_DigestUpdate(&md, length, 2) &&
            EVP_DigestUpdate(&md, in, in_len) && EVP_DigestFinal_ex(&md, inner, &inner_len);
  memset(pad, 0x5c, pad_len);
  ok = ok && EVP_MD_CTX_copy_ex(&md, &st->md_ctx) && EVP_DigestUpdate(&md, pad, pad_len) &&
       EVP_DigestUpdate(&md, inner, inner_len) && EVP_DigestFinal_ex(&md, out, out_len);
  EVP_MD_CTX_cleanup(&md);
  TESSEL_cleanse(inner, sizeof(inner));
  return ok;
}

int aead_ssl3_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
                   const uint8_t* /*nonce*/, size_t nonce_len, const uint8_t* in, size_t in_len,
                   const uint8_t* ad, size_t ad_len) {
  Ssl3State* st = StateOf(ctx);
  if (!st->cipher_ctx.encrypting) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INVALID_OPERATION);
    return 0;
  }
  if (!crypto_internal::RecordSealFits(ctx, in_len, max_out_len)) return 0;
  if (nonce_len != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_IV_TOO_LARGE);
    return 0;
  }
  if (ad_len != kAdLen) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INVALID_AD_SIZE);
    return 0;
  }
  // The MAC first, so that sealing in place works.
  uint8_t mac[EVP_MAX_MD_SIZE];
  unsigned mac_len;
  if (!Ssl3Mac(st, mac, &mac_len, ad, in, in_len)) return 0;
  // Zeros, then one byte of the padding length less one.
  const unsigned block_size = EVP_CIPHER_CTX_block_size(&st->cipher_ctx);
  unsigned pad_len = 0;
  uint8_t padding[16] = {0};
  if (block_size > 1) {
    pad_len = block_size - (in_len + mac_len) % block_size;
    padding[pad_len - 1] = static_cast<uint8_t>(pad_len - 1);
  }
  return crypto_internal::RecordEncrypt(&st->cipher_ctx, out, out_len, in, in_len, mac, mac_len,
                                        padding, pad_len);
}

int aead_ssl3_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
                   const uint8_t* /*nonce*/, size_t nonce_len, const uint8_t* in, size_t in_len,
                   const uint8_t* ad, size_t ad_len) {
  Ssl3State* st = StateOf(ctx);
  if (st->cipher_ctx.encrypting) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INVALID_OPERATION);
    return 0;
  }
  const size_t mac_size = EVP_MD_CTX_size(&st->md_ctx);
  if (in_len < mac_size) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  if (max_out_len < in_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  if (nonce_len != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  if (ad_len != kAdLen) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INVALID_AD_SIZE);
    return 0;
  }
  if (in_len > INT_MAX) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  int len;
  if (!EVP_DecryptUpdate(&st->cipher_ctx, out, &len, in, static_cast<int>(in_len))) return 0;
  size_t total = static_cast<size_t>(len);
  if (!EVP_DecryptFinal_ex(&st->cipher_ctx, out + total, &len)) return 0;
  total += static_cast<size_t>(len);

  size_t data_len;
  const unsigned block_size = EVP_CIPHER_CTX_block_size(&st->cipher_ctx);
  if (block_size > 1) {
    const size_t pad = out[total - 1];
    // SSL 3.0 padding is minimal: at most one block.
    if (total < pad + 1 + mac_size || pad + 1 > block_size) {
      TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
      return 0;
    }
    data_len = total - pad - 1 - mac_size;
  } else {
    data_len = total - mac_size;
  }
  uint8_t mac[EVP_MAX_MD_SIZE];
  unsigned mac_len;
  if (!Ssl3Mac(st, mac, &mac_len, ad, out, data_len)) return 0;
  if (CRYPTO_memcmp(out + data_len, mac, mac_len) != 0) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  *out_len = data_len;
  return 1;
}

int aead_ssl3_get_rc4_state(const EVP_AEAD_CTX* ctx, const RC4_KEY** out_key) {
  return crypto_internal::RecordRc4State(&StateOf(ctx)->cipher_ctx, out_key);
}

int aead_ssl3_get_iv(const EVP_AEAD_CTX* ctx, const uint8_t** out_iv, size_t* out_len) {
  return crypto_internal::RecordIv(&StateOf(ctx)->cipher_ctx, out_iv, out_len);
}

#define SSL3_INIT(name, cipher, md)                                                 \
  int name(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len, size_t tag_len,   \
           enum evp_aead_direction_t dir) {                                         \
    return aead_ssl3_init(ctx, key, key_len, tag_len, dir, cipher(), md());         \
  }

SSL3_INIT(rc4_md5_ssl3_init, EVP_rc4, EVP_md5)
SSL3_INIT(rc4_sha1_ssl3_init, EVP_rc4, EVP_sha1)
SSL3_INIT(aes_128_cbc_sha1_ssl3_init, EVP_aes_128_cbc, EVP_sha1)
SSL3_INIT(aes_256_cbc_sha1_ssl3_init, EVP_aes_256_cbc, EVP_sha1)
SSL3_INIT(des_ede3_cbc_sha1_ssl3_init, EVP_des_ede3_cbc, EVP_sha1)
SSL3_INIT(null_sha1_ssl3_init, EVP_enc_null, EVP_sha1)

#undef SSL3_INIT

enum Extra { kNone, kRc4, kIv };

constexpr EVP_AEAD Record(uint8_t key, uint8_t overhead, uint8_t tag,
                          int (*init)(EVP_AEAD_CTX*, const uint8_t*, size_t, size_t,
                                      enum evp_aead_direction_t),
                          Extra extra) {
  return EVP_AEAD{key,
                  0,
                  overhead,
                  tag,
                  nullptr,
                  init,
                  aead_ssl3_cleanup,
                  aead_ssl3_seal,
                  aead_ssl3_open,
                  extra == kRc4 ? aead_ssl3_get_rc4_state : nullptr,
                  extra == kIv ? aead_ssl3_get_iv : nullptr};
}

constexpr EVP_AEAD kRc4Md5Ssl3 = Record(32, 16, 16, rc4_md5_ssl3_init, kRc4);
constexpr EVP_AEAD kRc4Sha1Ssl3 = Record(36, 20, 20, rc4_sha1_ssl3_init, kRc4);
constexpr EVP_AEAD kAes128CbcSha1Ssl3 = Record(52, 36, 20, aes_128_cbc_sha1_ssl3_init, kIv);
constexpr EVP_AEAD kAes256CbcSha1Ssl3 = Record(68, 36, 20, aes_256_cbc_sha1_ssl3_init, kIv);
constexpr EVP_AEAD kDesEde3CbcSha1Ssl3 = Record(52, 28, 20, des_ede3_cbc_sha1_ssl3_init, kIv);
constexpr EVP_AEAD kNullSha1Ssl3 = Record(20, 20, 20, null_sha1_ssl3_init, kNone);

}  // namespace

extern "C" {

const EVP_AEAD* EVP_aead_rc4_md5_ssl3(void) { return &kRc4Md5Ssl3; }
const EVP_AEAD* EVP_aead_rc4_sha1_ssl3(void) { return &kRc4Sha1Ssl3; }
const EVP_AEAD* EVP_aead_aes_128_cbc_sha1_ssl3(void) { return &kAes128CbcSha1Ssl3; }
const EVP_AEAD* EVP_aead_aes_256_cbc_sha1_ssl3(void) { return &kAes256CbcSha1Ssl3; }
const EVP_AEAD* EVP_aead_des_ede3_cbc_sha1_ssl3(void) { return &kDesEde3CbcSha1Ssl3; }
const EVP_AEAD* EVP_aead_null_sha1_ssl3(void) { return &kNullSha1Ssl3; }

}  // extern "C"
