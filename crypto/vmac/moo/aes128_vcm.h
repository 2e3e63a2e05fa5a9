// AES-128-VCM, the system's own authenticated encryption over AES-128:
// counter mode with a 32-bit little-endian block counter, and a 16-byte tag
// from an NH hash over 128-byte chunks of the associated data and of the
// ciphertext, accumulated modulo 2^127 - 1 and masked by one more AES
// block. Two implementations, the portable table-driven one and the AES-NI
// kernel, give identical results; one is selected for the process when the
// library is loaded, and the public functions call it through its table.
//
//   aes128_vcm_key key;  aes128_vcm_set_key(&key, key16);          // once
//   aes128_vcm_state st;                                           // per message
//   aes128_vcm_reset(&key, &st);
//   aes128_vcm_set_counter12(&st, nonce12);
//   aes128_vcm_aad_update(&key, &st, aad, aad_len);  aes128_vcm_aad_finalize(&key, &st);
//   aes128_vcm_encrypt_update(&key, &st, in, len, out);           // in may be out
//   aes128_vcm_finalize(&key, &st, tag);
//
// Nothing is checked: the caller gives a 16-byte key, non-negative lengths,
// the calling order above, fewer than 2^32 blocks per message, and compares
// received tags itself in constant time. A key context is valid only with
// the implementation that filled it; once filled it is read-only and may
// serve any number of threads, each with its own message state.
#ifndef CRYPTO_VMAC_MOO_AES128_VCM_H_
#define CRYPTO_VMAC_MOO_AES128_VCM_H_

#include <stdint.h>

extern "C" {

typedef struct {
  // Portable: 44 words, each four schedule bytes read big-endian. AES-NI:
  // 11 round keys in the byte order of the AES state.
  alignas(16) uint32_t round_keys[44];
  uint64_t nh_key[16];
  uint64_t poly_key[4];  // key 1 low, high; key 2 low, high
} aes128_vcm_key;

typedef struct {
  // Bytes 0-3: the block counter, little-endian; 4-15: the nonce.
  alignas(16) uint8_t counter[16];
  uint64_t poly_acc[2];  // low, high
  uint64_t nh_sum[2];    // low, high: the NH sum of an open chunk
  uint8_t keystream[16];
  uint8_t partial[16];
  // Bits 0-3 count the bytes of the open block, bits 4-6 its index in the
  // open chunk.
  uint64_t aad_length;
  uint64_t data_length;
} aes128_vcm_state;

typedef struct {
  void (*set_key)(aes128_vcm_key* key, const uint8_t* key_bytes);
  void (*set_counter)(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* nonce,
                      int length);
  void (*reset)(const aes128_vcm_key* key, aes128_vcm_state* state);
  void (*encrypt_update)(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* in,
                         int length, uint8_t* out);
  void (*decrypt_update)(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* in,
                         int length, uint8_t* out);
  void (*aad_update)(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* data,
                     int length);
  void (*aad_finalize)(const aes128_vcm_key* key, aes128_vcm_state* state);
  void (*finalize)(const aes128_vcm_key* key, aes128_vcm_state* state, uint8_t tag[16]);
  int32_t is_supported;
} aes128_vcm_vtable;

// The portable table (is_supported 1) and the AES-NI table (is_supported
// ECX bit 25 of CPUID leaf 1, 0x2000000, written when the library loads).
extern const aes128_vcm_vtable aes128_vcm_vtable_default;
extern aes128_vcm_vtable aes128_vcm_vtable_aesni;

void aes128_vcm_set_key(aes128_vcm_key* key, const uint8_t key_bytes[16]);
// Starts a message: the accumulator becomes polynomial key 1, both lengths 0.
void aes128_vcm_reset(const aes128_vcm_key* key, aes128_vcm_state* state);
// Counter block 01 00 00 00 followed by the 12 nonce bytes.
void aes128_vcm_set_counter12(aes128_vcm_state* state, const uint8_t nonce[12]);
// 12 bytes as above; any other length gives a counter block derived from
// the nonce by the hash, without AES.
void aes128_vcm_set_counter(const aes128_vcm_key* key, aes128_vcm_state* state,
                            const uint8_t* nonce, int length);
void aes128_vcm_aad_update(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* data,
                           int length);
// Closes the associated data; harmless when there was none.
void aes128_vcm_aad_finalize(const aes128_vcm_key* key, aes128_vcm_state* state);
void aes128_vcm_encrypt_update(const aes128_vcm_key* key, aes128_vcm_state* state,
                               const uint8_t* in, int length, uint8_t* out);
void aes128_vcm_decrypt_update(const aes128_vcm_key* key, aes128_vcm_state* state,
                               const uint8_t* in, int length, uint8_t* out);
// Closes the text and writes the 16-byte tag.
void aes128_vcm_finalize(const aes128_vcm_key* key, aes128_vcm_state* state, uint8_t tag[16]);
// The selected table's is_supported: never 0.
int aes128_vcm_is_supported(void);
const aes128_vcm_vtable* aes128_vcm_impl(void);

}  // extern "C"

#endif  // CRYPTO_VMAC_MOO_AES128_VCM_H_
