#include "webutil/url/text_copy.h"

#include <string.h>

#include <immintrin.h>

#include "base/cpuid/cpuid.h"
#include "base/integral_types.h"

namespace webutil_url {
namespace {

// True when one of the eight bytes of w is below 14.
inline bool HasByteBelow14(uint64 w) {
  constexpr uint64 kOnes = 0x0101010101010101ULL;
  constexpr uint64 kHighs = 0x8080808080808080ULL;
  return ((w - 14 * kOnes) & ~w & kHighs) != 0;
}

// Copies a block of 64 bytes byte by byte, without TAB, LF and CR.
inline char* CopyBlockBytewise(const char* src, char* dst) {
  for (int i = 0; i < 64; ++i) {
    const char c = src[i];
    if (c != '\t' && c != '\n' && c != '\r') *dst++ = c;
  }
  return dst;
}

}  // namespace

namespace text_copy_internal {

// A block without a byte below 14 (taken as min(byte, 13) == byte) moves
// at once; a block that holds one goes byte by byte.
__attribute__((target("avx2"))) char* CopyBlocksAvx2(const char** src, size_t* n, char* dst) {
  const __m256i thirteen = _mm256_set1_epi8(13);
  const char* s = *src;
  while (*n >= 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
    const __m256i low = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(a, thirteen), a),
                                        _mm256_cmpeq_epi8(_mm256_min_epu8(b, thirteen), b));
    if (_mm256_movemask_epi8(low) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), a);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), b);
      dst += 64;
    } else {
      dst = CopyBlockBytewise(s, dst);
    }
    s += 64;
    *n -= 64;
  }
  *src = s;
  return dst;
}

char* CopyBlocksSse2(const char** src, size_t* n, char* dst) {
  const __m128i thirteen = _mm_set1_epi8(13);
  const char* s = *src;
  while (*n >= 64) {
    __m128i v[4];
    __m128i low = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
      v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s) + i);
      low = _mm_or_si128(low, _mm_cmpeq_epi8(_mm_min_epu8(v[i], thirteen), v[i]));
    }
    if (_mm_movemask_epi8(low) == 0) {
      for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst) + i, v[i]);
      dst += 64;
    } else {
      dst = CopyBlockBytewise(s, dst);
    }
    s += 64;
    *n -= 64;
  }
  *src = s;
  return dst;
}

}  // namespace text_copy_internal

char* CopyWithoutTabsAndNewlines(const char* src, size_t n, char* dst) {
  static const bool avx2 = base::TestCPUFeature(base::AVX2);
  if (n >= 64) {
    dst = avx2 ? text_copy_internal::CopyBlocksAvx2(&src, &n, dst)
               : text_copy_internal::CopyBlocksSse2(&src, &n, dst);
  }
  while (n >= 8) {
    uint64 w;
    memcpy(&w, src, 8);
    if (HasByteBelow14(w)) break;
    memcpy(dst, &w, 8);
    src += 8;
    dst += 8;
    n -= 8;
  }
  for (const char* end = src + n; src < end; ++src) {
    const char c = *src;
    if (c != '\t' && c != '\n' && c != '\r') *dst++ = c;
  }
  return dst;
}

}  // namespace webutil_url
