// AES on the processor's AES instructions: key schedules for 128-, 192-
// and 256-bit keys, single blocks, and the bulk ECB, CBC and 32-bit
// counter modes. Callers test TESSEL_ia32cap_P (word 1 bit 25) first.
//
//   AES_KEY key;
//   if (aesni_set_encrypt_key(user_key, 256, &key) != 0) ...;
//   aesni_ctr32_encrypt_blocks(in, out, blocks, &key, counter_block);
//
// The kernels validate nothing beyond the key setup's arguments: lengths
// are the caller's (whole blocks for CBC decryption, at least one block for
// CTR, an output of the rounded-up length for CBC encryption). in and out
// may be the same buffer. Reentrant: a schedule serves many threads.
#ifndef CRYPTO_AES_AESNI_H_
#define CRYPTO_AES_AESNI_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/aes/aes.h"

extern "C" {

// 0, or -1 for a null pointer, -2 for bits other than 128, 192 and 256;
// nothing is written on failure. rounds becomes 9, 11 or 13.
int aesni_set_encrypt_key(const uint8_t* user_key, int bits, AES_KEY* key);
int __aesni_set_encrypt_key(const uint8_t* user_key, int bits, AES_KEY* key);
// The equivalent inverse cipher's schedule; results as above.
int aesni_set_decrypt_key(const uint8_t* user_key, int bits, AES_KEY* key);

void aesni_encrypt(const uint8_t in[16], uint8_t out[16], const AES_KEY* key);
void aesni_decrypt(const uint8_t in[16], uint8_t out[16], const AES_KEY* key);

// ECB over the whole blocks of length; trailing bytes are left alone.
void aesni_ecb_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key,
                       int enc);
// CBC; ivec carries the chaining value in and out. Encryption pads a final
// partial block with zeros and writes it whole; decryption takes whole
// blocks (trailing bytes are neither read nor written).
void aesni_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key,
                       uint8_t ivec[16], int enc);
// XORs E(counter block j) into block j of in, for j < blocks: bytes 0-11 of
// ivec followed by BE32(ivec[12..15]) + j modulo 2^32 (never carrying into
// byte 11). ivec is only read.
void aesni_ctr32_encrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                                const AES_KEY* key, const uint8_t ivec[16]);
// XTS over one data unit of length bytes (at least 16), with ciphertext
// stealing. key1 is the data key (an encryption schedule to encrypt, a
// decryption schedule to decrypt), key2 the tweak key (always encryption);
// iv is only read. in may equal out.
void aesni_xts_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key1,
                       const AES_KEY* key2, const uint8_t iv[16]);
void aesni_xts_decrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key1,
                       const AES_KEY* key2, const uint8_t iv[16]);
// The bulk step of CCM over whole blocks, with an encryption schedule in
// both directions: block j is XORed with E(counter block j), bytes 0-7 of
// ivec then BE64(ivec[8..15]) + j modulo 2^64; cmac, read and written, is
// the CBC-MAC over the plaintext. ivec is only read.
void aesni_ccm64_encrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                                const AES_KEY* key, const uint8_t ivec[16], uint8_t cmac[16]);
void aesni_ccm64_decrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                                const AES_KEY* key, const uint8_t ivec[16], uint8_t cmac[16]);

}  // extern "C"

namespace crypto_internal {

// The two instruction sequences of the key expansion, which write the same
// bytes; aesni_set_encrypt_key picks one from the capability vector.
int AesniExpandKeyAssist(const uint8_t* user_key, int bits, AES_KEY* key);
int AesniExpandKeyShuffle(const uint8_t* user_key, int bits, AES_KEY* key);

}  // namespace crypto_internal

#endif  // CRYPTO_AES_AESNI_H_
