// The TLS 1.0-1.2 MAC-then-encrypt record protections (RC4, CBC block
// ciphers and the null cipher with HMAC) behind the AEAD interface.
// Opening a CBC record is constant-time in its padding and MAC position.
#include <assert.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/cipher/aead.h"
#include "crypto/cipher/cipher.h"
#include "crypto/cipher/internal.h"
#include "crypto/cipher/tls_cbc.h"
#include "crypto/constant_time.h"
#include "crypto/err/err.h"
#include "crypto/hmac/hmac.h"
#include "crypto/mem.h"

namespace {

// The additional data: sequence number, content type, version.
constexpr size_t kAdLen = 11;

struct TlsState {
  EVP_CIPHER_CTX cipher_ctx;  // padding off: records pad themselves
  HMAC_CTX hmac_ctx;
  uint8_t mac_key[64];
  uint8_t mac_key_len;
  bool implicit_iv;
};

TlsState* StateOf(const EVP_AEAD_CTX* ctx) { return static_cast<TlsState*>(ctx->aead_state); }

void aead_tls_cleanup(EVP_AEAD_CTX* ctx) {
  TlsState* st = StateOf(ctx);
  EVP_CIPHER_CTX_cleanup(&st->cipher_ctx);
  HMAC_CTX_cleanup(&st->hmac_ctx);
  TESSEL_cleanse(st->mac_key, sizeof(st->mac_key));
  free(st);
  ctx->aead_state = nullptr;
}

int aead_tls_init(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len, size_t tag_len,
                  enum evp_aead_direction_t dir, const EVP_CIPHER* cipher, const EVP_MD* md,
                  bool implicit_iv) {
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
  assert(mac_key_len + enc_key_len + (implicit_iv ? EVP_CIPHER_iv_length(cipher) : 0) ==
         key_len);
  auto* st = static_cast<TlsState*>(malloc(sizeof(TlsState)));
  if (st == nullptr) {
    TESSEL_PUT_ERROR(CIPHER, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  EVP_CIPHER_CTX_init(&st->cipher_ctx);
  HMAC_CTX_init(&st->hmac_ctx);
  memcpy(st->mac_key, key, mac_key_len);
  st->mac_key_len = static_cast<uint8_t>(mac_key_len);
  st->implicit_iv = implicit_iv;
  ctx->aead_state = st;
  if (!EVP_CipherInit_ex(&st->cipher_ctx, cipher, nullptr, key + mac_key_len,
                         implicit_iv ? key + mac_key_len + enc_key_len : nullptr,
                         dir == evp_aead_seal) ||
      !HMAC_Init_ex(&st->hmac_ctx, key, mac_key_len, md, nullptr)) {
    aead_tls_cleanup(ctx);
    return 0;
  }
  EVP_CIPHER_CTX_set_padding(&st->cipher_ctx, 0);
  return 1;
}

int aead_tls_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
                  const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
                  const uint8_t* ad, size_t ad_len) {
  TlsState* st = StateOf(ctx);
  if (!st->cipher_ctx.encrypting) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INVALID_OPERATION);
    return 0;
  }
  if (!crypto_internal::RecordSealFits(ctx, in_len, max_out_len)) return 0;
  if (nonce_len != EVP_AEAD_nonce_length(ctx->aead)) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INVALID_NONCE_SIZE);
    return 0;
  }
  if (ad_len != kAdLen) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INVALID_AD_SIZE);
    return 0;
  }
  // The MAC first, so that sealing in place works.
  const uint8_t length[2] = {static_cast<uint8_t>(in_len >> 8), static_cast<uint8_t>(in_len)};
  uint8_t mac[EVP_MAX_MD_SIZE];
  unsigned mac_len;
  if (!HMAC_Init_ex(&st->hmac_ctx, nullptr, 0, nullptr, nullptr) ||
      !HMAC_Update(&st->hmac_ctx, ad, ad_len) || !HMAC_Update(&st->hmac_ctx, length, 2) ||
      !HMAC_Update(&st->hmac_ctx, in, in_len) || !HMAC_Final(&st->hmac_ctx, mac, &mac_len)) {
    return 0;
  }
  const unsigned block_size = EVP_CIPHER_CTX_block_size(&st->cipher_ctx);
  if (block_size > 1 && nonce_len > 0 &&
      !EVP_EncryptInit_ex(&st->cipher_ctx, nullptr, nullptr, nullptr, nonce)) {
    return 0;
  }
  // 1 to block_size bytes, each the padding length less one.
  unsigned pad_len = 0;
  uint8_t padding[256];
  if (block_size > 1) {
    pad_len = block_size - (in_len + mac_len) % block_size;
    memset(padding, static_cast<int>(pad_len - 1), pad_len);
  }
  return crypto_internal::RecordEncrypt(&st->cipher_ctx, out, out_len, in, in_len, mac, mac_len,
                                        padding, pad_len);
}

