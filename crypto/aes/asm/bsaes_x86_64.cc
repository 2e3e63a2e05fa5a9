// Bit-sliced AES kernels on SSSE3 intrinsics. Eight blocks are transposed
// into eight vectors, vector b holding bit b of all 128 state bytes (byte
// j of it: bit b of byte j of each block), so the S-box becomes a Boolean
// circuit over whole vectors and ShiftRows and the MixColumns rotations
// byte shuffles. The S-box inverts in a tower field (below), a fixed
// circuit of ANDs and XORs.
#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "crypto/aes/aes_x86_64.h"
#include "crypto/aes/bsaes.h"
#include "crypto/mem.h"
#include "crypto/target_region.h"
#include "crypto/vector_registers.h"

using crypto_internal::ClearVectorRegisters;
using crypto_internal::Load;
using crypto_internal::Store;

namespace {

// Byte permutations of the state, column-major (byte 4 * column + row).
alignas(16) const uint8_t kShiftRows[16] = {0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11};
alignas(16) const uint8_t kInvShiftRows[16] = {0, 13, 10, 7, 4, 1, 14, 11,
                                               8, 5,  2,  15, 12, 9, 6, 3};
alignas(16) const uint8_t kRotate1[16] = {1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12};
alignas(16) const uint8_t kRotate2[16] = {2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13};

// A converted schedule: round key 0 and Nr as blocks, the others as
// eight bit planes each, with the S-box constant 0x63 folded in.
struct BitslicedKey {
  uint8_t first[16];
  __m128i planes[AES_MAXNR - 1][8];
  uint8_t last[16];
};

// The S-box inverts in GF(2^8) through the tower GF(16)[y]/(y^2 + y +
// lambda), GF(16) = GF(2)[x]/(x^4 + x + 1), where an inverse costs five
// GF(16) multiplications. The isomorphism between the two fields and the
// linear maps around the inversion are derived here at compile time.

// Product in GF(2)[x] modulo the polynomial of degree bits.
constexpr uint8_t FieldMultiply(unsigned a, unsigned b, int bits, unsigned polynomial) {
  unsigned p = 0;
  for (int i = 0; i < bits; ++i) {
    if ((b >> i) & 1) p ^= a;
    a <<= 1;
    if ((a >> bits) & 1) a ^= polynomial;
  }
  return static_cast<uint8_t>(p);
}

constexpr uint8_t AesMultiply(uint8_t a, uint8_t b) { return FieldMultiply(a, b, 8, 0x11b); }
constexpr uint8_t Gf16Multiply(uint8_t a, uint8_t b) { return FieldMultiply(a, b, 4, 0x13); }

// The first lambda for which y^2 + y + lambda has no root in GF(16).
constexpr uint8_t FindLambda() {
  for (uint8_t lambda = 1; lambda < 16; ++lambda) {
    bool root = false;
    for (uint8_t t = 0; t < 16; ++t) root |= (Gf16Multiply(t, t) ^ t) == lambda;
    if (!root) return lambda;
  }
  return 0;
}
constexpr uint8_t kLambda = FindLambda();
static_assert(kLambda != 0);

constexpr uint8_t TowerMultiply(uint8_t a, uint8_t b) {
  const uint8_t a0 = a & 15, a1 = a >> 4, b0 = b & 15, b1 = b >> 4;
  const uint8_t hi = Gf16Multiply(a1, b1);
  return static_cast<uint8_t>(
      (Gf16Multiply(a0, b0) ^ Gf16Multiply(kLambda, hi)) |
      (hi ^ Gf16Multiply(a1, b0) ^ Gf16Multiply(a0, b1)) << 4);
}

// Images of the basis bytes 1 << j under each direction of the field
// isomorphism: g^k in the tower maps to h^k in the AES field, for
// generators g and h chosen so that the map is additive.
struct Isomorphism {
  uint8_t to_aes[8];
  uint8_t to_tower[8];
};

constexpr Isomorphism FindIsomorphism() {
  uint8_t g = 2;
  for (;; ++g) {
    int order = 1;
    for (uint8_t p = g; p != 1; p = TowerMultiply(p, g)) ++order;
    if (order == 255) break;
  }
  for (int h = 2; h < 256; ++h) {
    uint8_t phi[256] = {};
    uint8_t tp = 1, ap = 1;
    bool generator = true;
    for (int k = 0; k < 255; ++k) {
      if (k > 0 && ap == 1) generator = false;
      phi[tp] = ap;
      tp = TowerMultiply(tp, g);
      ap = AesMultiply(ap, static_cast<uint8_t>(h));
    }
    if (!generator) continue;
    bool additive = true;
    for (int x = 0; x < 256; ++x) {
      uint8_t sum = 0;
      for (int j = 0; j < 8; ++j) {
        if ((x >> j) & 1) sum ^= phi[1 << j];
      }
      additive &= phi[x] == sum;
    }
    if (!additive) continue;
    Isomorphism iso = {};
    for (int x = 0; x < 256; ++x) {
      for (int j = 0; j < 8; ++j) {
        if (phi[x] == (1 << j)) iso.to_tower[j] = static_cast<uint8_t>(x);
      }
    }
    for (int j = 0; j < 8; ++j) iso.to_aes[j] = phi[1 << j];
    return iso;
  }
  return {};
}
constexpr Isomorphism kIsomorphism = FindIsomorphism();
static_assert(kIsomorphism.to_aes[0] == 1);

struct LinearMap {
  uint8_t rows[8];
};

// The row masks of a linear byte map f given as a function.
template <typename F>
constexpr LinearMap RowsOf(F f, int inputs) {
  LinearMap m = {};
  for (int j = 0; j < inputs; ++j) {
    const uint8_t column = f(static_cast<uint8_t>(1 << j));
    for (int i = 0; i < 8; ++i) m.rows[i] |= static_cast<uint8_t>(((column >> i) & 1) << j);
  }
  return m;
}

constexpr uint8_t Through(const uint8_t images[8], uint8_t x) {
  uint8_t y = 0;
  for (int j = 0; j < 8; ++j) {
    if ((x >> j) & 1) y ^= images[j];
  }
  return y;
}

constexpr uint8_t Rotl(uint8_t x, int n) {
  return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}
// The linear part of the S-box's affine map and its inverse.
constexpr uint8_t Affine(uint8_t x) {
  return x ^ Rotl(x, 1) ^ Rotl(x, 2) ^ Rotl(x, 3) ^ Rotl(x, 4);
}
constexpr uint8_t InvAffine(uint8_t x) { return Rotl(x, 1) ^ Rotl(x, 3) ^ Rotl(x, 6); }

constexpr LinearMap kToTower =
    RowsOf([](uint8_t x) { return Through(kIsomorphism.to_tower, x); }, 8);
constexpr LinearMap kFromTower =
    RowsOf([](uint8_t x) { return Through(kIsomorphism.to_aes, x); }, 8);
constexpr LinearMap kAffineFromTower =
    RowsOf([](uint8_t x) { return Affine(Through(kIsomorphism.to_aes, x)); }, 8);
constexpr LinearMap kInvAffineToTower =
    RowsOf([](uint8_t x) { return Through(kIsomorphism.to_tower, InvAffine(x)); }, 8);
// a0^2 + lambda a1^2, the linear part of the norm.
constexpr LinearMap kNormSquares = RowsOf(
    [](uint8_t a) {
      const uint8_t a0 = a & 15, a1 = a >> 4;
      return static_cast<uint8_t>(Gf16Multiply(a0, a0) ^
                                  Gf16Multiply(kLambda, Gf16Multiply(a1, a1)));
    },
    8);
constexpr LinearMap kSquare4 = RowsOf([](uint8_t d) { return Gf16Multiply(d, d); }, 4);
constexpr LinearMap kFourth4 = RowsOf(
    [](uint8_t d) { return Gf16Multiply(Gf16Multiply(d, d), Gf16Multiply(d, d)); }, 4);

}  // namespace

