// SHA-512 compression: scalar code, and AVX and XOP variants whose message
// schedule runs two words at a time in vector registers while the rounds
// run in scalar registers. The two vector variants are one body
// (sha512_vector.inc) that differs only in its rotate: shift pairs for
// AVX, XOP's vector rotate for XOP.
#include <immintrin.h>
#include <x86intrin.h>
#include <string.h>

#include "crypto/cpu.h"
#include "crypto/sha/sha_kernels.h"
#include "crypto/target_region.h"

namespace {

// The 80 constants in rows of two, each row stored twice, then the
// byte-swap mask of two big-endian words, twice.
alignas(64) const uint64_t K512[80 * 2 + 4] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0x428a2f98d728ae22, 0x7137449123ef65cd,
    0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x3956c25bf348b538, 0x59f111f1b605d019,
    0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1,
    0x9bdc06a725c71235, 0xc19bf174cf692694, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3,
    0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x2de92c6f592b0275, 0x4a7484aa6ea6e483,
    0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0x983e5152ee66dfab, 0xa831c66d2db43210,
    0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x27b70a8546d22ffc, 0x2e1b21385c26c926,
    0x4d2c6dfc5ac42aed, 0x53380d139d95b3df, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x650a73548baf63de, 0x766a0abb3c77b2a8,
    0x81c2c92e47edaee6, 0x92722c851482353b, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xa2bfe8a14cf10364, 0xa81a664bbc423001,
    0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xd192e819d6ef5218, 0xd69906245565a910,
    0xf40e35855771202a, 0x106aa07032bbd1b8, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb,
    0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x748f82ee5defb2fc, 0x78a5636f43172f60,
    0x84c87814a1f0ab72, 0x8cc702081a6439ec, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0x90befffa23631e28, 0xa4506cebde82bde9,
    0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xca273eceea26619c, 0xd186b8c721c0c207,
    0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x28db77f523047d84, 0x32caab7b40c72493,
    0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a,
    0x5fcb6fab3ad6faec, 0x6c44198c4a475817, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
    0x0001020304050607, 0x08090a0b0c0d0e0f, 0x0001020304050607, 0x08090a0b0c0d0e0f,
};

inline uint64_t Rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }
inline uint64_t BigSigma0(uint64_t a) { return Rotr(a, 28) ^ Rotr(a, 34) ^ Rotr(a, 39); }
inline uint64_t BigSigma1(uint64_t e) { return Rotr(e, 14) ^ Rotr(e, 18) ^ Rotr(e, 41); }
inline uint64_t SmallSigma0(uint64_t x) { return Rotr(x, 1) ^ Rotr(x, 8) ^ (x >> 7); }
inline uint64_t SmallSigma1(uint64_t x) { return Rotr(x, 19) ^ Rotr(x, 61) ^ (x >> 6); }
inline uint64_t Ch(uint64_t e, uint64_t f, uint64_t g) { return ((f ^ g) & e) ^ g; }
inline uint64_t Maj(uint64_t a, uint64_t b, uint64_t c) { return ((a | b) & c) | (a & b); }

inline uint64_t LoadBe64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

#define SHA512_ROUND(a, b, c, d, e, f, g, h, wk)             \
  do {                                                       \
    const uint64_t t1 = h + BigSigma1(e) + Ch(e, f, g) + wk; \
    const uint64_t t2 = BigSigma0(a) + Maj(a, b, c);         \
    d += t1;                                                 \
    h = t1 + t2;                                             \
  } while (0)

// The scalar code's word t of a group of 16, as is (the first group) or
// extended in place from the ring of the last 16 words (the later ones);
// k points at the group's first row of constants.
#define SHA512_W(w, k, t) ((w)[t] + (k)[((t) / 2) * 4 + (t) % 2])
#define SHA512_SCHEDULE(w, k, t)                                                    \
  ((w)[t] += SmallSigma1((w)[((t) + 14) & 15]) + (w)[((t) + 9) & 15] +             \
             SmallSigma0((w)[((t) + 1) & 15]),                                       \
   SHA512_W(w, k, t))

