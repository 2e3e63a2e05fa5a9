#include <assert.h>
#include <string.h>

#include <algorithm>

#include "crypto/cipher/cipher.h"
#include "crypto/mem.h"

extern "C" {

int EVP_BytesToKey(const EVP_CIPHER* type, const EVP_MD* md, const uint8_t* salt,
                   const uint8_t* data, size_t data_len, unsigned count, uint8_t* key,
                   uint8_t* iv) {
  const unsigned nkey = type->key_length;
  const unsigned niv = type->iv_length;
  assert(nkey <= EVP_MAX_KEY_LENGTH);
  assert(niv <= EVP_MAX_IV_LENGTH);
  if (data == nullptr) return static_cast<int>(nkey);

  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned digest_len = 0;
  unsigned key_left = nkey;
  unsigned iv_left = niv;
  bool ok = true;
  for (bool first = true; ok && (key_left > 0 || iv_left > 0); first = false) {
    ok = EVP_DigestInit_ex(&ctx, md, nullptr) &&
         (first || EVP_DigestUpdate(&ctx, digest, digest_len)) &&
         EVP_DigestUpdate(&ctx, data, data_len) &&
         (salt == nullptr || EVP_DigestUpdate(&ctx, salt, 8)) &&
         EVP_DigestFinal_ex(&ctx, digest, &digest_len);
    for (unsigned i = 1; ok && i < count; ++i) {
      ok = EVP_DigestInit_ex(&ctx, md, nullptr) && EVP_DigestUpdate(&ctx, digest, digest_len) &&
           EVP_DigestFinal_ex(&ctx, digest, &digest_len);
    }
    if (!ok) break;
    unsigned at = 0;
    const unsigned to_key = std::min(key_left, digest_len);
    if (key != nullptr) memcpy(key + (nkey - key_left), digest, to_key);
    key_left -= to_key;
    at += to_key;
    const unsigned to_iv = std::min(iv_left, digest_len - at);
    if (iv != nullptr) memcpy(iv + (niv - iv_left), digest + at, to_iv);
    iv_left -= to_iv;
  }
  EVP_MD_CTX_cleanup(&ctx);
  TESSEL_cleanse(digest, sizeof(digest));
  return ok ? static_cast<int>(nkey) : 0;
}

}  // extern "C"
