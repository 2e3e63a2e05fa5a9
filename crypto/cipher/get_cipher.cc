#include "crypto/cipher/cipher.h"
#include "crypto/mem.h"

extern "C" {

const EVP_CIPHER* EVP_get_cipherbynid(int nid) {
  switch (nid) {
    case NID_rc2_cbc:
      return EVP_rc2_cbc();
    case NID_rc2_40_cbc:
      return EVP_rc2_40_cbc();
    case NID_des_ede3_cbc:
      return EVP_des_ede3_cbc();
    // The identifier of two-key triple DES in CBC mode finds that cipher
    // (an older table answered it with single DES).
    case NID_des_ede_cbc:
      return EVP_des_ede_cbc();
    case NID_des_cbc:
      return EVP_des_cbc();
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
      {"rc4", EVP_rc4},                 {"des-cbc", EVP_des_cbc},
      {"des-ede3-cbc", EVP_des_ede3_cbc}, {"3des", EVP_des_ede3_cbc},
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
