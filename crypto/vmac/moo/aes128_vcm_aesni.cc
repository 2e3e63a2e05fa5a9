// The AES-NI implementation of AES-128-VCM. Whole chunks run eight AES
// blocks round by round with the NH products of a chunk placed between
// the rounds: on encryption those of the chunk encrypted before (software
// pipelining), on decryption those of the chunk's own input. Everything
// else is the shared message-state code over this file's keystream block.
#include <immintrin.h>
#include <string.h>

#include "crypto/aes/aesni.h"
#include "crypto/mem.h"
#include "crypto/target_region.h"
#include "crypto/vmac/moo/aes128_vcm.h"
#include "crypto/vmac/moo/aes128_vcm_internal.h"
#include "crypto/vmac/poly127.h"

TESSEL_TARGET_BEGIN("aes,sse4.1,ssse3")

namespace {

using crypto_internal::AbsorbChunk;
using crypto_internal::AddFold;
using crypto_internal::Hi;
using crypto_internal::Lo;
using crypto_internal::LoadLE64;
using crypto_internal::Make128;
using crypto_internal::MultiplyFold;
using crypto_internal::NhChunk;
using crypto_internal::NhMask;
using crypto_internal::NhProduct;
using crypto_internal::PolyKey1;
using crypto_internal::u128;
using crypto_internal::VcmPrimitives;

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// The block counter is lane 0, a 32-bit addition that never carries into
// the nonce.
inline __m128i Advance(__m128i counter, int n) {
  return _mm_add_epi32(counter, _mm_setr_epi32(n, 0, 0, 0));
}

struct RoundKeys {
  __m128i k[11];
  explicit RoundKeys(const aes128_vcm_key* key) {
    for (int i = 0; i < 11; i++) {
      k[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(key->round_keys) + i);
    }
  }
};

inline __m128i EncryptBlock(const RoundKeys& rk, __m128i b) {
  b = _mm_xor_si128(b, rk.k[0]);
  for (int r = 1; r < 10; r++) b = _mm_aesenc_si128(b, rk.k[r]);
  return _mm_aesenclast_si128(b, rk.k[10]);
}

void NextKeystream(const aes128_vcm_key* key, aes128_vcm_state* state, uint8_t out[16]) {
  __m128i* counter = reinterpret_cast<__m128i*>(state->counter);
  const __m128i c = _mm_load_si128(counter);
  Store(out, EncryptBlock(RoundKeys(key), c));
  _mm_store_si128(counter, Advance(c, 1));
}

void EncryptBlocks(const aes128_vcm_key* key, const uint8_t* in, int blocks, uint8_t* out) {
  const RoundKeys rk(key);
  if (blocks == 8) {
    __m128i b[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; j++) b[j] = _mm_xor_si128(Load(in + 16 * j), rk.k[0]);
#pragma GCC unroll 9
    for (int r = 1; r < 10; r++) {
#pragma GCC unroll 8
      for (int j = 0; j < 8; j++) b[j] = _mm_aesenc_si128(b[j], rk.k[r]);
    }
#pragma GCC unroll 8
    for (int j = 0; j < 8; j++) Store(out + 16 * j, _mm_aesenclast_si128(b[j], rk.k[10]));
    return;
  }
  for (int i = 0; i < blocks; i++) Store(out + 16 * i, EncryptBlock(rk, Load(in + 16 * i)));
}

// Eight keystream blocks from *counter (advanced by 8) XORed with in into
// out, with the NH sum of the 128 bytes at nh_source (null for none)
// computed between rounds 1 to 8. nh_source is read before out is written.
inline u128 Crypt8(const RoundKeys& rk, const uint64_t* nh_key, __m128i* counter,
                   const uint8_t* nh_source, const uint8_t* in, uint8_t* out) {
  __m128i b[8];
#pragma GCC unroll 8
  for (int j = 0; j < 8; j++) b[j] = _mm_xor_si128(Advance(*counter, j), rk.k[0]);
  *counter = Advance(*counter, 8);
  u128 sum = 0;
#pragma GCC unroll 8
  for (int r = 1; r <= 8; r++) {
    if (nh_source != nullptr) {
      const uint8_t* m = nh_source + 16 * (r - 1);
      sum += NhProduct(LoadLE64(m), LoadLE64(m + 8), nh_key[2 * r - 2], nh_key[2 * r - 1]);
    }
#pragma GCC unroll 8
    for (int j = 0; j < 8; j++) b[j] = _mm_aesenc_si128(b[j], rk.k[r]);
  }
#pragma GCC unroll 8
  for (int j = 0; j < 8; j++)
    b[j] = _mm_aesenclast_si128(_mm_aesenc_si128(b[j], rk.k[9]), rk.k[10]);
#pragma GCC unroll 8
  for (int j = 0; j < 8; j++) Store(out + 16 * j, _mm_xor_si128(b[j], Load(in + 16 * j)));
  return NhMask(sum);
}

inline u128 Accumulator(const aes128_vcm_state* state) {
  return Make128(state->poly_acc[1], state->poly_acc[0]);
}

inline void SetAccumulator(aes128_vcm_state* state, u128 acc) {
  state->poly_acc[0] = Lo(acc);
  state->poly_acc[1] = Hi(acc);
}

int encrypt_full_blocks(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* in,
                        int length, uint8_t* out) {
  const RoundKeys rk(key);
  int n = length / 128;
  const int total = 128 * n;
  __m128i counter = _mm_load_si128(reinterpret_cast<const __m128i*>(state->counter));
  if (n >= 1 && state->aad_length == 0 && state->data_length == 0) {
    // Nothing absorbed since reset: the first chunk is added.
    Crypt8(rk, key->nh_key, &counter, nullptr, in, out);
    AbsorbChunk(key, state, NhChunk(key, out), true);
    n--;
    in += 128;
    out += 128;
  }
  if (n >= 1) {
    const u128 k1 = PolyKey1(key);
    u128 acc = Accumulator(state);
    Crypt8(rk, key->nh_key, &counter, nullptr, in, out);
    const uint8_t* previous = out;
    for (n--, in += 128, out += 128; n > 0; n--, in += 128, out += 128) {
      const u128 nh = Crypt8(rk, key->nh_key, &counter, previous, in, out);
      acc = AddFold(MultiplyFold(acc, k1), nh);
      previous = out;
    }
    SetAccumulator(state, AddFold(MultiplyFold(acc, k1), NhChunk(key, previous)));
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(state->counter), counter);
  state->data_length += total;
  return total;
}

int decrypt_full_blocks(const aes128_vcm_key* key, aes128_vcm_state* state, const uint8_t* in,
                        int length, uint8_t* out) {
  const RoundKeys rk(key);
  int n = length / 128;
  const int total = 128 * n;
  __m128i counter = _mm_load_si128(reinterpret_cast<const __m128i*>(state->counter));
  const u128 k1 = PolyKey1(key);
  u128 acc = Accumulator(state);
  if (n >= 1 && state->aad_length == 0 && state->data_length == 0) {
    acc = AddFold(acc, Crypt8(rk, key->nh_key, &counter, in, in, out));
    n--;
    in += 128;
    out += 128;
  }
  for (; n > 0; n--, in += 128, out += 128) {
    acc = AddFold(MultiplyFold(acc, k1), Crypt8(rk, key->nh_key, &counter, in, in, out));
  }
  SetAccumulator(state, acc);
  _mm_store_si128(reinterpret_cast<__m128i*>(state->counter), counter);
  state->data_length += total;
  return total;
}

constexpr VcmPrimitives kAesni = {NextKeystream, encrypt_full_blocks, decrypt_full_blocks};

}  // namespace

