// GHASH on PCLMULQDQ. A field element is handled as the 128-bit integer of
// its 16 bytes read big-endian (bit 127 is the coefficient of x^0); the key
// table holds twisted powers V' = V * x^-1, so that the product of an
// element with a twisted power, reduced below, is the element times the
// power. Karatsuba makes three 64x64 products per block; the reduction is
// shared by four blocks (two on processors reporting MOVBE but not XSAVE).
#include <immintrin.h>

#include "crypto/cpu.h"
#include "crypto/modes/ghash.h"
#include "crypto/vector_registers.h"

#define CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

using crypto_internal::ClearVectorRegisters;
using crypto_internal::Load;
using crypto_internal::Store;

namespace {

CLMUL_TARGET inline __m128i ByteReverse(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}
// The low lane holds the XOR of the two halves (the Karatsuba pre-sum).
CLMUL_TARGET inline __m128i HalvesXor(__m128i v) {
  return _mm_xor_si128(v, _mm_shuffle_epi32(v, 0x4e));
}

// The three Karatsuba products of x and a twisted power h, whose pre-sum
// is in lane `lane` of k; accumulated into lo, hi and mid.
template <int lane>
CLMUL_TARGET inline void Products(__m128i x, __m128i h, __m128i k, __m128i* lo, __m128i* hi,
                                  __m128i* mid) {
  *lo = _mm_xor_si128(*lo, _mm_clmulepi64_si128(x, h, 0x00));
  *hi = _mm_xor_si128(*hi, _mm_clmulepi64_si128(x, h, 0x11));
  *mid = _mm_xor_si128(*mid, _mm_clmulepi64_si128(HalvesXor(x), k, lane ? 0x10 : 0x00));
}

// Reduces the 256-bit product (lo, hi, mid of Karatsuba) to 128 bits.
CLMUL_TARGET inline __m128i Reduce(__m128i lo, __m128i hi, __m128i mid) {
  mid = _mm_xor_si128(mid, _mm_xor_si128(lo, hi));
  __m128i l = _mm_xor_si128(lo, _mm_slli_si128(mid, 8));
  __m128i m = _mm_xor_si128(hi, _mm_srli_si128(mid, 8));
  // Phase one: fold the low lane's x^57, x^62, x^63 multiples upwards.
  const __m128i t = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi64(l, 57), _mm_slli_epi64(l, 62)),
                                  _mm_slli_epi64(l, 63));
  l = _mm_xor_si128(l, _mm_slli_si128(t, 8));
  m = _mm_xor_si128(m, _mm_srli_si128(t, 8));
  // Phase two.
  __m128i r = _mm_xor_si128(m, l);
  r = _mm_xor_si128(r, _mm_srli_epi64(l, 1));
  r = _mm_xor_si128(r, _mm_srli_epi64(l, 2));
  return _mm_xor_si128(r, _mm_srli_epi64(l, 7));
}

CLMUL_TARGET inline __m128i Multiply(__m128i x, __m128i h) {
  __m128i lo = _mm_setzero_si128(), hi = lo, mid = lo;
  Products<0>(x, h, HalvesXor(h), &lo, &hi, &mid);
  return Reduce(lo, hi, mid);
}

}  // namespace

