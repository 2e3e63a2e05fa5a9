// The AES block API: key schedules, single blocks (FIPS 197) and the ECB,
// CBC, CTR, OFB and CFB-128 modes (SP 800-38A) over caller-held keys and
// IVs, on the table-based kernels that run on every processor.
//
//   AES_KEY key;
//   if (AES_set_encrypt_key(user_key, 128, &key) != 0) ...;
//   AES_encrypt(block, block, &key);
//
// AES_KEY is the schedule record shared by all the library's AES kernels:
// round keys in FIPS 197 byte order followed by a round count whose meaning
// belongs to the kernel family that built it (Nr here, Nr - 1 for the
// AES-NI kernels). A schedule is used only by the family that built it;
// once built it is read-only and may serve any number of threads. The IV,
// position and keystream buffers of the modes belong to one caller.
#ifndef CRYPTO_AES_AES_H_
#define CRYPTO_AES_AES_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

#define AES_BLOCK_SIZE 16
#define AES_MAXNR 14

struct aes_key_st {
  uint32_t round_keys[4 * (AES_MAXNR + 1)];  // round key i at bytes 16i..16i+15
  unsigned rounds;
};
typedef struct aes_key_st AES_KEY;

#define AES_ENCRYPT 1
#define AES_DECRYPT 0

// 0, or -1 when user_key or key is null, -2 when bits is not 128, 192 or
// 256. An encryption schedule serves AES_encrypt and every mode but CBC
// decryption; a decryption schedule serves AES_decrypt and CBC decryption.
int AES_set_encrypt_key(const uint8_t* user_key, unsigned bits, AES_KEY* key);
int AES_set_decrypt_key(const uint8_t* user_key, unsigned bits, AES_KEY* key);

// One block; in may equal out.
void AES_encrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key);
void AES_decrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key);

// One block, encrypting when enc is AES_ENCRYPT (1), decrypting when 0;
// null pointers and other values of enc abort.
void AES_ecb_encrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key, const int enc);

// CBC over len bytes; ivec ends as the last ciphertext block, so a next
// call continues the chain.
void AES_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                     uint8_t* ivec, const int enc);

// The stream modes take an encryption schedule in both directions. ivec is
// the counter (CTR, 128-bit big-endian) or feedback block, *num (0-15) the
// position in the current keystream block, which ecount_buf holds for CTR.
void AES_ctr128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                        uint8_t ivec[AES_BLOCK_SIZE], uint8_t ecount_buf[AES_BLOCK_SIZE],
                        unsigned int* num);
void AES_ofb128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                        uint8_t* ivec, int* num);
void AES_cfb128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                        uint8_t* ivec, int* num, int enc);

}  // extern "C"

#endif  // CRYPTO_AES_AES_H_
