#include "util/hash/adler32.h"

#include <emmintrin.h>
#include <stdint.h>
#include <zlib.h>

#include "base/cpuid/cpuid.h"
#include "base/logging.h"

namespace {

constexpr uint32 kBase = 65521;

// Bytes per step of the vector path, and the steps between reductions:
// with 43 the 32-bit lane sums cannot overflow.
constexpr size_t kBlock = 128;
constexpr size_t kBlocksPerBatch = 43;

// Sums n (< 5552) bytes into s1 and s2 without reducing.
inline void ScalarSums(const uint8* data, size_t n, uint32* s1, uint32* s2) {
  uint32 a = *s1;
  uint32 b = *s2;
  while (n >= 16) {
    for (int i = 0; i < 16; ++i) {
      a += data[i];
      b += a;
    }
    data += 16;
    n -= 16;
  }
  while (n-- > 0) {
    a += *data++;
    b += a;
  }
  *s1 = a;
  *s2 = b;
}

// The weight of byte k of a block in the second sum is 128 - k: sixteen
// 16-bit lanes per 16 bytes, for pmaddwd.
struct alignas(16) BlockWeights {
  int16_t w[kBlock];
};
constexpr BlockWeights MakeBlockWeights() {
  BlockWeights t{};
  for (size_t k = 0; k < kBlock; ++k) t.w[k] = static_cast<int16_t>(kBlock - k);
  return t;
}
constexpr BlockWeights kWeights = MakeBlockWeights();

// The sum of the four 32-bit lanes.
inline uint64 Lanes(__m128i v) {
  alignas(16) uint32 lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return uint64{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

}  // namespace

Adler32Routine FastAdler32Func = ZlibAdler;

uint32 ZlibAdler(uint32 adler, const uint8* data, size_t n) {
  constexpr size_t kPiece = size_t{1} << 31;
  while (n > kPiece) {
    adler = static_cast<uint32>(adler32(adler, data, static_cast<uInt>(kPiece)));
    data += kPiece;
    n -= kPiece;
  }
  return static_cast<uint32>(adler32(adler, data, static_cast<uInt>(n)));
}

extern "C" uint32 adler32_sse2(uint32 adler, const uint8* data, size_t n) {
  uint32 s1 = adler & 0xffff;
  uint32 s2 = adler >> 16;
  if (n == 1) {
    s1 += data[0];
    if (s1 >= kBase) s1 -= kBase;
    s2 += s1;
    if (s2 >= kBase) s2 -= kBase;
    return s1 | s2 << 16;
  }
  if (data == nullptr) return 1;
  if (n >= 64) return adler32_sse2_large(adler, data, n);
  ScalarSums(data, n, &s1, &s2);
  if (s1 >= kBase) s1 -= kBase;
  return s1 | (s2 % kBase) << 16;
}

uint32 adler32_sse2_large(uint32 adler, const uint8* data, size_t n) {
  uint32 s1 = adler & 0xffff;
  uint32 s2 = adler >> 16;
  if (n >= 136) {
    while ((reinterpret_cast<uintptr_t>(data) & 7) != 0) {
      s1 += *data++;
      s2 += s1;
      --n;
    }
    s1 %= kBase;
    s2 %= kBase;
    const __m128i zero = _mm_setzero_si128();
    const size_t prefetch = n >= 32768 ? 1024 : 0;
    size_t blocks = n / kBlock;
    n -= blocks * kBlock;
    while (blocks > 0) {
      const size_t batch = blocks < kBlocksPerBatch ? blocks : kBlocksPerBatch;
      blocks -= batch;
      __m128i sum = zero;         // bytes of this batch
      __m128i block_sums = zero;  // sum at the start of each block
      __m128i weighted = zero;
      for (size_t b = 0; b < batch; ++b) {
        _mm_prefetch(reinterpret_cast<const char*>(data) + prefetch, _MM_HINT_T0);
        block_sums = _mm_add_epi32(block_sums, sum);
        for (size_t j = 0; j < kBlock / 16; ++j) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data) + j);
          sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
          const __m128i* w = reinterpret_cast<const __m128i*>(kWeights.w) + 2 * j;
          weighted = _mm_add_epi32(
              weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), _mm_load_si128(w)));
          weighted = _mm_add_epi32(
              weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), _mm_load_si128(w + 1)));
        }
        data += kBlock;
      }
      // Each block adds 128 times the sum before it, plus its weighted bytes.
      const uint64 total_s2 = s2 + kBlock * (batch * uint64{s1} + Lanes(block_sums)) +
                              Lanes(weighted);
      s1 = static_cast<uint32>((s1 + Lanes(sum)) % kBase);
      s2 = static_cast<uint32>(total_s2 % kBase);
    }
  }
  // Fewer than 136 bytes remain here (or the input was short): at most
  // 127 bytes more after a reduction cannot overflow 32 bits.
  ScalarSums(data, n, &s1, &s2);
  return (s1 % kBase) | (s2 % kBase) << 16;
}

void FastAdler32Init() {
  if (base::TestCPUFeature(base::SSE2)) FastAdler32Func = adler32_sse2;
}

uint32 Adler32Bytes(uint32 adler, uint8 byte, size_t count) {
  const uint32 g = static_cast<uint32>(count % kBase);
  const uint32 s1 = adler & 0xffff;
  const uint32 s2 = adler >> 16;
  const uint32 new_s1 = (s1 + g * byte) % kBase;
  const uint32 new_s2 =
      ((s2 + s1 * g) % kBase + byte * ((g * (g + 1) / 2) % kBase)) % kBase;
  return new_s1 | new_s2 << 16;
}

uint32 CombineAdlerChecksums(uint32 first, uint32 second, int64 second_length) {
  const uint64 first_low = first & 0xffff;
  const uint64 first_high = first >> 16;
  const uint64 second_low = second & 0xffff;
  const uint64 second_high = second >> 16;
  CHECK_LT(first_low, 65521UL);
  CHECK_LT(first_high, 65521UL);
  CHECK_LT(second_low, 65521UL);
  CHECK_LT(second_high, 65521UL);
  const uint64 n = static_cast<uint64>(second_length) % kBase;
  const uint64 low = (first_low + second_low + kBase - 1) % kBase;
  const uint64 high = (first_high + first_low * n + second_high - n + kBase) % kBase;
  return static_cast<uint32>(high << 16 | low);
}
