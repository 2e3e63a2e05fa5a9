// The kernel is written with the compiler's vector intrinsics; everything
// after the feature test is compiled for AES-NI, PCLMULQDQ and SSSE3, and
// runs only once the caller saw aes128_gcm_is_supported return 1.
#include "crypto/vmac/moo/aes128_gcm.h"

#include <immintrin.h>
#include <string.h>

#include "crypto/aes/aesni.h"
#include "crypto/cpu.h"
#include "crypto/mem.h"
#include "crypto/target_region.h"

namespace {

// Written once by the load-time initialiser, which runs after the
// capability vector is filled (priority 101) and before any caller.
int is_supported = 0;

constexpr uint32_t kGcmFeatures = kTesselCap1Aesni | kTesselCap1Pclmul | kTesselCap1Ssse3;

__attribute__((constructor(102))) void initialize_cpuid() {
  is_supported = (TESSEL_ia32cap_P[1] & kGcmFeatures) == kGcmFeatures ? 1 : 0;
}

}  // namespace

int aes128_gcm_is_supported(void) { return is_supported; }

TESSEL_TARGET_BEGIN("aes,pclmul,ssse3,sse4.1")

namespace {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Reverses the 16 bytes: GCM blocks to the accumulator's order and back.
inline __m128i Reverse(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

// Counter words to the block they name, and back (the same shuffle).
inline __m128i SwapWords(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
}

inline __m128i Increment(__m128i counter, int n) {
  return _mm_add_epi32(counter, _mm_setr_epi32(0, 0, 0, n));
}

struct RoundKeys {
  __m128i k[11];
  explicit RoundKeys(const aes128_gcm_key* key) {
    for (int i = 0; i < 11; i++)
      k[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(key->round_keys[i]));
  }
};

inline __m128i EncryptBlock(const RoundKeys& rk, __m128i b) {
  b = _mm_xor_si128(b, rk.k[0]);
  for (int r = 1; r < 10; r++) b = _mm_aesenc_si128(b, rk.k[r]);
  return _mm_aesenclast_si128(b, rk.k[10]);
}

// The unreduced 256-bit carry-less product of Karatsuba's three parts,
// summed over several products before one reduction.
struct Product {
  __m128i lo, hi, mid;
};

inline Product Multiply(__m128i a, __m128i h) {
  const __m128i a_sum = _mm_xor_si128(a, _mm_shuffle_epi32(a, 0x4e));
  const __m128i h_sum = _mm_xor_si128(h, _mm_shuffle_epi32(h, 0x4e));
  return {_mm_clmulepi64_si128(a, h, 0x00), _mm_clmulepi64_si128(a, h, 0x11),
          _mm_clmulepi64_si128(a_sum, h_sum, 0x00)};
}

inline void Accumulate(Product* sum, const Product& p) {
  sum->lo = _mm_xor_si128(sum->lo, p.lo);
  sum->hi = _mm_xor_si128(sum->hi, p.hi);
  sum->mid = _mm_xor_si128(sum->mid, p.mid);
}

// Reduces modulo x^128 + x^7 + x^2 + x + 1 in the bit-reflected form, by
// shifts and XORs in two phases. With the key in the hash-key form, the
// result needs no further shift.
inline __m128i Reduce(const Product& p) {
  const __m128i mid = _mm_xor_si128(p.mid, _mm_xor_si128(p.lo, p.hi));
  __m128i lo = _mm_xor_si128(p.lo, _mm_slli_si128(mid, 8));
  __m128i hi = _mm_xor_si128(p.hi, _mm_srli_si128(mid, 8));
  const __m128i t1 = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi64(lo, 63), _mm_slli_epi64(lo, 62)),
                                   _mm_slli_epi64(lo, 57));
  lo = _mm_xor_si128(lo, _mm_slli_si128(t1, 8));
  hi = _mm_xor_si128(hi, _mm_srli_si128(t1, 8));
  const __m128i t2 = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(lo, 1), _mm_srli_epi64(lo, 2)),
                                   _mm_srli_epi64(lo, 7));
  return _mm_xor_si128(_mm_xor_si128(hi, lo), t2);
}

