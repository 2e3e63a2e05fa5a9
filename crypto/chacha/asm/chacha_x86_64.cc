#include "crypto/chacha/asm/chacha_x86_64.h"

#include <immintrin.h>

#include "crypto/target_region.h"
#include "crypto/vector_registers.h"

namespace crypto_internal {

TESSEL_TARGET_BEGIN("ssse3")

namespace {

inline __m128i Rotl16(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2));
}
inline __m128i Rotl8(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_set_epi8(14, 13, 12, 15, 10, 9, 8, 11, 6, 5, 4, 7, 2, 1, 0, 3));
}
template <int kBits>
inline __m128i Rotl(__m128i x) {
  return _mm_or_si128(_mm_slli_epi32(x, kBits), _mm_srli_epi32(x, 32 - kBits));
}

inline void QuarterRound4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  a = _mm_add_epi32(a, b);
  d = Rotl16(_mm_xor_si128(d, a));
  c = _mm_add_epi32(c, d);
  b = Rotl<12>(_mm_xor_si128(b, c));
  a = _mm_add_epi32(a, b);
  d = Rotl8(_mm_xor_si128(d, a));
  c = _mm_add_epi32(c, d);
  b = Rotl<7>(_mm_xor_si128(b, c));
}

}  // namespace

void ChaCha20Blocks4Ssse3(uint8_t* out, const uint8_t* in, const uint32_t input[16]) {
  __m128i x[16], start[16];
  for (int i = 0; i < 16; ++i) start[i] = _mm_set1_epi32(static_cast<int>(input[i]));
  start[12] = _mm_add_epi32(start[12], _mm_set_epi32(3, 2, 1, 0));
  for (int i = 0; i < 16; ++i) x[i] = start[i];
  for (int round = 0; round < 10; ++round) {
    QuarterRound4(x[0], x[4], x[8], x[12]);
    QuarterRound4(x[1], x[5], x[9], x[13]);
    QuarterRound4(x[2], x[6], x[10], x[14]);
    QuarterRound4(x[3], x[7], x[11], x[15]);
    QuarterRound4(x[0], x[5], x[10], x[15]);
    QuarterRound4(x[1], x[6], x[11], x[12]);
    QuarterRound4(x[2], x[7], x[8], x[13]);
    QuarterRound4(x[3], x[4], x[9], x[14]);
  }
  for (int i = 0; i < 16; ++i) x[i] = _mm_add_epi32(x[i], start[i]);
  // Words 4g..4g+3 of the four blocks, transposed so that each register
  // holds 16 bytes of one block.
  for (int g = 0; g < 4; ++g) {
    const __m128i t0 = _mm_unpacklo_epi32(x[4 * g], x[4 * g + 1]);
    const __m128i t1 = _mm_unpacklo_epi32(x[4 * g + 2], x[4 * g + 3]);
    const __m128i t2 = _mm_unpackhi_epi32(x[4 * g], x[4 * g + 1]);
    const __m128i t3 = _mm_unpackhi_epi32(x[4 * g + 2], x[4 * g + 3]);
    const __m128i lanes[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                              _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
    for (int j = 0; j < 4; ++j) {
      const size_t at = 64 * j + 16 * g;
      Store(out + at, _mm_xor_si128(Load(in + at), lanes[j]));
    }
  }
  ClearVectorRegisters();
}

TESSEL_TARGET_END

TESSEL_TARGET_BEGIN("avx2")

namespace {

inline __m256i Rotl16x8(__m256i x) {
  const __m256i mask = _mm256_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2, 13,
                                       12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2);
  return _mm256_shuffle_epi8(x, mask);
}
inline __m256i Rotl8x8(__m256i x) {
  const __m256i mask = _mm256_set_epi8(14, 13, 12, 15, 10, 9, 8, 11, 6, 5, 4, 7, 2, 1, 0, 3, 14,
                                       13, 12, 15, 10, 9, 8, 11, 6, 5, 4, 7, 2, 1, 0, 3);
  return _mm256_shuffle_epi8(x, mask);
}
template <int kBits>
inline __m256i Rotlx8(__m256i x) {
  return _mm256_or_si256(_mm256_slli_epi32(x, kBits), _mm256_srli_epi32(x, 32 - kBits));
}

inline void QuarterRound8(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
  a = _mm256_add_epi32(a, b);
  d = Rotl16x8(_mm256_xor_si256(d, a));
  c = _mm256_add_epi32(c, d);
  b = Rotlx8<12>(_mm256_xor_si256(b, c));
  a = _mm256_add_epi32(a, b);
  d = Rotl8x8(_mm256_xor_si256(d, a));
  c = _mm256_add_epi32(c, d);
  b = Rotlx8<7>(_mm256_xor_si256(b, c));
}

}  // namespace

void ChaCha20Blocks8Avx2(uint8_t* out, const uint8_t* in, const uint32_t input[16]) {
  __m256i x[16], start[16];
  for (int i = 0; i < 16; ++i) start[i] = _mm256_set1_epi32(static_cast<int>(input[i]));
  start[12] = _mm256_add_epi32(start[12], _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0));
  for (int i = 0; i < 16; ++i) x[i] = start[i];
  for (int round = 0; round < 10; ++round) {
    QuarterRound8(x[0], x[4], x[8], x[12]);
    QuarterRound8(x[1], x[5], x[9], x[13]);
    QuarterRound8(x[2], x[6], x[10], x[14]);
    QuarterRound8(x[3], x[7], x[11], x[15]);
    QuarterRound8(x[0], x[5], x[10], x[15]);
    QuarterRound8(x[1], x[6], x[11], x[12]);
    QuarterRound8(x[2], x[7], x[8], x[13]);
    QuarterRound8(x[3], x[4], x[9], x[14]);
  }
  for (int i = 0; i < 16; ++i) x[i] = _mm256_add_epi32(x[i], start[i]);
  // The unpacks work within each 128-bit half: afterwards the low half of
  // lanes[j] holds 16 bytes of block j and the high half those of block
  // j + 4.
  for (int g = 0; g < 4; ++g) {
    const __m256i t0 = _mm256_unpacklo_epi32(x[4 * g], x[4 * g + 1]);
    const __m256i t1 = _mm256_unpacklo_epi32(x[4 * g + 2], x[4 * g + 3]);
    const __m256i t2 = _mm256_unpackhi_epi32(x[4 * g], x[4 * g + 1]);
    const __m256i t3 = _mm256_unpackhi_epi32(x[4 * g + 2], x[4 * g + 3]);
    const __m256i lanes[4] = {_mm256_unpacklo_epi64(t0, t1), _mm256_unpackhi_epi64(t0, t1),
                              _mm256_unpacklo_epi64(t2, t3), _mm256_unpackhi_epi64(t2, t3)};
    for (int j = 0; j < 4; ++j) {
      const size_t low = 64 * j + 16 * g;
      const size_t high = low + 256;
      Store(out + low, _mm_xor_si128(Load(in + low), _mm256_castsi256_si128(lanes[j])));
      Store(out + high, _mm_xor_si128(Load(in + high), _mm256_extracti128_si256(lanes[j], 1)));
    }
  }
  _mm256_zeroall();
}

TESSEL_TARGET_END

}  // namespace crypto_internal
