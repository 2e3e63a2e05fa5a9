#include "crypto/aes/aes.h"

#include "crypto/aes/aes_x86_64.h"

extern "C" {

int AES_set_encrypt_key(const uint8_t* user_key, unsigned bits, AES_KEY* key) {
  return asm_AES_set_encrypt_key(user_key, static_cast<int>(bits), key);
}

int AES_set_decrypt_key(const uint8_t* user_key, unsigned bits, AES_KEY* key) {
  return asm_AES_set_decrypt_key(user_key, static_cast<int>(bits), key);
}

void AES_encrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key) {
  asm_AES_encrypt(in, out, key);
}

void AES_decrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key) {
  asm_AES_decrypt(in, out, key);
}

}  // extern "C"