TESSEL_TARGET_BEGIN("ssse3")

namespace {

typedef __m128i Planes[8];

inline void SwapMove(__m128i* a, __m128i* b, int n, __m128i mask) {
  __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi64(*b, n), *a), mask);
  *a = _mm_xor_si128(*a, t);
  *b = _mm_xor_si128(*b, _mm_slli_epi64(t, n));
}

// The three swap-and-mask steps leave bit q of byte j of vector p equal
// to bit 7 - p of byte j of vector 7 - q; done twice they restore the input.
void SwapMoves(__m128i x[8]) {
  const __m128i m1 = _mm_set1_epi8(0x55), m2 = _mm_set1_epi8(0x33), m4 = _mm_set1_epi8(0x0f);
  for (int i = 0; i < 8; i += 2) SwapMove(&x[i], &x[i + 1], 1, m1);
  for (int i : {0, 1, 4, 5}) SwapMove(&x[i], &x[i + 2], 2, m2);
  for (int i = 0; i < 4; ++i) SwapMove(&x[i], &x[i + 4], 4, m4);
}

inline void Reverse(__m128i x[8]) {
  for (int i = 0; i < 4; ++i) {
    __m128i t = x[i];
    x[i] = x[7 - i];
    x[7 - i] = t;
  }
}

