// The message-state routines that both AES-128-VCM implementations share:
// partial blocks, chunks left open between calls, associated data, the
// counter setup and the closing of the hash. They run against one
// implementation's primitives: the next keystream block and the two
// routines for whole chunks at a chunk boundary.
#ifndef CRYPTO_VMAC_MOO_AES128_VCM_INTERNAL_H_
#define CRYPTO_VMAC_MOO_AES128_VCM_INTERNAL_H_

#include <stdint.h>
#include <string.h>

#include "crypto/vmac/moo/aes128_vcm.h"
#include "crypto/vmac/poly127.h"

namespace crypto_internal {

struct VcmPrimitives {
  // Writes AES(counter) to out and advances the block counter.
  void (*next_keystream)(const aes128_vcm_key* key, aes128_vcm_state* state, uint8_t out[16]);
  // Encrypt or decrypt and hash the whole chunks of length, starting at a
  // chunk boundary; return the bytes consumed.
  int (*encrypt_full_blocks)(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* in,
                             int length, uint8_t* out);
  int (*decrypt_full_blocks)(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* in,
                             int length, uint8_t* out);
};

inline uint64_t LoadLE64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

inline u128 PolyKey1(const aes128_vcm_key* key) {
  return Make128(key->poly_key[1], key->poly_key[0]);
}
inline u128 PolyKey2(const aes128_vcm_key* key) {
  return Make128(key->poly_key[3], key->poly_key[2]);
}

// The NH value of a whole chunk, computed from zero.
inline u128 NhChunk(const aes128_vcm_key* key, const uint8_t* chunk) {
  u128 sum = 0;
  for (int j = 0; j < 8; j++) {
    sum += NhProduct(LoadLE64(chunk + 16 * j), LoadLE64(chunk + 16 * j + 8), key->nh_key[2 * j],
                     key->nh_key[2 * j + 1]);
  }
  return NhMask(sum);
}

// Absorbs a chunk's masked NH value: the first chunk since reset is added,
// every later one follows a multiplication by polynomial key 1.
inline void AbsorbChunk(const aes128_vcm_key* key, aes128_vcm_state* state, u128 nh, bool first) {
  u128 acc = Make128(state->poly_acc[1], state->poly_acc[0]);
  acc = first ? AddFold(acc, nh) : AddFold(MultiplyFold(acc, PolyKey1(key)), nh);
  state->poly_acc[0] = Lo(acc);
  state->poly_acc[1] = Hi(acc);
}

// Key setup after the round keys: the NH key and the polynomial keys from
// an AES-128 encryption of eight and two blocks.
void VcmDeriveKeys(aes128_vcm_key* key,
                   void (*encrypt_blocks)(const aes128_vcm_key* key, const uint8_t* in, int blocks,
                                          uint8_t* out));

void VcmSetCounter(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* nonce,
                   int length);
void VcmAadUpdate(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* data,
                  int length);
void VcmAadFinalize(const aes128_vcm_key* key, aes128_vcm_state* state);
void VcmEncryptUpdate(const VcmPrimitives& p, const aes128_vcm_key* key, aes128_vcm_state* state,
                      const uint8_t* in, int length, uint8_t* out);
void VcmDecryptUpdate(const VcmPrimitives& p, const aes128_vcm_key* key, aes128_vcm_state* state,
                      const uint8_t* in, int length, uint8_t* out);
void VcmFinalize(const VcmPrimitives& p, const aes128_vcm_key* key, aes128_vcm_state* state,
                 uint8_t tag[16]);

}  // namespace crypto_internal

// The operations of the AES-NI table; they run only where the processor
// has the AES instructions.
extern "C" {
void aes128_vcm_set_key_aesni(aes128_vcm_key* key, const uint8_t* key_bytes);
void aes128_vcm_set_counter_aesni(const aes128_vcm_key* key, aes128_vcm_state* state,
                                  const uint8_t* nonce, int length);
void aes128_vcm_encrypt_update_aesni(const aes128_vcm_key* key, aes128_vcm_state* state,
                                     const uint8_t* in, int length, uint8_t* out);
void aes128_vcm_decrypt_update_aesni(const aes128_vcm_key* key, aes128_vcm_state* state,
                                     const uint8_t* in, int length, uint8_t* out);
void aes128_vcm_aad_update_aesni(const aes128_vcm_key* key, aes128_vcm_state* state,
                                 const uint8_t* data, int length);
void aes128_vcm_aad_finalize_aesni(const aes128_vcm_key* key, aes128_vcm_state* state);
void aes128_vcm_finalize_aesni(const aes128_vcm_key* key, aes128_vcm_state* state, uint8_t tag[16]);
}  // extern "C"

#endif  // CRYPTO_VMAC_MOO_AES128_VCM_INTERNAL_H_