void aes128_vcm_set_key_aesni(aes128_vcm_key* key, const uint8_t* key_bytes) {
  AES_KEY schedule;
  crypto_internal::AesniExpandKeyAssist(key_bytes, 128, &schedule);
  memcpy(key->round_keys, schedule.round_keys, sizeof(key->round_keys));
  TESSEL_cleanse(&schedule, sizeof(schedule));
  crypto_internal::VcmDeriveKeys(key, EncryptBlocks);
}

void aes128_vcm_set_counter_aesni(const aes128_vcm_key* key, aes128_vcm_state* state,
                                  const uint8_t* nonce, int length) {
  crypto_internal::VcmSetCounter(key, state, nonce, length);
}

void aes128_vcm_encrypt_update_aesni(const aes128_vcm_key* key, aes128_vcm_state* state,
                                     const uint8_t* in, int length, uint8_t* out) {
  crypto_internal::VcmEncryptUpdate(kAesni, key, state, in, length, out);
}

void aes128_vcm_decrypt_update_aesni(const aes128_vcm_key* key, aes128_vcm_state* state,
                                     const uint8_t* in, int length, uint8_t* out) {
  crypto_internal::VcmDecryptUpdate(kAesni, key, state, in, length, out);
}

void aes128_vcm_aad_update_aesni(const aes128_vcm_key* key, aes128_vcm_state* state,
                                 const uint8_t* data, int length) {
  crypto_internal::VcmAadUpdate(key, state, data, length);
}

void aes128_vcm_aad_finalize_aesni(const aes128_vcm_key* key, aes128_vcm_state* state) {
  crypto_internal::VcmAadFinalize(key, state);
}

void aes128_vcm_finalize_aesni(const aes128_vcm_key* key, aes128_vcm_state* state,
                               uint8_t tag[16]) {
  crypto_internal::VcmFinalize(kAesni, key, state, tag);
}

TESSEL_TARGET_END

aes128_vcm_vtable aes128_vcm_vtable_aesni = {
    aes128_vcm_set_key_aesni,        aes128_vcm_set_counter_aesni,    aes128_vcm_reset,
    aes128_vcm_encrypt_update_aesni, aes128_vcm_decrypt_update_aesni, aes128_vcm_aad_update_aesni,
    aes128_vcm_aad_finalize_aesni,   aes128_vcm_finalize_aesni,       0};