// Eight blocks into planes: plane b holds bit b.
void ToPlanes(__m128i x[8]) {
  SwapMoves(x);
  Reverse(x);
}

void FromPlanes(__m128i x[8]) {
  Reverse(x);
  SwapMoves(x);
}

inline void Shuffle(__m128i x[8], const uint8_t* perm) {
  const __m128i p = Load(perm);
  for (int b = 0; b < 8; ++b) x[b] = _mm_shuffle_epi8(x[b], p);
}

// Multiplication in GF(16) on four planes, plane i the coefficient of x^i
// modulo x^4 + x + 1.
void Multiply4(const __m128i a[4], const __m128i b[4], __m128i out[4]) {
  __m128i c[7];
  for (int k = 0; k < 7; ++k) c[k] = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) c[i + j] = _mm_xor_si128(c[i + j], _mm_and_si128(a[i], b[j]));
  }
  for (int k = 6; k >= 4; --k) {
    c[k - 4] = _mm_xor_si128(c[k - 4], c[k]);
    c[k - 3] = _mm_xor_si128(c[k - 3], c[k]);
  }
  for (int i = 0; i < 4; ++i) out[i] = c[i];
}

// A fixed GF(2)-linear map from N planes to M, row i a mask of the input
// planes XORed into output plane i. The masks are compile-time constants,
// so the loops unroll into plain XORs.
template <const LinearMap& L, int N, int M>
inline void ApplyLinear(const __m128i* in, __m128i* out) {
#pragma GCC unroll 8
  for (int i = 0; i < M; ++i) {
    __m128i acc = _mm_setzero_si128();
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
      if ((L.rows[i] >> j) & 1) acc = _mm_xor_si128(acc, in[j]);
    }
    out[i] = acc;
  }
}

// Inversion in the tower field, a = a1 y + a0 (planes 4-7 and 0-3):
// 1/a = (a1 y + a0 + a1) / d with d = a0^2 + a0 a1 + lambda a1^2 in
// GF(16), and 1/d = d^14. Zero maps to zero.
void TowerInvert(const __m128i a[8], __m128i out[8]) {
  __m128i d[4], t[4], d2[4], d3[4], d12[4], inv[4], sum[4];
  ApplyLinear<kNormSquares, 8, 4>(a, d);
  Multiply4(a, a + 4, t);
  for (int i = 0; i < 4; ++i) d[i] = _mm_xor_si128(d[i], t[i]);
  ApplyLinear<kSquare4, 4, 4>(d, d2);
  Multiply4(d, d2, d3);
  ApplyLinear<kFourth4, 4, 4>(d3, d12);
  Multiply4(d12, d2, inv);
  for (int i = 0; i < 4; ++i) sum[i] = _mm_xor_si128(a[i], a[4 + i]);
  Multiply4(sum, inv, out);
  Multiply4(a + 4, inv, out + 4);
}

// The S-box without its constant 0x63, which the round keys carry: into
// the tower basis, invert, and back through the affine map's linear part.
void SubBytes(__m128i x[8]) {
  Planes t, u;
  ApplyLinear<kToTower, 8, 8>(x, t);
  TowerInvert(t, u);
  ApplyLinear<kAffineFromTower, 8, 8>(u, x);
}