int aead_tls_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
                  const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
                  const uint8_t* ad, size_t ad_len) {
  TlsState* st = StateOf(ctx);
  if (st->cipher_ctx.encrypting) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INVALID_OPERATION);
    return 0;
  }
  const size_t mac_size = HMAC_size(&st->hmac_ctx);
  if (in_len < mac_size) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  // MAC and padding are removed, but decryption needs room for them.
  if (max_out_len < in_len) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  if (nonce_len != EVP_AEAD_nonce_length(ctx->aead)) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_INVALID_NONCE_SIZE);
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
  const unsigned block_size = EVP_CIPHER_CTX_block_size(&st->cipher_ctx);
  if (block_size > 1 && nonce_len > 0 &&
      !EVP_DecryptInit_ex(&st->cipher_ctx, nullptr, nullptr, nullptr, nonce)) {
    return 0;
  }
  int len;
  if (!EVP_DecryptUpdate(&st->cipher_ctx, out, &len, in, static_cast<int>(in_len))) return 0;
  size_t total = static_cast<size_t>(len);
  if (!EVP_DecryptFinal_ex(&st->cipher_ctx, out + total, &len)) return 0;
  total += static_cast<size_t>(len);

  // From here on the padding result and the data length are secret.
  size_t data_plus_mac_len = total;
  int padding_ok = 1;
  if (block_size > 1) {
    padding_ok = EVP_tls_cbc_remove_padding(&data_plus_mac_len, out, total, block_size, mac_size);
    if (padding_ok == 0) {  // publicly invalid
      TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
      return 0;
    }
  }
  const size_t data_len = data_plus_mac_len - mac_size;
  uint8_t header[13];
  memcpy(header, ad, kAdLen);
  header[11] = static_cast<uint8_t>(data_len >> 8);
  header[12] = static_cast<uint8_t>(data_len);

  uint8_t mac[EVP_MAX_MD_SIZE];
  size_t mac_len;
  uint8_t record_mac_tmp[EVP_MAX_MD_SIZE];
  const uint8_t* record_mac;
  if (block_size > 1) {
    assert(EVP_tls_cbc_record_digest_supported(st->hmac_ctx.md));
    if (!EVP_tls_cbc_digest_record(st->hmac_ctx.md, mac, &mac_len, header, out,
                                   data_plus_mac_len, total, st->mac_key, st->mac_key_len)) {
      TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
      return 0;
    }
    record_mac = record_mac_tmp;
    EVP_tls_cbc_copy_mac(record_mac_tmp, mac_len, out, data_plus_mac_len, total);
  } else {
    unsigned n;
    if (!HMAC_Init_ex(&st->hmac_ctx, nullptr, 0, nullptr, nullptr) ||
        !HMAC_Update(&st->hmac_ctx, header, sizeof(header)) ||
        !HMAC_Update(&st->hmac_ctx, out, data_len) || !HMAC_Final(&st->hmac_ctx, mac, &n)) {
      return 0;
    }
    mac_len = n;
    record_mac = out + data_len;
  }
  // One answer for bad padding and bad MAC alike.
  const uint32_t good = constant_time_eq_int(CRYPTO_memcmp(record_mac, mac, mac_len), 0) &
                        constant_time_eq_int(padding_ok, 1);
  if (!good) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BAD_DECRYPT);
    return 0;
  }
  *out_len = data_len;
  return 1;
}

int aead_tls_get_rc4_state(const EVP_AEAD_CTX* ctx, const RC4_KEY** out_key) {
  return crypto_internal::RecordRc4State(&StateOf(ctx)->cipher_ctx, out_key);
}

int aead_tls_get_iv(const EVP_AEAD_CTX* ctx, const uint8_t** out_iv, size_t* out_len) {
  return crypto_internal::RecordIv(&StateOf(ctx)->cipher_ctx, out_iv, out_len);
}

#define TLS_INIT(name, cipher, md, implicit)                                                 \
  int name(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len, size_t tag_len,            \
           enum evp_aead_direction_t dir) {                                                  \
    return aead_tls_init(ctx, key, key_len, tag_len, dir, cipher(), md(), implicit);         \
  }

TLS_INIT(rc4_md5_tls_init, EVP_rc4, EVP_md5, false)
TLS_INIT(rc4_sha1_tls_init, EVP_rc4, EVP_sha1, false)
TLS_INIT(aes_128_cbc_sha1_tls_init, EVP_aes_128_cbc, EVP_sha1, false)
TLS_INIT(aes_128_cbc_sha1_tls_implicit_iv_init, EVP_aes_128_cbc, EVP_sha1, true)
TLS_INIT(aes_128_cbc_sha256_tls_init, EVP_aes_128_cbc, EVP_sha256, false)
TLS_INIT(aes_256_cbc_sha1_tls_init, EVP_aes_256_cbc, EVP_sha1, false)
TLS_INIT(aes_256_cbc_sha1_tls_implicit_iv_init, EVP_aes_256_cbc, EVP_sha1, true)
TLS_INIT(aes_256_cbc_sha256_tls_init, EVP_aes_256_cbc, EVP_sha256, false)
TLS_INIT(aes_256_cbc_sha384_tls_init, EVP_aes_256_cbc, EVP_sha384, false)
TLS_INIT(des_ede3_cbc_sha1_tls_init, EVP_des_ede3_cbc, EVP_sha1, false)
TLS_INIT(des_ede3_cbc_sha1_tls_implicit_iv_init, EVP_des_ede3_cbc, EVP_sha1, true)
TLS_INIT(null_sha1_tls_init, EVP_enc_null, EVP_sha1, false)