struct HashKeys {
  __m128i h[4];  // H^1 .. H^4
  explicit HashKeys(const aes128_gcm_key* key) {
    for (int i = 0; i < 4; i++)
      h[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(key->hash_key_powers[i]));
  }
};

// acc * H for one GCM block b.
inline __m128i HashBlock(const HashKeys& hk, __m128i acc, __m128i b) {
  return Reduce(Multiply(_mm_xor_si128(acc, Reverse(b)), hk.h[0]));
}

// (acc + b0) H^4 + b1 H^3 + b2 H^2 + b3 H, reduced once.
inline __m128i HashFour(const HashKeys& hk, __m128i acc, const __m128i b[4]) {
  Product sum = Multiply(_mm_xor_si128(acc, Reverse(b[0])), hk.h[3]);
  Accumulate(&sum, Multiply(Reverse(b[1]), hk.h[2]));
  Accumulate(&sum, Multiply(Reverse(b[2]), hk.h[1]));
  Accumulate(&sum, Multiply(Reverse(b[3]), hk.h[0]));
  return Reduce(sum);
}

inline __m128i* Acc(aes128_gcm_state* state) { return reinterpret_cast<__m128i*>(state->hash); }
inline __m128i* Counter(aes128_gcm_state* state) {
  return reinterpret_cast<__m128i*>(state->counter);
}

// --- Associated data -------------------------------------------------------

int hash_partial_block(aes128_gcm_state* state, const uint8_t* data, int length) {
  memcpy(state->partial + state->aad_length % 16, data, length);
  state->aad_length += length;
  return length;
}

int hash_partial_block_end(const HashKeys& hk, aes128_gcm_state* state, const uint8_t* data) {
  const int n = 16 - static_cast<int>(state->aad_length % 16);
  memcpy(state->partial + 16 - n, data, n);
  _mm_store_si128(Acc(state), HashBlock(hk, _mm_load_si128(Acc(state)), Load(state->partial)));
  state->aad_length += n;
  return n;
}

int hash_64_byte_blocks(const HashKeys& hk, aes128_gcm_state* state, const uint8_t* data,
                        int length) {
  __m128i acc = _mm_load_si128(Acc(state));
  int done = 0;
  for (; length - done >= 64; done += 64) {
    const __m128i b[4] = {Load(data + done), Load(data + done + 16), Load(data + done + 32),
                          Load(data + done + 48)};
    acc = HashFour(hk, acc, b);
  }
  _mm_store_si128(Acc(state), acc);
  state->aad_length += done;
  return done;
}

int hash_16_byte_blocks(const HashKeys& hk, aes128_gcm_state* state, const uint8_t* data,
                        int length) {
  __m128i acc = _mm_load_si128(Acc(state));
  int done = 0;
  for (; length - done >= 16; done += 16) acc = HashBlock(hk, acc, Load(data + done));
  _mm_store_si128(Acc(state), acc);
  state->aad_length += done;
  return done;
}

// --- Payload ---------------------------------------------------------------

// XORs length bytes with the keystream from the payload position.
void xor_from_partial(aes128_gcm_state* state, const uint8_t* in, int length, uint8_t* out) {
  const int a = static_cast<int>(state->data_length % 16);
  for (int i = 0; i < length; i++) out[i] = in[i] ^ state->keystream[a + i];
}

// Encrypts counter into keystream, advances counter and XORs length bytes.
void otp16(const RoundKeys& rk, aes128_gcm_state* state, const uint8_t* in, int length,
           uint8_t* out) {
  const __m128i counter = _mm_load_si128(Counter(state));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state->keystream),
                   EncryptBlock(rk, SwapWords(counter)));
  _mm_store_si128(Counter(state), Increment(counter, 1));
  for (int i = 0; i < length; i++) out[i] = in[i] ^ state->keystream[i];
}

