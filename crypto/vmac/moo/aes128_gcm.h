// A streaming AES-128-GCM kernel (128-bit tags) for processors with AES-NI,
// PCLMULQDQ and SSSE3: the accelerated main road of the AES-128-GCM record
// suite. Results are those of standard GCM for every key, IV length,
// associated data and payload; data may arrive in pieces of any length.
//
//   if (!aes128_gcm_is_supported()) ... use the crypto library's GCM ...
//   aes128_gcm_key key;  aes128_gcm_set_key(&key, key16);      // once
//   aes128_gcm_state st;                                      // per message
//   aes128_gcm_reset(&st);
//   aes128_gcm_set_counter(&key, &st, iv, 12);
//   aes128_gcm_aad_update(&key, &st, aad, aad_len);  aes128_gcm_aad_finalize(&key, &st);
//   aes128_gcm_encrypt_update(&key, &st, in, len, out);      // in may be out
//   aes128_gcm_finalize(&key, &st, tag);
//
// The kernel checks nothing and compares no tags (the caller compares the
// received tag in constant time). Lengths are non-negative; no associated
// data after the first payload byte; one finalize per message. A keyed
// context is read-only and may serve any number of threads, each with its
// own state. Both records are 16-byte aligned by their type.
#ifndef CRYPTO_VMAC_MOO_AES128_GCM_H_
#define CRYPTO_VMAC_MOO_AES128_GCM_H_

#include <stdint.h>

extern "C" {

typedef struct {
  alignas(16) uint8_t round_keys[11][16];  // FIPS 197 schedule, AES state byte order
  uint8_t hash_key_powers[4][16];          // H, H^2, H^3, H^4 in the hash-key form
} aes128_gcm_key;

typedef struct {
  // The next counter block as four words, each the byte swap of the
  // block's big-endian word: word 3, the GCM counter, counts natively.
  alignas(16) uint32_t counter[4];
  uint8_t initial_counter[16];  // J0 in block byte order
  uint8_t hash[16];             // the GHASH accumulator, bytes reversed
  uint8_t keystream[16];        // keystream of the payload block in progress
  uint8_t partial[16];          // associated data or ciphertext of that block
  uint64_t aad_length;
  uint64_t data_length;
} aes128_gcm_state;

void aes128_gcm_set_key(aes128_gcm_key* key, const uint8_t key_bytes[16]);
// Zeroes the hash and both lengths.
void aes128_gcm_reset(aes128_gcm_state* state);
// A 12-byte IV gives J0 = IV || 00000001; other lengths, 0 included, go
// through GHASH. Touches only counter and initial_counter.
void aes128_gcm_set_counter(const aes128_gcm_key* key, aes128_gcm_state* state, const uint8_t* iv,
                            int iv_length);
void aes128_gcm_set_counter12(aes128_gcm_state* state, const uint8_t iv[12]);
void aes128_gcm_aad_update(const aes128_gcm_key* key, aes128_gcm_state* state, const uint8_t* data,
                           int length);
// Pads and hashes a trailing partial block of associated data.
void aes128_gcm_aad_finalize(const aes128_gcm_key* key, aes128_gcm_state* state);
void aes128_gcm_encrypt_update(const aes128_gcm_key* key, aes128_gcm_state* state,
                               const uint8_t* in, int length, uint8_t* out);
void aes128_gcm_decrypt_update(const aes128_gcm_key* key, aes128_gcm_state* state,
                               const uint8_t* in, int length, uint8_t* out);
// Writes the 16-byte tag. Not idempotent: it hashes the length block.
void aes128_gcm_finalize(const aes128_gcm_key* key, aes128_gcm_state* state, uint8_t tag[16]);
// 1 when the processor has AES-NI, PCLMULQDQ and SSSE3, else 0.
int aes128_gcm_is_supported(void);

}  // extern "C"

#endif  // CRYPTO_VMAC_MOO_AES128_GCM_H_