// The inverse S-box of a byte already XORed with 0x63.
void InvSubBytes(__m128i x[8]) {
  Planes t, u;
  ApplyLinear<kInvAffineToTower, 8, 8>(x, t);
  TowerInvert(t, u);
  ApplyLinear<kFromTower, 8, 8>(u, x);
}

inline void Double(const __m128i a[8], __m128i out[8]) {
  out[0] = a[7];
  out[1] = _mm_xor_si128(a[0], a[7]);
  out[2] = a[1];
  out[3] = _mm_xor_si128(a[2], a[7]);
  out[4] = _mm_xor_si128(a[3], a[7]);
  out[5] = a[4];
  out[6] = a[5];
  out[7] = a[6];
}

// 2a + 3b + c + d per column, b, c and d being a's rotations by one, two
// and three rows: with s = a + b, that is 2s + b + (s rotated by two).
void MixColumns(__m128i x[8]) {
  const __m128i rot1 = Load(kRotate1), rot2 = Load(kRotate2);
  Planes r1, s, s2;
  for (int b = 0; b < 8; ++b) {
    r1[b] = _mm_shuffle_epi8(x[b], rot1);
    s[b] = _mm_xor_si128(x[b], r1[b]);
  }
  Double(s, s2);
  for (int b = 0; b < 8; ++b) {
    x[b] = _mm_xor_si128(_mm_xor_si128(s2[b], r1[b]), _mm_shuffle_epi8(s[b], rot2));
  }
}

// InvMixColumns is MixColumns after adding 4(a + c) to every row.
void InvMixColumns(__m128i x[8]) {
  const __m128i rot2 = Load(kRotate2);
  Planes t, d, q;
  for (int b = 0; b < 8; ++b) t[b] = _mm_xor_si128(x[b], _mm_shuffle_epi8(x[b], rot2));
  Double(t, d);
  Double(d, q);
  for (int b = 0; b < 8; ++b) x[b] = _mm_xor_si128(x[b], q[b]);
  MixColumns(x);
}

inline void AddPlanes(__m128i x[8], const __m128i k[8]) {
  for (int b = 0; b < 8; ++b) x[b] = _mm_xor_si128(x[b], k[b]);
}

// Builds the converted schedule. Encryption folds 0x63 into the middle
// keys and the last; decryption, whose S-box input must carry it, into
// the first and the middle keys.
void _bsaes_key_convert(const AES_KEY* key, bool decrypt, BitslicedKey* out) {
  const uint8_t* rk = reinterpret_cast<const uint8_t*>(key->round_keys);
  const int nr = static_cast<int>(key->rounds);
  const __m128i c63 = _mm_set1_epi8(0x63);
  Store(out->first, decrypt ? _mm_xor_si128(Load(rk), c63) : Load(rk));
  Store(out->last, decrypt ? Load(rk + 16 * nr) : _mm_xor_si128(Load(rk + 16 * nr), c63));
  for (int r = 1; r < nr; ++r) {
    const __m128i k = _mm_xor_si128(Load(rk + 16 * r), c63);
    for (int b = 0; b < 8; ++b) {
      const __m128i bit = _mm_set1_epi8(static_cast<char>(1 << b));
      out->planes[r - 1][b] = _mm_cmpeq_epi8(_mm_and_si128(k, bit), bit);
    }
  }
}

// Encrypts the eight blocks of x in place.
void _bsaes_encrypt8(__m128i x[8], const BitslicedKey& key, int nr) {
  const __m128i first = Load(key.first), shift = Load(kShiftRows);
  for (int i = 0; i < 8; ++i) x[i] = _mm_shuffle_epi8(_mm_xor_si128(x[i], first), shift);
  ToPlanes(x);
  for (int r = 1; r < nr; ++r) {
    SubBytes(x);
    MixColumns(x);
    AddPlanes(x, key.planes[r - 1]);
    Shuffle(x, kShiftRows);
  }
  SubBytes(x);
  FromPlanes(x);
  const __m128i last = Load(key.last);
  for (int i = 0; i < 8; ++i) x[i] = _mm_xor_si128(x[i], last);
}

