// SHA-1 compression: scalar code, and SSSE3 and AVX variants whose message
// schedule runs four words at a time in vector registers while the rounds
// run in scalar registers (one body, sha1_vector.inc, compiled for each).
#include <immintrin.h>
#include <string.h>

#include "crypto/cpu.h"
#include "crypto/sha/sha_kernels.h"
#include "crypto/target_region.h"

namespace {

// Each constant eight times, then the byte-swap mask of four big-endian
// words, twice.
alignas(64) const uint32_t K_XX_XX[4 * 8 + 8] = {
    0x5a827999, 0x5a827999, 0x5a827999, 0x5a827999, 0x5a827999, 0x5a827999, 0x5a827999, 0x5a827999,
    0x6ed9eba1, 0x6ed9eba1, 0x6ed9eba1, 0x6ed9eba1, 0x6ed9eba1, 0x6ed9eba1, 0x6ed9eba1, 0x6ed9eba1,
    0x8f1bbcdc, 0x8f1bbcdc, 0x8f1bbcdc, 0x8f1bbcdc, 0x8f1bbcdc, 0x8f1bbcdc, 0x8f1bbcdc, 0x8f1bbcdc,
    0xca62c1d6, 0xca62c1d6, 0xca62c1d6, 0xca62c1d6, 0xca62c1d6, 0xca62c1d6, 0xca62c1d6, 0xca62c1d6,
    0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f, 0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f,
};

inline uint32_t K(int t) { return K_XX_XX[(t / 20) * 8]; }
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t F(int t, uint32_t b, uint32_t c, uint32_t d) {
  if (t < 20) return ((c ^ d) & b) ^ d;
  if (t < 40 || t >= 60) return b ^ c ^ d;
  return ((b | c) & d) | (b & c);
}

inline uint32_t LoadBe32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}

// One round with W[t] + K[t] given; the variables rotate through the
// arguments.
#define SHA1_ROUND(t, a, b, c, d, e, wk)                   \
  do {                                                     \
    e += Rotl(a, 5) + F(t, b, c, d) + (wk);                \
    b = Rotl(b, 30);                                       \
  } while (0)

#define SHA1_ROUNDS5(t, wk)                       \
  SHA1_ROUND((t) + 0, a, b, c, d, e, (wk)[(t) + 0]); \
  SHA1_ROUND((t) + 1, e, a, b, c, d, (wk)[(t) + 1]); \
  SHA1_ROUND((t) + 2, d, e, a, b, c, (wk)[(t) + 2]); \
  SHA1_ROUND((t) + 3, c, d, e, a, b, (wk)[(t) + 3]); \
  SHA1_ROUND((t) + 4, b, c, d, e, a, (wk)[(t) + 4])

#define SHA1_ROUNDS20(t, wk) \
  SHA1_ROUNDS5((t) + 0, wk); \
  SHA1_ROUNDS5((t) + 5, wk); \
  SHA1_ROUNDS5((t) + 10, wk); \
  SHA1_ROUNDS5((t) + 15, wk)

}  // namespace

TESSEL_TARGET_BEGIN("ssse3")
#define SHA1_VECTOR_NAME Sha1Ssse3
#include "crypto/sha/asm/sha1_vector.inc"
#undef SHA1_VECTOR_NAME
TESSEL_TARGET_END

TESSEL_TARGET_BEGIN("avx")
#define SHA1_VECTOR_NAME Sha1Avx
#include "crypto/sha/asm/sha1_vector.inc"
#undef SHA1_VECTOR_NAME
TESSEL_TARGET_END

namespace crypto_internal {

void sha1_block_data_order_scalar(uint32_t* state, const uint8_t* in, size_t num_blocks) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  do {
    uint32_t w[16];
    uint32_t wk[80];
    for (int t = 0; t < 16; t++) {
      w[t] = LoadBe32(in + 4 * t);
      wk[t] = w[t] + K(t);
    }
    for (int t = 16; t < 80; t++) {
      w[t % 16] = Rotl(w[(t - 3) % 16] ^ w[(t - 8) % 16] ^ w[(t - 14) % 16] ^ w[t % 16], 1);
      wk[t] = w[t % 16] + K(t);
    }
    SHA1_ROUNDS20(0, wk);
    SHA1_ROUNDS20(20, wk);
    SHA1_ROUNDS20(40, wk);
    SHA1_ROUNDS20(60, wk);
    a = state[0] += a;
    b = state[1] += b;
    c = state[2] += c;
    d = state[3] += d;
    e = state[4] += e;
    in += 64;
  } while (--num_blocks != 0);
}

Sha32Kernel ChooseSha1Kernel() {
  const uint32_t w0 = TESSEL_ia32cap_P[0], w1 = TESSEL_ia32cap_P[1];
  if (!(w1 & kTesselCap1Ssse3)) return sha1_block_data_order_scalar;
  if ((w1 & kTesselCap1Avx) && (w0 & kTesselCap0Intel)) return sha1_block_data_order_avx;
  return sha1_block_data_order_ssse3;
}

}  // namespace crypto_internal

extern "C" {

void sha1_block_data_order(uint32_t* state, const uint8_t* in, size_t num_blocks) {
  crypto_internal::ChooseSha1Kernel()(state, in, num_blocks);
}

void sha1_block_data_order_ssse3(uint32_t* state, const uint8_t* in, size_t num_blocks) {
  Sha1Ssse3::Blocks(state, in, num_blocks);
}

__attribute__((target("avx"))) void sha1_block_data_order_avx(uint32_t* state,
                                                                const uint8_t* in,
                                                                size_t num_blocks) {
  Sha1Avx::Blocks(state, in, num_blocks);
  _mm256_zeroupper();
}

}  // extern "C"