// Continues the open block without completing it. ciphertext is the input
// on decryption and the output on encryption.
template <bool kEncrypt>
int crypt_partial(aes128_gcm_state* state, const uint8_t* in, int length, uint8_t* out) {
  const int a = static_cast<int>(state->data_length % 16);
  if (kEncrypt) {
    xor_from_partial(state, in, length, out);
    memcpy(state->partial + a, out, length);
  } else {
    memcpy(state->partial + a, in, length);  // before out, which may be in
    xor_from_partial(state, state->partial + a, length, out);
  }
  state->data_length += length;
  return length;
}

template <bool kEncrypt>
int crypt_partial_end(const HashKeys& hk, aes128_gcm_state* state, const uint8_t* in,
                      uint8_t* out) {
  const int n = 16 - static_cast<int>(state->data_length % 16);
  crypt_partial<kEncrypt>(state, in, n, out);
  _mm_store_si128(Acc(state), HashBlock(hk, _mm_load_si128(Acc(state)), Load(state->partial)));
  return n;
}

template <bool kEncrypt>
int crypt_partial_start(const RoundKeys& rk, aes128_gcm_state* state, const uint8_t* in, int length,
                        uint8_t* out) {
  if (kEncrypt) {
    otp16(rk, state, in, length, out);
    memcpy(state->partial, out, length);
  } else {
    memcpy(state->partial, in, length);
    otp16(rk, state, state->partial, length, out);
  }
  state->data_length += length;
  return length;
}

// Hashes block j of eight ciphertext blocks c: blocks 0-3 and 4-7 form the
// two groups of four, each reduced once, at j = 3 and j = 7.
inline void HashStep(const HashKeys& hk, const __m128i c[8], int j, __m128i* acc, Product* sum) {
  const int g = j & 3;
  const __m128i x = Reverse(c[j]);
  if (g == 0) {
    *sum = Multiply(_mm_xor_si128(*acc, x), hk.h[3]);
  } else {
    Accumulate(sum, Multiply(x, hk.h[3 - g]));
  }
  if (g == 3) *acc = Reduce(*sum);
}

// The keystream of eight counter blocks, their rounds interleaved, with
// the hashing of eight other blocks spread over rounds 1 to 8 (none when
// to_hash is null).
inline void Keystream8(const RoundKeys& rk, const HashKeys& hk, __m128i* counter,
                       const __m128i* to_hash, __m128i* acc, __m128i b[8]) {
#pragma GCC unroll 8
  for (int j = 0; j < 8; j++) b[j] = _mm_xor_si128(SwapWords(Increment(*counter, j)), rk.k[0]);
  *counter = Increment(*counter, 8);
  Product sum = {};  // set at round 1; zeroed for flow checks that cannot see it
#pragma GCC unroll 9
  for (int r = 1; r < 10; r++) {
#pragma GCC unroll 8
    for (int j = 0; j < 8; j++) b[j] = _mm_aesenc_si128(b[j], rk.k[r]);
    if (to_hash != nullptr && r <= 8) HashStep(hk, to_hash, r - 1, acc, &sum);
  }
#pragma GCC unroll 8
  for (int j = 0; j < 8; j++) b[j] = _mm_aesenclast_si128(b[j], rk.k[10]);
}

// 128 bytes at a time, eight counter blocks in flight. Decryption hashes
// each group's input during its own rounds; encryption hashes a group's
// output during the rounds of the next, and the last group after the loop.
template <bool kEncrypt>
int crypt128(const RoundKeys& rk, const HashKeys& hk, aes128_gcm_state* state, const uint8_t* in,
             int length, uint8_t* out) {
  __m128i counter = _mm_load_si128(Counter(state));
  __m128i acc = _mm_load_si128(Acc(state));
  int done = 0;
  __m128i pending[8];
  bool have_pending = false;
  for (; length - done >= 128; done += 128) {
    __m128i b[8], c[8];
    if (kEncrypt) {
      Keystream8(rk, hk, &counter, have_pending ? pending : nullptr, &acc, b);
#pragma GCC unroll 8
      for (int j = 0; j < 8; j++) {
        pending[j] = _mm_xor_si128(b[j], Load(in + done + 16 * j));
        Store(out + done + 16 * j, pending[j]);
      }
      have_pending = true;
    } else {
#pragma GCC unroll 8
      for (int j = 0; j < 8; j++) c[j] = Load(in + done + 16 * j);
      Keystream8(rk, hk, &counter, c, &acc, b);
#pragma GCC unroll 8
      for (int j = 0; j < 8; j++) Store(out + done + 16 * j, _mm_xor_si128(b[j], c[j]));
    }
  }
  if (have_pending) {
    acc = HashFour(hk, acc, pending);
    acc = HashFour(hk, acc, pending + 4);
  }
  _mm_store_si128(Counter(state), counter);
  _mm_store_si128(Acc(state), acc);
  state->data_length += done;
  return done;
}

