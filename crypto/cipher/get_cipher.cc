#include "crypto/cipher/cipher.h"
#include "crypto/mem.h"

extern "C" {

const EVP_CIPHER* EVP_get_cipherbynid(int nid) {
  switch (nid) {
    case NID_aes_128_cbc:
      return EVP_aes_128_cbc();
    case NID_aes_192_cbc:
      return EVP_aes_192_cbc();
    case NID_aes_256_cbc:
      return EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

const EVP_CIPHER* EVP_get_cipherbyname(const char* name) {
  static const struct {
    const char* name;
    const EVP_CIPHER* (*getter)(void);
  } kCiphers[] = {
      {"aes-128-cbc", EVP_aes_128_cbc}, {"aes-256-cbc", EVP_aes_256_cbc},
      {"aes-128-ctr", EVP_aes_128_ctr}, {"aes-256-ctr", EVP_aes_256_ctr},
      {"aes-128-ecb", EVP_aes_128_ecb}, {"aes-256-ecb", EVP_aes_256_ecb},
  };
  for (const auto& c : kCiphers) {
    if (TESSEL_strcasecmp(c.name, name) == 0) return c.getter();
  }
  return nullptr;
}

int EVP_add_cipher_alias(const char* /*a*/, const char* /*b*/) { return 1; }

}  // extern "C"
