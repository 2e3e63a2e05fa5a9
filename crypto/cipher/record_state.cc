#include "crypto/cipher/internal.h"

namespace crypto_internal {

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