template <bool kEncrypt>
int crypt_single_blocks(const RoundKeys& rk, const HashKeys& hk, aes128_gcm_state* state,
                        const uint8_t* in, int length, uint8_t* out) {
  __m128i counter = _mm_load_si128(Counter(state));
  __m128i acc = _mm_load_si128(Acc(state));
  int done = 0;
  for (; length - done >= 16; done += 16) {
    const __m128i keystream = EncryptBlock(rk, SwapWords(counter));
    counter = Increment(counter, 1);
    const __m128i input = Load(in + done);
    const __m128i output = _mm_xor_si128(input, keystream);
    Store(out + done, output);
    acc = HashBlock(hk, acc, kEncrypt ? output : input);
  }
  _mm_store_si128(Counter(state), counter);
  _mm_store_si128(Acc(state), acc);
  state->data_length += done;
  return done;
}

template <bool kEncrypt>
void crypt_update(const aes128_gcm_key* key, aes128_gcm_state* state, const uint8_t* in, int length,
                  uint8_t* out) {
  if (length == 0) return;  // callers may pass null buffers with it
  const RoundKeys rk(key);
  const HashKeys hk(key);
  int done = 0;
  const int a = static_cast<int>(state->data_length % 16);
  if (a > 0) {
    if (a + length < 16) {
      crypt_partial<kEncrypt>(state, in, length, out);
      return;
    }
    done = crypt_partial_end<kEncrypt>(hk, state, in, out);
  }
  done += crypt128<kEncrypt>(rk, hk, state, in + done, length - done, out + done);
  done += crypt_single_blocks<kEncrypt>(rk, hk, state, in + done, length - done, out + done);
  if (done < length) crypt_partial_start<kEncrypt>(rk, state, in + done, length - done, out + done);
}

// The hash-key form of a GCM element: its big-endian value shifted left by
// one bit, reduced with 0xC2000000000000000000000000000001.
__m128i HashKeyForm(__m128i element) {
  uint8_t bytes[16];
  Store(bytes, element);
  uint64_t hi = 0, lo = 0;
  for (int i = 0; i < 8; i++) {
    hi = (hi << 8) | bytes[i];
    lo = (lo << 8) | bytes[8 + i];
  }
  const bool carry = (hi >> 63) != 0;
  hi = (hi << 1) | (lo >> 63);
  lo <<= 1;
  if (carry) {
    hi ^= 0xc200000000000000ull;
    lo ^= 1;
  }
  return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}

}  // namespace

void aes128_gcm_set_key(aes128_gcm_key* key, const uint8_t key_bytes[16]) {
  AES_KEY schedule;
  crypto_internal::AesniExpandKeyAssist(key_bytes, 128, &schedule);
  memcpy(key->round_keys, schedule.round_keys, sizeof(key->round_keys));
  TESSEL_cleanse(&schedule, sizeof(schedule));
  const RoundKeys rk(key);
  const __m128i h = HashKeyForm(EncryptBlock(rk, _mm_setzero_si128()));
  __m128i power = h;
  for (int i = 0; i < 4; i++) {
    _mm_store_si128(reinterpret_cast<__m128i*>(key->hash_key_powers[i]), power);
    power = Reduce(Multiply(power, h));
  }
}

void aes128_gcm_reset(aes128_gcm_state* state) {
  memset(state->hash, 0, sizeof(state->hash));
  state->aad_length = 0;
  state->data_length = 0;
}

