// AES on eight blocks at once in bit-sliced form on SSSE3: no table
// lookups, so the timing depends on neither key nor data. It serves the
// bulk operations with eight independent blocks, CTR (also under GCM),
// CBC decryption and XTS, on processors with SSSE3 and no AES instructions. The
// kernels take the table family's schedules (crypto/aes/aes_x86_64.h) and
// convert them on their own stack at every call; short inputs go to that
// family's one-block and CBC functions.
//
//   AES_KEY key;
//   asm_AES_set_encrypt_key(user_key, 128, &key);
//   bsaes_ctr32_encrypt_blocks(in, out, blocks, &key, counter_block);
//
// Nothing is validated: CTR takes at least one block, CBC decryption
// under 128 bytes whole blocks, and XTS at least 16 bytes. in may equal out and no pointer needs
// alignment. Reentrant.
#ifndef CRYPTO_AES_BSAES_H_
#define CRYPTO_AES_BSAES_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/aes/aes.h"

extern "C" {

// XORs E(counter block j) into block j of in, for j < blocks: bytes 0-11
// of ivec followed by BE32(ivec[12..15]) + j modulo 2^32. ivec is only read.
void bsaes_ctr32_encrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                                const AES_KEY* key, const uint8_t ivec[16]);
// CBC. Decryption of 128 bytes or more is bit-sliced (a table-family
// decryption schedule; trailing bytes are neither read nor written);
// encryption and shorter inputs are asm_AES_cbc_encrypt's. ivec ends as
// the last ciphertext block.
void bsaes_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key,
                       uint8_t ivec[16], int enc);
// XTS-AES over one data unit of length bytes (at least 16), with
// ciphertext stealing for a partial last block. key1 is the data
// schedule of the direction (asm_AES_set_encrypt_key or
// asm_AES_set_decrypt_key), key2 the tweak's encryption schedule; iv, the
// data unit's tweak, is only read.
void bsaes_xts_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key1,
                       const AES_KEY* key2, const uint8_t iv[16]);
void bsaes_xts_decrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key1,
                       const AES_KEY* key2, const uint8_t iv[16]);

}  // extern "C"

#endif  // CRYPTO_AES_BSAES_H_