void _bsaes_decrypt8(__m128i x[8], const BitslicedKey& key, int nr) {
  const __m128i first = Load(key.first), shift = Load(kInvShiftRows);
  for (int i = 0; i < 8; ++i) x[i] = _mm_shuffle_epi8(_mm_xor_si128(x[i], first), shift);
  ToPlanes(x);
  for (int r = 1; r < nr; ++r) {
    InvSubBytes(x);
    InvMixColumns(x);
    AddPlanes(x, key.planes[r - 1]);
    Shuffle(x, kInvShiftRows);
  }
  InvSubBytes(x);
  FromPlanes(x);
  const __m128i last = Load(key.last);
  for (int i = 0; i < 8; ++i) x[i] = _mm_xor_si128(x[i], last);
}

inline void Wipe(BitslicedKey* key) {
  TESSEL_cleanse(key, sizeof(*key));
  ClearVectorRegisters();
}

// T * x in GF(2^128) on the little-endian value, reducing with 0x87: each
// 64-bit half doubles, the low half's top bit carries into the high half
// and the high half's top bit folds back as 0x87.
inline __m128i DoubleTweak(__m128i t) {
  const __m128i signs = _mm_shuffle_epi32(_mm_srai_epi32(t, 31), 0x13);
  return _mm_xor_si128(_mm_add_epi64(t, t), _mm_and_si128(signs, _mm_set_epi32(0, 1, 0, 0x87)));
}

// One XTS block through the table kernels: XOR, cipher, XOR.
void XtsBlock(const uint8_t* in, uint8_t* out, __m128i tweak, const AES_KEY* key, bool decrypt) {
  uint8_t block[16];
  Store(block, _mm_xor_si128(Load(in), tweak));
  if (decrypt) {
    asm_AES_decrypt(block, block, key);
  } else {
    asm_AES_encrypt(block, block, key);
  }
  Store(out, _mm_xor_si128(Load(block), tweak));
  TESSEL_cleanse(block, sizeof(block));
}

// One data unit of at least 16 bytes; key1 is the data schedule of the
// direction, key2 the tweak's encryption schedule.
void Xts(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key1,
         const AES_KEY* key2, const uint8_t iv[16], bool decrypt) {
  uint8_t first_tweak[16];
  asm_AES_encrypt(iv, first_tweak, key2);
  __m128i tweak = Load(first_tweak);
  TESSEL_cleanse(first_tweak, sizeof(first_tweak));
  BitslicedKey converted;
  const int nr = static_cast<int>(key1->rounds);
  _bsaes_key_convert(key1, decrypt, &converted);

  const size_t tail = length % 16;
  size_t blocks = length / 16;
  // Decryption keeps the last whole block back for the stealing step.
  if (decrypt && tail != 0) --blocks;
  __m128i tweaks[8];
  while (blocks > 0) {
    const size_t n = blocks < 8 ? blocks : 8;
    if (n == 1) {
      XtsBlock(in, out, tweak, key1, decrypt);
      tweak = DoubleTweak(tweak);
    } else {
      __m128i x[8];
      for (size_t i = 0; i < 8; ++i) {
        tweaks[i] = tweak;
        if (i < n) tweak = DoubleTweak(tweak);
        x[i] = i < n ? _mm_xor_si128(Load(in + 16 * i), tweaks[i]) : _mm_setzero_si128();
      }
      if (decrypt) {
        _bsaes_decrypt8(x, converted, nr);
      } else {
        _bsaes_encrypt8(x, converted, nr);
      }
      for (size_t i = 0; i < n; ++i) Store(out + 16 * i, _mm_xor_si128(x[i], tweaks[i]));
    }
    in += 16 * n;
    out += 16 * n;
    blocks -= n;
  }

  // Ciphertext stealing, a byte at a time so that in may equal out.
  if (tail != 0 && !decrypt) {
    // The last whole output block gives its head to the partial block and
    // takes the partial input in its place.
    uint8_t* last = out - 16;
    for (size_t i = 0; i < tail; ++i) {
      const uint8_t p = in[i];
      out[i] = last[i];
      last[i] = p;
    }
    XtsBlock(last, last, tweak, key1, false);
  } else if (tail != 0) {
    uint8_t pp[16];
    XtsBlock(in, pp, DoubleTweak(tweak), key1, true);
    for (size_t i = 0; i < tail; ++i) {
      const uint8_t c = in[16 + i];
      out[16 + i] = pp[i];
      pp[i] = c;
    }
    XtsBlock(pp, out, tweak, key1, true);
    TESSEL_cleanse(pp, sizeof(pp));
  }
  TESSEL_cleanse(tweaks, sizeof(tweaks));
  Wipe(&converted);
}

}  // namespace

