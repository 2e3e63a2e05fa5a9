// RC2 (RFC 2268), internal to the RC2 cipher records: key expansion with
// an effective key length, single blocks and CBC. Blocks are two 32-bit
// words, each the little-endian pair of 16-bit RC2 words of its 4 bytes
// (the byte order of the cipher's blocks on this platform).
#ifndef CRYPTO_CIPHER_RC2_H_
#define CRYPTO_CIPHER_RC2_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef struct rc2_key_st {
  uint16_t data[64];
} RC2_KEY;

// Expands len key bytes (at most 128 are used) with bits effective bits
// (0 or above 1024: 1024).
void RC2_set_key(RC2_KEY* key, int len, const uint8_t* data, int bits);
void RC2_encrypt(uint32_t block[2], const RC2_KEY* key);
void RC2_decrypt(uint32_t block[2], const RC2_KEY* key);
// CBC over the whole 8-byte blocks of length; iv ends as the last
// ciphertext block. in may equal out.
void RC2_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length, const RC2_KEY* key,
                     uint8_t iv[8], int enc);

}  // extern "C"

#endif  // CRYPTO_CIPHER_RC2_H_
