// SHA-256 compression: scalar code, and SSSE3 and AVX variants whose
// message schedule runs four words at a time in vector registers while the
// rounds run in scalar registers. The two vector variants are one body
// (sha256_vector.inc) compiled for each instruction set.
#include <immintrin.h>
#include <string.h>

#include "crypto/cpu.h"
#include "crypto/sha/sha_kernels.h"
#include "crypto/target_region.h"

namespace {

// The 64 constants in rows of four, each row stored twice, then the
// byte-swap mask of four big-endian words, twice.
alignas(64) const uint32_t K256[64 * 2 + 8] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5,
    0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
    0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
    0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3,
    0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5,
    0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
    0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f, 0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f,
};

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint32_t BigSigma0(uint32_t a) { return Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22); }
inline uint32_t BigSigma1(uint32_t e) { return Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25); }
inline uint32_t SmallSigma0(uint32_t x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3); }
inline uint32_t SmallSigma1(uint32_t x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10); }
inline uint32_t Ch(uint32_t e, uint32_t f, uint32_t g) { return ((f ^ g) & e) ^ g; }
inline uint32_t Maj(uint32_t a, uint32_t b, uint32_t c) { return ((a | b) & c) | (a & b); }

inline uint32_t LoadBe32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}

// One round with W[t] + K[t] given; the eight working variables rotate
// through the macro arguments instead of being moved.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, wk)             \
  do {                                                       \
    const uint32_t t1 = h + BigSigma1(e) + Ch(e, f, g) + wk; \
    const uint32_t t2 = BigSigma0(a) + Maj(a, b, c);         \
    d += t1;                                                 \
    h = t1 + t2;                                             \
  } while (0)

// The scalar code's word t of a group of 16, as is (the first group) or
// extended in place from the ring of the last 16 words (the later ones);
// k points at the group's first row of constants.
#define SHA256_W(w, k, t) ((w)[t] + (k)[((t) / 4) * 8 + (t) % 4])
#define SHA256_SCHEDULE(w, k, t)                                                    \
  ((w)[t] += SmallSigma1((w)[((t) + 14) & 15]) + (w)[((t) + 9) & 15] +             \
             SmallSigma0((w)[((t) + 1) & 15]),                                       \
   SHA256_W(w, k, t))

// Eight rounds, words i to i + 7.
#define SHA256_ROUNDS8(w, k, i, word)                          \
  SHA256_ROUND(a, b, c, d, e, f, g, h, word(w, k, (i) + 0)); \
  SHA256_ROUND(h, a, b, c, d, e, f, g, word(w, k, (i) + 1)); \
  SHA256_ROUND(g, h, a, b, c, d, e, f, word(w, k, (i) + 2)); \
  SHA256_ROUND(f, g, h, a, b, c, d, e, word(w, k, (i) + 3)); \
  SHA256_ROUND(e, f, g, h, a, b, c, d, word(w, k, (i) + 4)); \
  SHA256_ROUND(d, e, f, g, h, a, b, c, word(w, k, (i) + 5)); \
  SHA256_ROUND(c, d, e, f, g, h, a, b, word(w, k, (i) + 6)); \
  SHA256_ROUND(b, c, d, e, f, g, h, a, word(w, k, (i) + 7))

// The vector variants' rounds read W + K already summed.
#define SHA256_WK(wk, unused, t) ((wk)[t])

}  // namespace

TESSEL_TARGET_BEGIN("ssse3")
#define SHA256_VECTOR_NAME Sha256Ssse3
#include "crypto/sha/asm/sha256_vector.inc"
#undef SHA256_VECTOR_NAME
TESSEL_TARGET_END

TESSEL_TARGET_BEGIN("avx")
#define SHA256_VECTOR_NAME Sha256Avx
#include "crypto/sha/asm/sha256_vector.inc"
#undef SHA256_VECTOR_NAME
TESSEL_TARGET_END

namespace crypto_internal {

void sha256_block_data_order_scalar(uint32_t* state, const uint8_t* in, size_t num_blocks) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  do {
    uint32_t w[16];
    const uint32_t* k = K256;
#pragma GCC unroll 16
    for (int t = 0; t < 16; t++) w[t] = LoadBe32(in + 4 * t);
    SHA256_ROUNDS8(w, k, 0, SHA256_W);
    SHA256_ROUNDS8(w, k, 8, SHA256_W);
    for (int group = 16; group < 64; group += 16) {
      k += 32;
      SHA256_ROUNDS8(w, k, 0, SHA256_SCHEDULE);
      SHA256_ROUNDS8(w, k, 8, SHA256_SCHEDULE);
    }
    a = state[0] += a;
    b = state[1] += b;
    c = state[2] += c;
    d = state[3] += d;
    e = state[4] += e;
    f = state[5] += f;
    g = state[6] += g;
    h = state[7] += h;
    in += 64;
  } while (--num_blocks != 0);
}

Sha32Kernel ChooseSha256Kernel() {
  const uint32_t w0 = TESSEL_ia32cap_P[0], w1 = TESSEL_ia32cap_P[1];
  if ((w0 & kTesselCap0Intel) && (w1 & kTesselCap1Avx) && (w1 & kTesselCap1Ssse3)) {
    return sha256_block_data_order_avx;
  }
  if (w1 & kTesselCap1Ssse3) return sha256_block_data_order_ssse3;
  return sha256_block_data_order_scalar;
}

}  // namespace crypto_internal

extern "C" {

void sha256_block_data_order(uint32_t* state, const uint8_t* in, size_t num_blocks) {
  crypto_internal::ChooseSha256Kernel()(state, in, num_blocks);
}

void sha256_block_data_order_ssse3(uint32_t* state, const uint8_t* in, size_t num_blocks) {
  Sha256Ssse3::Blocks(state, in, num_blocks);
}

__attribute__((target("avx"))) void sha256_block_data_order_avx(uint32_t* state,
                                                                  const uint8_t* in,
                                                                  size_t num_blocks) {
  Sha256Avx::Blocks(state, in, num_blocks);
  _mm256_zeroupper();
}

}  // extern "C"
