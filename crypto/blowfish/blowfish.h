// The Blowfish block cipher (64-bit blocks, keys of 1 to 72 bytes) with
// ECB and CBC interfaces, kept for legacy data. Blocks are two words, each
// loaded big-endian from bytes 0-3 and 4-7. A key is filled once and may
// then be read by any number of threads; an IV belongs to one stream.
//
//   BF_KEY key;
//   BF_set_key(&key, key_len, key_bytes);
//   BF_cbc_encrypt(in, out, len, &key, iv, BF_ENCRYPT);
#ifndef CRYPTO_BLOWFISH_BLOWFISH_H_
#define CRYPTO_BLOWFISH_BLOWFISH_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

#define BF_ENCRYPT 1
#define BF_DECRYPT 0
#define BF_ROUNDS 16
#define BF_BLOCK 8

// The P-array, then the four S-boxes.
struct BF_KEY {
  uint32_t P[BF_ROUNDS + 2];
  uint32_t S[4][256];
};

// Builds the schedule from len key bytes; bytes past 72 are ignored and an
// empty key leaves the initial P-array unkeyed.
void BF_set_key(BF_KEY* key, size_t len, const uint8_t* data);

void BF_encrypt(uint32_t data[2], const BF_KEY* key);
void BF_decrypt(uint32_t data[2], const BF_KEY* key);

// One block; in may equal out.
void BF_ecb_encrypt(const uint8_t in[8], uint8_t out[8], const BF_KEY* key, int encrypt);
// CBC over length bytes, ivec updated to the last ciphertext block. In
// encryption a final partial block is zero-padded and written whole; in
// decryption the input holds whole blocks and length bytes are written.
void BF_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length, const BF_KEY* schedule,
                    uint8_t ivec[8], int encrypt);

}  // extern "C"

#endif  // CRYPTO_BLOWFISH_BLOWFISH_H_