extern "C" {

void bsaes_ctr32_encrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                                const AES_KEY* key, const uint8_t ivec[16]) {
  uint8_t counter[16];
  memcpy(counter, ivec, 16);
  const uint32_t start = static_cast<uint32_t>(counter[12]) << 24 |
                         static_cast<uint32_t>(counter[13]) << 16 |
                         static_cast<uint32_t>(counter[14]) << 8 | counter[15];
  auto set_counter = [&](size_t j) {
    const uint32_t c = start + static_cast<uint32_t>(j);
    counter[12] = static_cast<uint8_t>(c >> 24);
    counter[13] = static_cast<uint8_t>(c >> 16);
    counter[14] = static_cast<uint8_t>(c >> 8);
    counter[15] = static_cast<uint8_t>(c);
  };
  if (blocks < 8) {
    uint8_t stream[16];
    for (size_t j = 0; j < blocks; ++j) {
      set_counter(j);
      asm_AES_encrypt(counter, stream, key);
      Store(out + 16 * j, _mm_xor_si128(Load(in + 16 * j), Load(stream)));
    }
    TESSEL_cleanse(stream, sizeof(stream));
    return;
  }
  BitslicedKey converted;
  const int nr = static_cast<int>(key->rounds);
  _bsaes_key_convert(key, false, &converted);
  for (size_t done = 0; done < blocks; done += 8) {
    __m128i x[8];
    for (int i = 0; i < 8; ++i) {
      set_counter(done + i);
      x[i] = Load(counter);
    }
    _bsaes_encrypt8(x, converted, nr);
    const size_t n = blocks - done < 8 ? blocks - done : 8;
    for (size_t i = 0; i < n; ++i) {
      Store(out + 16 * (done + i), _mm_xor_si128(Load(in + 16 * (done + i)), x[i]));
    }
  }
  Wipe(&converted);
}

void bsaes_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key,
                       uint8_t ivec[16], int enc) {
  if (enc || length < 128) {
    asm_AES_cbc_encrypt(in, out, length, key, ivec, enc);
    return;
  }
  BitslicedKey converted;
  const int nr = static_cast<int>(key->rounds);
  _bsaes_key_convert(key, true, &converted);
  size_t blocks = length / 16;
  __m128i chain = Load(ivec);
  while (blocks >= 2) {
    const size_t n = blocks < 8 ? blocks : 8;
    __m128i c[8], x[8];
    for (size_t i = 0; i < 8; ++i) c[i] = i < n ? Load(in + 16 * i) : _mm_setzero_si128();
    memcpy(x, c, sizeof(x));
    _bsaes_decrypt8(x, converted, nr);
    for (size_t i = 0; i < n; ++i) {
      Store(out + 16 * i, _mm_xor_si128(x[i], i == 0 ? chain : c[i - 1]));
    }
    chain = c[n - 1];
    in += 16 * n;
    out += 16 * n;
    blocks -= n;
  }
  if (blocks == 1) {
    const __m128i c = Load(in);
    uint8_t block[16];
    asm_AES_decrypt(in, block, key);
    Store(out, _mm_xor_si128(Load(block), chain));
    chain = c;
  }
  Store(ivec, chain);
  Wipe(&converted);
}

void bsaes_xts_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key1,
                       const AES_KEY* key2, const uint8_t iv[16]) {
  Xts(in, out, length, key1, key2, iv, false);
}

void bsaes_xts_decrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key1,
                       const AES_KEY* key2, const uint8_t iv[16]) {
  Xts(in, out, length, key1, key2, iv, true);
}

}  // extern "C"

TESSEL_TARGET_END