void aes128_gcm_set_counter12(aes128_gcm_state* state, const uint8_t iv[12]) {
  uint8_t block[16] = {};
  memcpy(block, iv, 12);
  block[15] = 1;
  memcpy(state->initial_counter, block, 16);
  _mm_store_si128(Counter(state), Increment(SwapWords(Load(block)), 1));
}

void aes128_gcm_set_counter(const aes128_gcm_key* key, aes128_gcm_state* state, const uint8_t* iv,
                            int iv_length) {
  if (iv_length == 12) {
    aes128_gcm_set_counter12(state, iv);
    return;
  }
  aes128_gcm_state scratch;
  aes128_gcm_reset(&scratch);
  aes128_gcm_aad_update(key, &scratch, iv, iv_length);
  aes128_gcm_aad_finalize(key, &scratch);
  uint8_t length_block[16] = {};
  const uint64_t bits = static_cast<uint64_t>(iv_length) * 8;
  for (int i = 0; i < 8; i++) length_block[15 - i] = static_cast<uint8_t>(bits >> (8 * i));
  hash_16_byte_blocks(HashKeys(key), &scratch, length_block, 16);
  const __m128i j0 = Reverse(_mm_load_si128(Acc(&scratch)));
  Store(state->initial_counter, j0);
  _mm_store_si128(Counter(state), Increment(SwapWords(j0), 1));
}

void aes128_gcm_aad_update(const aes128_gcm_key* key, aes128_gcm_state* state, const uint8_t* data,
                           int length) {
  if (length == 0) return;
  const HashKeys hk(key);
  int done = 0;
  const int a = static_cast<int>(state->aad_length % 16);
  if (a > 0) {
    if (a + length < 16) {
      hash_partial_block(state, data, length);
      return;
    }
    done = hash_partial_block_end(hk, state, data);
  }
  done += hash_64_byte_blocks(hk, state, data + done, length - done);
  done += hash_16_byte_blocks(hk, state, data + done, length - done);
  if (done < length) hash_partial_block(state, data + done, length - done);
}

void aes128_gcm_aad_finalize(const aes128_gcm_key* key, aes128_gcm_state* state) {
  const int a = static_cast<int>(state->aad_length % 16);
  if (a == 0) return;
  memset(state->partial + a, 0, 16 - a);
  _mm_store_si128(Acc(state),
                  HashBlock(HashKeys(key), _mm_load_si128(Acc(state)), Load(state->partial)));
}

void aes128_gcm_encrypt_update(const aes128_gcm_key* key, aes128_gcm_state* state,
                               const uint8_t* in, int length, uint8_t* out) {
  crypt_update<true>(key, state, in, length, out);
}

void aes128_gcm_decrypt_update(const aes128_gcm_key* key, aes128_gcm_state* state,
                               const uint8_t* in, int length, uint8_t* out) {
  crypt_update<false>(key, state, in, length, out);
}

void aes128_gcm_finalize(const aes128_gcm_key* key, aes128_gcm_state* state, uint8_t tag[16]) {
  const HashKeys hk(key);
  __m128i acc = _mm_load_si128(Acc(state));
  const int a = static_cast<int>(state->data_length % 16);
  if (a != 0) {
    memset(state->partial + a, 0, 16 - a);
    acc = HashBlock(hk, acc, Load(state->partial));
  }
  uint8_t lengths[16];
  const uint64_t aad_bits = state->aad_length * 8, data_bits = state->data_length * 8;
  for (int i = 0; i < 8; i++) {
    lengths[7 - i] = static_cast<uint8_t>(aad_bits >> (8 * i));
    lengths[15 - i] = static_cast<uint8_t>(data_bits >> (8 * i));
  }
  acc = HashBlock(hk, acc, Load(lengths));
  _mm_store_si128(Acc(state), acc);
  const __m128i mask = EncryptBlock(RoundKeys(key), Load(state->initial_counter));
  Store(tag, _mm_xor_si128(mask, Reverse(acc)));
}

TESSEL_TARGET_END