extern "C" {

CLMUL_TARGET void gcm_init_clmul(u128 Htable[16], const uint64_t H[2]) {
  // Integer form of H, then the twist: shift left by one and, when a bit
  // falls out, add 0xC2000000000000000000000000000001.
  const uint64_t hi = H[0], lo = H[1];
  uint64_t thi = (hi << 1) | (lo >> 63), tlo = lo << 1;
  if (hi >> 63) {
    thi ^= 0xC200000000000000;
    tlo ^= 1;
  }
  const __m128i h1 = _mm_set_epi64x(static_cast<long long>(thi), static_cast<long long>(tlo));
  const __m128i h2 = Multiply(h1, h1);
  const __m128i h3 = Multiply(h2, h1);
  const __m128i h4 = Multiply(h3, h1);
  Store(&Htable[0], h1);
  Store(&Htable[1], h2);
  Store(&Htable[2], _mm_unpacklo_epi64(HalvesXor(h1), HalvesXor(h2)));
  Store(&Htable[3], h3);
  Store(&Htable[4], h4);
  Store(&Htable[5], _mm_unpacklo_epi64(HalvesXor(h3), HalvesXor(h4)));
  ClearVectorRegisters();
}

CLMUL_TARGET void gcm_gmult_clmul(uint64_t Xi[2], const u128 Htable[16]) {
  const __m128i x = ByteReverse(Load(Xi));
  __m128i lo = _mm_setzero_si128(), hi = lo, mid = lo;
  Products<0>(x, Load(&Htable[0]), Load(&Htable[2]), &lo, &hi, &mid);
  Store(Xi, ByteReverse(Reduce(lo, hi, mid)));
  ClearVectorRegisters();
}

CLMUL_TARGET void gcm_ghash_clmul(uint64_t Xi[2], const u128 Htable[16], const uint8_t* inp,
                                  size_t len) {
  const __m128i h1 = Load(&Htable[0]), h2 = Load(&Htable[1]), k12 = Load(&Htable[2]);
  __m128i y = ByteReverse(Load(Xi));

  const bool four_blocks =
      (TESSEL_ia32cap_P[1] & (kTesselCap1Movbe | kTesselCap1Xsave)) != kTesselCap1Movbe;
  if (four_blocks && len >= 64) {
    const __m128i h3 = Load(&Htable[3]), h4 = Load(&Htable[4]), k34 = Load(&Htable[5]);
    do {
      __m128i lo = _mm_setzero_si128(), hi = lo, mid = lo;
      Products<1>(_mm_xor_si128(y, ByteReverse(Load(inp))), h4, k34, &lo, &hi, &mid);
      Products<0>(ByteReverse(Load(inp + 16)), h3, k34, &lo, &hi, &mid);
      Products<1>(ByteReverse(Load(inp + 32)), h2, k12, &lo, &hi, &mid);
      Products<0>(ByteReverse(Load(inp + 48)), h1, k12, &lo, &hi, &mid);
      y = Reduce(lo, hi, mid);
      inp += 64;
      len -= 64;
    } while (len >= 64);
  }
  while (len >= 32) {
    __m128i lo = _mm_setzero_si128(), hi = lo, mid = lo;
    Products<1>(_mm_xor_si128(y, ByteReverse(Load(inp))), h2, k12, &lo, &hi, &mid);
    Products<0>(ByteReverse(Load(inp + 16)), h1, k12, &lo, &hi, &mid);
    y = Reduce(lo, hi, mid);
    inp += 32;
    len -= 32;
  }
  if (len >= 16) {
    __m128i lo = _mm_setzero_si128(), hi = lo, mid = lo;
    Products<0>(_mm_xor_si128(y, ByteReverse(Load(inp))), h1, k12, &lo, &hi, &mid);
    y = Reduce(lo, hi, mid);
  }
  Store(Xi, ByteReverse(y));
  ClearVectorRegisters();
}

void gcm_init_avx(u128 Htable[16], const uint64_t H[2]) { gcm_init_clmul(Htable, H); }

void gcm_gmult_avx(uint64_t Xi[2], const u128 Htable[16]) { gcm_gmult_clmul(Xi, Htable); }

void gcm_ghash_avx(uint64_t Xi[2], const u128 Htable[16], const uint8_t* inp, size_t len) {
  gcm_ghash_clmul(Xi, Htable, inp, len);
}

size_t aesni_gcm_encrypt(const uint8_t*, uint8_t*, size_t, const void*, uint8_t[16],
                         uint64_t*) {
  return 0;
}

size_t aesni_gcm_decrypt(const uint8_t*, uint8_t*, size_t, const void*, uint8_t[16],
                         uint64_t*) {
  return 0;
}

}  // extern "C"
