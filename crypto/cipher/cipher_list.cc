// The cipher list of older callers, fixed at build time.
#include "crypto/cipher/cipher.h"
#include "crypto/xts/xts.h"

extern "C" {

void EVP_CIPHER_do_all_sorted(void (*callback)(const EVP_CIPHER* cipher, const char* name,
                                               const char* alias, void* arg),
                              void* arg) {
  struct Row {
    const EVP_CIPHER* (*cipher)(void);
    const char* upper;
    const char* lower;
  };
  static const Row kRows[] = {
      {EVP_aes_128_cbc, "AES-128-CBC", "aes-128-cbc"},
      {EVP_aes_128_ctr, "AES-128-CTR", "aes-128-ctr"},
      {EVP_aes_128_ecb, "AES-128-ECB", "aes-128-ecb"},
      {EVP_aes_128_ofb, "AES-128-OFB", "aes-128-ofb"},
      {EVP_aes_256_cbc, "AES-256-CBC", "aes-256-cbc"},
      {EVP_aes_256_ctr, "AES-256-CTR", "aes-256-ctr"},
      {EVP_aes_256_ecb, "AES-256-ECB", "aes-256-ecb"},
      {EVP_aes_256_ofb, "AES-256-OFB", "aes-256-ofb"},
      {EVP_aes_256_xts, "AES-256-XTS", "aes-256-xts"},
      {EVP_des_cbc, "DES-CBC", "des-cbc"},
      {EVP_des_ecb, "DES-ECB", "des-ecb"},
      {EVP_des_ede, "DES-EDE", "des-ede"},
      {EVP_des_ede_cbc, "DES-EDE-CBC", "des-ede-cbc"},
      {EVP_des_ede3_cbc, "DES-EDE3-CBC", "des-ede3-cbc"},
      {EVP_rc2_cbc, "RC2-CBC", "rc2-cbc"},
      {EVP_rc4, "RC4", "rc4"},
  };
  for (const Row& row : kRows) callback(row.cipher(), row.upper, nullptr, arg);
  for (const Row& row : kRows) callback(row.cipher(), row.lower, nullptr, arg);
}

}  // extern "C"