// Eight rounds, words i to i + 7.
#define SHA512_ROUNDS8(w, k, i, word)                          \
  SHA512_ROUND(a, b, c, d, e, f, g, h, word(w, k, (i) + 0)); \
  SHA512_ROUND(h, a, b, c, d, e, f, g, word(w, k, (i) + 1)); \
  SHA512_ROUND(g, h, a, b, c, d, e, f, word(w, k, (i) + 2)); \
  SHA512_ROUND(f, g, h, a, b, c, d, e, word(w, k, (i) + 3)); \
  SHA512_ROUND(e, f, g, h, a, b, c, d, word(w, k, (i) + 4)); \
  SHA512_ROUND(d, e, f, g, h, a, b, c, word(w, k, (i) + 5)); \
  SHA512_ROUND(c, d, e, f, g, h, a, b, word(w, k, (i) + 6)); \
  SHA512_ROUND(b, c, d, e, f, g, h, a, word(w, k, (i) + 7))

// The vector variants' rounds read W + K already summed.
#define SHA512_WK(wk, unused, t) ((wk)[t])

}  // namespace

TESSEL_TARGET_BEGIN("avx")
#define SHA512_VECTOR_NAME Sha512Avx
#define SHA512_VECTOR_ROTR(x, n) _mm_or_si128(_mm_srli_epi64(x, n), _mm_slli_epi64(x, 64 - (n)))
#include "crypto/sha/asm/sha512_vector.inc"
#undef SHA512_VECTOR_ROTR
#undef SHA512_VECTOR_NAME
TESSEL_TARGET_END

TESSEL_TARGET_BEGIN("avx,xop")
#define SHA512_VECTOR_NAME Sha512Xop
#define SHA512_VECTOR_ROTR(x, n) _mm_roti_epi64(x, 64 - (n))
#include "crypto/sha/asm/sha512_vector.inc"
#undef SHA512_VECTOR_ROTR
#undef SHA512_VECTOR_NAME
TESSEL_TARGET_END

namespace crypto_internal {

void sha512_block_data_order_scalar(uint64_t* state, const uint8_t* in, size_t num_blocks) {
  uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
  do {
    uint64_t w[16];
    const uint64_t* k = K512;
#pragma GCC unroll 16
    for (int t = 0; t < 16; t++) w[t] = LoadBe64(in + 8 * t);
    SHA512_ROUNDS8(w, k, 0, SHA512_W);
    SHA512_ROUNDS8(w, k, 8, SHA512_W);
    for (int group = 16; group < 80; group += 16) {
      k += 32;
      SHA512_ROUNDS8(w, k, 0, SHA512_SCHEDULE);
      SHA512_ROUNDS8(w, k, 8, SHA512_SCHEDULE);
    }
    a = state[0] += a;
    b = state[1] += b;
    c = state[2] += c;
    d = state[3] += d;
    e = state[4] += e;
    f = state[5] += f;
    g = state[6] += g;
    h = state[7] += h;
    in += 128;
  } while (--num_blocks != 0);
}

Sha64Kernel ChooseSha512Kernel() {
  const uint32_t w0 = TESSEL_ia32cap_P[0], w1 = TESSEL_ia32cap_P[1];
  if (w1 & kTesselCap1Xop) return sha512_block_data_order_xop;
  if ((w0 & kTesselCap0Intel) && (w1 & kTesselCap1Avx) && (w1 & kTesselCap1Ssse3)) {
    return sha512_block_data_order_avx;
  }
  return sha512_block_data_order_scalar;
}

}  // namespace crypto_internal

extern "C" {

void sha512_block_data_order(uint64_t* state, const uint8_t* in, size_t num_blocks) {
  crypto_internal::ChooseSha512Kernel()(state, in, num_blocks);
}

__attribute__((target("avx"))) void sha512_block_data_order_avx(uint64_t* state,
                                                                  const uint8_t* in,
                                                                  size_t num_blocks) {
  Sha512Avx::Blocks(state, in, num_blocks);
  _mm256_zeroupper();
}

__attribute__((target("avx,xop"))) void sha512_block_data_order_xop(uint64_t* state,
                                                                      const uint8_t* in,
                                                                      size_t num_blocks) {
  Sha512Xop::Blocks(state, in, num_blocks);
  _mm256_zeroupper();
}

}  // extern "C"