#undef TLS_INIT

enum Extra { kNone, kRc4, kIv };

constexpr EVP_AEAD Record(uint8_t key, uint8_t nonce, uint8_t overhead, uint8_t tag,
                          int (*init)(EVP_AEAD_CTX*, const uint8_t*, size_t, size_t,
                                      enum evp_aead_direction_t),
                          Extra extra) {
  return EVP_AEAD{key,
                  nonce,
                  overhead,
                  tag,
                  nullptr,
                  init,
                  aead_tls_cleanup,
                  aead_tls_seal,
                  aead_tls_open,
                  extra == kRc4 ? aead_tls_get_rc4_state : nullptr,
                  extra == kIv ? aead_tls_get_iv : nullptr};
}

constexpr EVP_AEAD kRc4Md5Tls = Record(32, 0, 16, 16, rc4_md5_tls_init, kRc4);
constexpr EVP_AEAD kRc4Sha1Tls = Record(36, 0, 20, 20, rc4_sha1_tls_init, kRc4);
constexpr EVP_AEAD kAes128CbcSha1Tls = Record(36, 16, 36, 20, aes_128_cbc_sha1_tls_init, kNone);
constexpr EVP_AEAD kAes128CbcSha1TlsImplicitIv =
    Record(52, 0, 36, 20, aes_128_cbc_sha1_tls_implicit_iv_init, kIv);
constexpr EVP_AEAD kAes128CbcSha256Tls =
    Record(48, 16, 48, 32, aes_128_cbc_sha256_tls_init, kNone);
constexpr EVP_AEAD kAes256CbcSha1Tls = Record(52, 16, 36, 20, aes_256_cbc_sha1_tls_init, kNone);
constexpr EVP_AEAD kAes256CbcSha1TlsImplicitIv =
    Record(68, 0, 36, 20, aes_256_cbc_sha1_tls_implicit_iv_init, kIv);
constexpr EVP_AEAD kAes256CbcSha256Tls =
    Record(64, 16, 48, 32, aes_256_cbc_sha256_tls_init, kNone);
constexpr EVP_AEAD kAes256CbcSha384Tls =
    Record(80, 16, 64, 48, aes_256_cbc_sha384_tls_init, kNone);
constexpr EVP_AEAD kDesEde3CbcSha1Tls = Record(44, 8, 28, 20, des_ede3_cbc_sha1_tls_init, kNone);
constexpr EVP_AEAD kDesEde3CbcSha1TlsImplicitIv =
    Record(52, 0, 28, 20, des_ede3_cbc_sha1_tls_implicit_iv_init, kIv);
constexpr EVP_AEAD kNullSha1Tls = Record(20, 0, 20, 20, null_sha1_tls_init, kNone);

}  // namespace

extern "C" {

const EVP_AEAD* EVP_aead_rc4_md5_tls(void) { return &kRc4Md5Tls; }
const EVP_AEAD* EVP_aead_rc4_sha1_tls(void) { return &kRc4Sha1Tls; }
const EVP_AEAD* EVP_aead_aes_128_cbc_sha1_tls(void) { return &kAes128CbcSha1Tls; }
const EVP_AEAD* EVP_aead_aes_128_cbc_sha1_tls_implicit_iv(void) {
  return &kAes128CbcSha1TlsImplicitIv;
}
const EVP_AEAD* EVP_aead_aes_128_cbc_sha256_tls(void) { return &kAes128CbcSha256Tls; }
const EVP_AEAD* EVP_aead_aes_256_cbc_sha1_tls(void) { return &kAes256CbcSha1Tls; }
const EVP_AEAD* EVP_aead_aes_256_cbc_sha1_tls_implicit_iv(void) {
  return &kAes256CbcSha1TlsImplicitIv;
}
const EVP_AEAD* EVP_aead_aes_256_cbc_sha256_tls(void) { return &kAes256CbcSha256Tls; }
const EVP_AEAD* EVP_aead_aes_256_cbc_sha384_tls(void) { return &kAes256CbcSha384Tls; }
const EVP_AEAD* EVP_aead_des_ede3_cbc_sha1_tls(void) { return &kDesEde3CbcSha1Tls; }
const EVP_AEAD* EVP_aead_des_ede3_cbc_sha1_tls_implicit_iv(void) {
  return &kDesEde3CbcSha1TlsImplicitIv;
}
const EVP_AEAD* EVP_aead_null_sha1_tls(void) { return &kNullSha1Tls; }

}  // extern "C"
