#include "crypto/cipher/internal.h"

#include <limits.h>

#include "crypto/err/err.h"

namespace crypto_internal {

int RecordSealFits(const EVP_AEAD_CTX* ctx, size_t in_len, size_t max_out_len) {
  const size_t overhead = EVP_AEAD_max_overhead(ctx->aead);
  if (in_len + overhead < in_len || in_len > INT_MAX) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_TOO_LARGE);
    return 0;
  }
  if (max_out_len < in_len + overhead) {
    TESSEL_PUT_ERROR(CIPHER, CIPHER_R_BUFFER_TOO_SMALL);
    return 0;
  }
  return 1;
}

int RecordEncrypt(EVP_CIPHER_CTX* cipher_ctx, uint8_t* out, size_t* out_len, const uint8_t* in,
                  size_t in_len, const uint8_t* mac, unsigned mac_len, const uint8_t* padding,
                  unsigned pad_len) {
  int len;
  if (!EVP_EncryptUpdate(cipher_ctx, out, &len, in, static_cast<int>(in_len))) return 0;
  size_t total = static_cast<size_t>(len);
  if (!EVP_EncryptUpdate(cipher_ctx, out + total, &len, mac, static_cast<int>(mac_len))) return 0;
  total += static_cast<size_t>(len);
  if (pad_len > 0) {
    if (!EVP_EncryptUpdate(cipher_ctx, out + total, &len, padding, static_cast<int>(pad_len))) {
      return 0;
    }
    total += static_cast<size_t>(len);
  }
  if (!EVP_EncryptFinal_ex(cipher_ctx, out + total, &len)) return 0;
  *out_len = total + static_cast<size_t>(len);
  return 1;
}

int RecordRc4State(const EVP_CIPHER_CTX* cipher_ctx, const RC4_KEY** out_key) {
  if (EVP_CIPHER_CTX_cipher(cipher_ctx) != EVP_rc4()) return 0;
  *out_key = static_cast<const RC4_KEY*>(cipher_ctx->cipher_state);
  return 1;
}

int RecordIv(const EVP_CIPHER_CTX* cipher_ctx, const uint8_t** out_iv, size_t* out_len) {
  const size_t iv_len = EVP_CIPHER_CTX_iv_length(cipher_ctx);
  if (iv_len <= 1) return 0;
  *out_iv = cipher_ctx->iv;
  *out_len = iv_len;
  return 1;
}

}  // namespace crypto_internal
