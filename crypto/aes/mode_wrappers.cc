#include "crypto/aes/aes.h"

#include <assert.h>

#include "crypto/aes/aes_x86_64.h"
#include "crypto/modes/modes.h"

extern "C" {

void AES_ecb_encrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key, const int enc) {
  assert(in != nullptr && out != nullptr && key != nullptr);
  assert(enc == AES_ENCRYPT || enc == AES_DECRYPT);
  if (enc == AES_ENCRYPT) {
    AES_encrypt(in, out, key);
  } else {
    AES_decrypt(in, out, key);
  }
}

void AES_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                     uint8_t* ivec, const int enc) {
  asm_AES_cbc_encrypt(in, out, len, key, ivec, enc);
}

void AES_ctr128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                        uint8_t ivec[AES_BLOCK_SIZE], uint8_t ecount_buf[AES_BLOCK_SIZE],
                        unsigned int* num) {
  CRYPTO_ctr128_encrypt(in, out, len, key, ivec, ecount_buf, num, (block128_f)AES_encrypt);
}

void AES_ofb128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                        uint8_t* ivec, int* num) {
  CRYPTO_ofb128_encrypt(in, out, len, key, ivec, num, (block128_f)AES_encrypt);
}

void AES_cfb128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                        uint8_t* ivec, int* num, int enc) {
  CRYPTO_cfb128_encrypt(in, out, len, key, ivec, num, enc, (block128_f)AES_encrypt);
}

}  // extern "C"
