// The edwards25519 group: field helpers over the five-limb kernels, point
// formulas for the twisted Edwards curve with a = -1, encoding, the
// scalar multiplications and arithmetic modulo L.
#include <string.h>

#include "crypto/curve25519/internal.h"
#include "crypto/mem.h"

namespace crypto_internal {
namespace {

#include "crypto/curve25519/curve25519_tables.inc"

constexpr uint64_t kMask51 = (uint64_t{1} << 51) - 1;
// 4p by limbs: subtracting a carried element from it never goes negative.
constexpr uint64_t kFourP0 = (uint64_t{1} << 53) - 76;
constexpr uint64_t kFourP = (uint64_t{1} << 53) - 4;

// --- Field ------------------------------------------------------------------
//
// Every result is carried (limbs below about 2^51), so any combination the
// point formulas make stays inside the kernels' input bound.

inline void fe_carry(fe* h) {
  uint64_t* v = h->v;
  for (int i = 0; i < 4; i++) {
    v[i + 1] += v[i] >> 51;
    v[i] &= kMask51;
  }
  v[0] += 19 * (v[4] >> 51);
  v[4] &= kMask51;
}

inline void fe_0(fe* h) { memset(h, 0, sizeof(*h)); }

inline void fe_1(fe* h) {
  fe_0(h);
  h->v[0] = 1;
}

inline void fe_add(fe* h, const fe* f, const fe* g) {
  for (int i = 0; i < 5; i++) h->v[i] = f->v[i] + g->v[i];
  fe_carry(h);
}

inline void fe_sub(fe* h, const fe* f, const fe* g) {
  h->v[0] = f->v[0] + kFourP0 - g->v[0];
  for (int i = 1; i < 5; i++) h->v[i] = f->v[i] + kFourP - g->v[i];
  fe_carry(h);
}

inline void fe_mul(fe* h, const fe* f, const fe* g) { x25519_x86_64_mul(h, f, g); }
inline void fe_sq(fe* h, const fe* f) { x25519_x86_64_square(h, f); }

inline void fe_sq2(fe* h, const fe* f) {
  fe_sq(h, f);
  fe_add(h, h, h);
}

// f = g when b is 1, unchanged when 0.
inline void fe_cmov(fe* f, const fe* g, uint64_t b) {
  const uint64_t mask = 0 - b;
  for (int i = 0; i < 5; i++) f->v[i] ^= mask & (f->v[i] ^ g->v[i]);
}

inline void fe_frombytes(fe* h, const uint8_t s[32]) { fe25519_unpack(h, s); }
inline void fe_tobytes(uint8_t s[32], const fe* f) { fe25519_pack(s, f); }

int fe_isnegative(const fe* f) {
  uint8_t s[32];
  fe_tobytes(s, f);
  return s[0] & 1;
}

int fe_isnonzero(const fe* f) {
  static const uint8_t kZero[32] = {0};
  uint8_t s[32];
  fe_tobytes(s, f);
  return CRYPTO_memcmp(s, kZero, 32) != 0;
}

inline void fe_invert(fe* out, const fe* z) { fe25519_invert(out, z); }

// z^((p - 5) / 8) = z^(2^252 - 3).
void fe_pow22523(fe* out, const fe* z) {
  fe t, z11;
  fe25519_pow_2_250_minus_1(&t, &z11, z);
  fe25519_square_times(&t, &t, 2);  // 2^252 - 4
  fe_mul(out, &t, z);               // 2^252 - 3
}

// The encoding of (X : Y : Z): y, with the sign of x in bit 255.
void EncodeProjective(uint8_t s[32], const fe* X, const fe* Y, const fe* Z) {
  fe recip, x, y;
  fe_invert(&recip, Z);
  fe_mul(&x, X, &recip);
  fe_mul(&y, Y, &recip);
  fe_tobytes(s, &y);
  s[31] ^= static_cast<uint8_t>(fe_isnegative(&x) << 7);
}

// --- Points -----------------------------------------------------------------

void ge_p2_0(ge_p2* h) {
  fe_0(&h->X);
  fe_1(&h->Y);
  fe_1(&h->Z);
}

void ge_p3_0(ge_p3* h) {
  fe_0(&h->X);
  fe_1(&h->Y);
  fe_1(&h->Z);
  fe_0(&h->T);
}

void ge_precomp_0(ge_precomp* h) {
  fe_1(&h->yplusx);
  fe_1(&h->yminusx);
  fe_0(&h->xy2d);
}

void ge_cached_0(ge_cached* h) {
  fe_1(&h->YplusX);
  fe_1(&h->YminusX);
  fe_1(&h->Z);
  fe_0(&h->T2d);
}

void ge_p3_to_p2(ge_p2* r, const ge_p3* p) {
  r->X = p->X;
  r->Y = p->Y;
  r->Z = p->Z;
}

void ge_p2_dbl(ge_p1p1* r, const ge_p2* p) {
  fe t0;
  fe_sq(&r->X, &p->X);
  fe_sq(&r->Z, &p->Y);
  fe_sq2(&r->T, &p->Z);
  fe_add(&r->Y, &p->X, &p->Y);
  fe_sq(&t0, &r->Y);
  fe_add(&r->Y, &r->Z, &r->X);
  fe_sub(&r->Z, &r->Z, &r->X);
  fe_sub(&r->X, &t0, &r->Y);
  fe_sub(&r->T, &r->T, &r->Z);
}

void ge_p3_dbl(ge_p1p1* r, const ge_p3* p) {
  ge_p2 q;
  ge_p3_to_p2(&q, p);
  ge_p2_dbl(r, &q);
}

void ge_madd(ge_p1p1* r, const ge_p3* p, const ge_precomp* q) {
  fe t0;
  fe_add(&r->X, &p->Y, &p->X);
  fe_sub(&r->Y, &p->Y, &p->X);
  fe_mul(&r->Z, &r->X, &q->yplusx);
  fe_mul(&r->Y, &r->Y, &q->yminusx);
  fe_mul(&r->T, &q->xy2d, &p->T);
  fe_add(&t0, &p->Z, &p->Z);
  fe_sub(&r->X, &r->Z, &r->Y);
  fe_add(&r->Y, &r->Z, &r->Y);
  fe_add(&r->Z, &t0, &r->T);
  fe_sub(&r->T, &t0, &r->T);
}

void ge_msub(ge_p1p1* r, const ge_p3* p, const ge_precomp* q) {
  fe t0;
  fe_add(&r->X, &p->Y, &p->X);
  fe_sub(&r->Y, &p->Y, &p->X);
  fe_mul(&r->Z, &r->X, &q->yminusx);
  fe_mul(&r->Y, &r->Y, &q->yplusx);
  fe_mul(&r->T, &q->xy2d, &p->T);
  fe_add(&t0, &p->Z, &p->Z);
  fe_sub(&r->X, &r->Z, &r->Y);
  fe_add(&r->Y, &r->Z, &r->Y);
  fe_sub(&r->Z, &t0, &r->T);
  fe_add(&r->T, &t0, &r->T);
}

void cmov(ge_precomp* t, const ge_precomp* u, uint64_t b) {
  fe_cmov(&t->yplusx, &u->yplusx, b);
  fe_cmov(&t->yminusx, &u->yminusx, b);
  fe_cmov(&t->xy2d, &u->xy2d, b);
}

void cmov_cached(ge_cached* t, const ge_cached* u, uint64_t b) {
  fe_cmov(&t->YplusX, &u->YplusX, b);
  fe_cmov(&t->YminusX, &u->YminusX, b);
  fe_cmov(&t->Z, &u->Z, b);
  fe_cmov(&t->T2d, &u->T2d, b);
}

// 1 when b == c, else 0, without a branch.
inline uint64_t equal(int8_t b, int8_t c) {
  const uint8_t x = static_cast<uint8_t>(b ^ c);
  uint32_t y = x;
  y -= 1;
  return y >> 31;
}

// 1 when b < 0.
inline uint64_t negative(int8_t b) { return static_cast<uint64_t>(static_cast<int64_t>(b)) >> 63; }

// t = b 256^pos B, reading every entry of the row.
void table_select(ge_precomp* t, int pos, int8_t b) {
  const uint64_t bnegative = negative(b);
  const int8_t babs = static_cast<int8_t>(b - ((-static_cast<int>(bnegative) & b) * 2));
  ge_precomp_0(t);
  for (int j = 0; j < 8; j++) cmov(t, &k25519Precomp[pos][j], equal(babs, static_cast<int8_t>(j + 1)));
  ge_precomp minus_t;
  minus_t.yplusx = t->yminusx;
  minus_t.yminusx = t->yplusx;
  fe_neg(&minus_t.xy2d, &t->xy2d);
  cmov(t, &minus_t, bnegative);
}

}  // namespace

void fe_neg(fe* h, const fe* f) {
  fe zero;
  fe_0(&zero);
  fe_sub(h, &zero, f);
}

void ge_p3_tobytes(uint8_t s[32], const ge_p3* h) { EncodeProjective(s, &h->X, &h->Y, &h->Z); }

void slide(int8_t r[256], const uint8_t a[32]) {
  for (int i = 0; i < 256; i++) r[i] = static_cast<int8_t>(1 & (a[i >> 3] >> (i & 7)));
  for (int i = 0; i < 256; i++) {
    if (!r[i]) continue;
    for (int b = 1; b <= 6 && i + b < 256; b++) {
      if (!r[i + b]) continue;
      if (r[i] + (r[i + b] << b) <= 15) {
        r[i] = static_cast<int8_t>(r[i] + (r[i + b] << b));
        r[i + b] = 0;
      } else if (r[i] - (r[i + b] << b) >= -15) {
        r[i] = static_cast<int8_t>(r[i] - (r[i + b] << b));
        for (int k = i + b; k < 256; k++) {
          if (!r[k]) {
            r[k] = 1;
            break;
          }
          r[k] = 0;
        }
      } else {
        break;
      }
    }
  }
}

void ge_double_scalarmult_vartime(ge_p2* r, const uint8_t a[32], const ge_p3* A,
                                  const uint8_t b[32]) {
  int8_t aslide[256], bslide[256];
  slide(aslide, a);
  slide(bslide, b);

  ge_cached Ai[8];  // A, 3A, ..., 15A
  ge_p1p1 t;
  ge_p3 u, A2;
  x25519_ge_p3_to_cached(&Ai[0], A);
  ge_p3_dbl(&t, A);
  x25519_ge_p1p1_to_p3(&A2, &t);
  for (int j = 1; j < 8; j++) {
    x25519_ge_add(&t, &A2, &Ai[j - 1]);
    x25519_ge_p1p1_to_p3(&u, &t);
    x25519_ge_p3_to_cached(&Ai[j], &u);
  }

  ge_p2_0(r);
  int i = 255;
  while (i >= 0 && !aslide[i] && !bslide[i]) i--;
  for (; i >= 0; i--) {
    ge_p2_dbl(&t, r);
    if (aslide[i] > 0) {
      x25519_ge_p1p1_to_p3(&u, &t);
      x25519_ge_add(&t, &u, &Ai[aslide[i] / 2]);
    } else if (aslide[i] < 0) {
      x25519_ge_p1p1_to_p3(&u, &t);
      x25519_ge_sub(&t, &u, &Ai[(-aslide[i]) / 2]);
    }
    if (bslide[i] > 0) {
      x25519_ge_p1p1_to_p3(&u, &t);
      ge_madd(&t, &u, &kBi[bslide[i] / 2]);
    } else if (bslide[i] < 0) {
      x25519_ge_p1p1_to_p3(&u, &t);
      ge_msub(&t, &u, &kBi[(-bslide[i]) / 2]);
    }
    x25519_ge_p1p1_to_p2(r, &t);
  }
}

// --- Scalars modulo L ---------------------------------------------------------
//
// Limbs of 21 bits in signed 64-bit words; a limb at 2^252 and above folds
// into the six below it with 2^252 = -(L - 2^252) mod L, whose 21-bit
// expansion the constants are.

namespace {

inline int64_t load_3(const uint8_t* in) {
  return static_cast<int64_t>(in[0]) | static_cast<int64_t>(in[1]) << 8 |
         static_cast<int64_t>(in[2]) << 16;
}

inline int64_t load_4(const uint8_t* in) {
  return load_3(in) | static_cast<int64_t>(in[3]) << 24;
}

constexpr int64_t kMask21 = (1 << 21) - 1;

// 21 bits of s at bit 21 k.
inline int64_t Limb(const uint8_t* s, int k) {
  return (load_4(s + 21 * k / 8) >> (21 * k % 8)) & kMask21;
}

inline void Fold(int64_t* s, int i) {
  s[i - 12] += s[i] * 666643;
  s[i - 11] += s[i] * 470296;
  s[i - 10] += s[i] * 654183;
  s[i - 9] -= s[i] * 997805;
  s[i - 8] += s[i] * 136657;
  s[i - 7] -= s[i] * 683901;
  s[i] = 0;
}

// Carry from limb i to i + 1, rounding to nearest.
inline void CarryRound(int64_t* s, int i) {
  const int64_t c = (s[i] + (1 << 20)) >> 21;
  s[i + 1] += c;
  s[i] -= c * (int64_t{1} << 21);
}

inline void CarryExact(int64_t* s, int i) {
  const int64_t c = s[i] >> 21;
  s[i + 1] += c;
  s[i] -= c * (int64_t{1} << 21);
}

// Reduces 24 limbs (at most about 2^50 each) into a 32-byte value below L.
void ReduceLimbs(int64_t s[24], uint8_t out[32]) {
  for (int i = 23; i >= 18; i--) Fold(s, i);
  for (int i = 6; i <= 16; i += 2) CarryRound(s, i);
  for (int i = 7; i <= 15; i += 2) CarryRound(s, i);
  for (int i = 17; i >= 12; i--) Fold(s, i);
  for (int i = 0; i <= 10; i += 2) CarryRound(s, i);
  for (int i = 1; i <= 11; i += 2) CarryRound(s, i);
  Fold(s, 12);
  for (int i = 0; i <= 11; i++) CarryExact(s, i);
  Fold(s, 12);
  for (int i = 0; i <= 10; i++) CarryExact(s, i);

  uint64_t acc = 0;
  int bits = 0, n = 0;
  for (int i = 0; i < 12; i++) {
    acc |= static_cast<uint64_t>(s[i]) << bits;
    bits += 21;
    while (bits >= 8 && n < 32) {
      out[n++] = static_cast<uint8_t>(acc);
      acc >>= 8;
      bits -= 8;
    }
  }
  while (n < 32) {
    out[n++] = static_cast<uint8_t>(acc);
    acc >>= 8;
  }
}

}  // namespace

void sc_muladd(uint8_t s[32], const uint8_t a[32], const uint8_t b[32], const uint8_t c[32]) {
  int64_t al[12], bl[12], cl[12];
  for (int k = 0; k < 11; k++) {
    al[k] = Limb(a, k);
    bl[k] = Limb(b, k);
    cl[k] = Limb(c, k);
  }
  al[11] = load_4(a + 28) >> 7;
  bl[11] = load_4(b + 28) >> 7;
  cl[11] = load_4(c + 28) >> 7;
  int64_t t[24] = {0};
  for (int k = 0; k < 12; k++) t[k] = cl[k];
  for (int i = 0; i < 12; i++) {
    for (int j = 0; j < 12; j++) t[i + j] += al[i] * bl[j];
  }
  for (int i = 0; i <= 22; i += 2) CarryRound(t, i);
  for (int i = 1; i <= 21; i += 2) CarryRound(t, i);
  ReduceLimbs(t, s);
  TESSEL_cleanse(t, sizeof(t));
}

}  // namespace crypto_internal

using namespace crypto_internal;

extern "C" {

int x25519_ge_frombytes_vartime(ge_p3* h, const uint8_t s[32]) {
  fe u, v, v3, vxx, check;
  fe_frombytes(&h->Y, s);
  fe_1(&h->Z);
  fe_sq(&u, &h->Y);
  fe_mul(&v, &u, &kD);
  fe_sub(&u, &u, &h->Z);  // u = y^2 - 1
  fe_add(&v, &v, &h->Z);  // v = d y^2 + 1

  fe_sq(&v3, &v);
  fe_mul(&v3, &v3, &v);  // v^3
  fe_sq(&h->X, &v3);
  fe_mul(&h->X, &h->X, &v);
  fe_mul(&h->X, &h->X, &u);  // u v^7
  fe_pow22523(&h->X, &h->X);
  fe_mul(&h->X, &h->X, &v3);
  fe_mul(&h->X, &h->X, &u);  // x = u v^3 (u v^7)^((p - 5) / 8)

  fe_sq(&vxx, &h->X);
  fe_mul(&vxx, &vxx, &v);
  fe_sub(&check, &vxx, &u);
  if (fe_isnonzero(&check)) {
    fe_add(&check, &vxx, &u);
    if (fe_isnonzero(&check)) return -1;
    fe_mul(&h->X, &h->X, &kSqrtM1);
  }
  if (fe_isnegative(&h->X) != (s[31] >> 7)) fe_neg(&h->X, &h->X);
  fe_mul(&h->T, &h->X, &h->Y);
  return 0;
}

void x25519_ge_tobytes(uint8_t s[32], const ge_p2* h) { EncodeProjective(s, &h->X, &h->Y, &h->Z); }

void x25519_ge_p3_to_cached(ge_cached* r, const ge_p3* p) {
  fe_add(&r->YplusX, &p->Y, &p->X);
  fe_sub(&r->YminusX, &p->Y, &p->X);
  r->Z = p->Z;
  fe_mul(&r->T2d, &p->T, &kD2);
}

void x25519_ge_p1p1_to_p2(ge_p2* r, const ge_p1p1* p) {
  fe_mul(&r->X, &p->X, &p->T);
  fe_mul(&r->Y, &p->Y, &p->Z);
  fe_mul(&r->Z, &p->Z, &p->T);
}

void x25519_ge_p1p1_to_p3(ge_p3* r, const ge_p1p1* p) {
  fe_mul(&r->X, &p->X, &p->T);
  fe_mul(&r->Y, &p->Y, &p->Z);
  fe_mul(&r->Z, &p->Z, &p->T);
  fe_mul(&r->T, &p->X, &p->Y);
}

void x25519_ge_add(ge_p1p1* r, const ge_p3* p, const ge_cached* q) {
  fe t0;
  fe_add(&r->X, &p->Y, &p->X);
  fe_sub(&r->Y, &p->Y, &p->X);
  fe_mul(&r->Z, &r->X, &q->YplusX);
  fe_mul(&r->Y, &r->Y, &q->YminusX);
  fe_mul(&r->T, &q->T2d, &p->T);
  fe_mul(&r->X, &p->Z, &q->Z);
  fe_add(&t0, &r->X, &r->X);
  fe_sub(&r->X, &r->Z, &r->Y);
  fe_add(&r->Y, &r->Z, &r->Y);
  fe_add(&r->Z, &t0, &r->T);
  fe_sub(&r->T, &t0, &r->T);
}

void x25519_ge_sub(ge_p1p1* r, const ge_p3* p, const ge_cached* q) {
  fe t0;
  fe_add(&r->X, &p->Y, &p->X);
  fe_sub(&r->Y, &p->Y, &p->X);
  fe_mul(&r->Z, &r->X, &q->YminusX);
  fe_mul(&r->Y, &r->Y, &q->YplusX);
  fe_mul(&r->T, &q->T2d, &p->T);
  fe_mul(&r->X, &p->Z, &q->Z);
  fe_add(&t0, &r->X, &r->X);
  fe_sub(&r->X, &r->Z, &r->Y);
  fe_add(&r->Y, &r->Z, &r->Y);
  fe_sub(&r->Z, &t0, &r->T);
  fe_add(&r->T, &t0, &r->T);
}

void x25519_ge_scalarmult_base(ge_p3* h, const uint8_t a[32]) {
  int8_t e[64];
  for (int i = 0; i < 32; i++) {
    e[2 * i] = static_cast<int8_t>(a[i] & 15);
    e[2 * i + 1] = static_cast<int8_t>(a[i] >> 4);
  }
  int8_t carry = 0;
  for (int i = 0; i < 63; i++) {
    e[i] = static_cast<int8_t>(e[i] + carry);
    carry = static_cast<int8_t>((e[i] + 8) >> 4);
    e[i] = static_cast<int8_t>(e[i] - carry * 16);
  }
  e[63] = static_cast<int8_t>(e[63] + carry);

  ge_p1p1 r;
  ge_p2 s;
  ge_precomp t;
  ge_p3_0(h);
  for (int i = 1; i < 64; i += 2) {
    table_select(&t, i / 2, e[i]);
    ge_madd(&r, h, &t);
    x25519_ge_p1p1_to_p3(h, &r);
  }
  ge_p3_dbl(&r, h);
  for (int k = 0; k < 3; k++) {
    x25519_ge_p1p1_to_p2(&s, &r);
    ge_p2_dbl(&r, &s);
  }
  x25519_ge_p1p1_to_p3(h, &r);
  for (int i = 0; i < 64; i += 2) {
    table_select(&t, i / 2, e[i]);
    ge_madd(&r, h, &t);
    x25519_ge_p1p1_to_p3(h, &r);
  }
  TESSEL_cleanse(e, sizeof(e));
}

void x25519_ge_scalarmult(ge_p2* r, const uint8_t scalar[32], const ge_p3* A) {
  ge_cached Ai[16];  // 0 A .. 15 A
  ge_p3 multiples[16];
  ge_p1p1 t;
  ge_cached_0(&Ai[0]);
  x25519_ge_p3_to_cached(&Ai[1], A);
  multiples[1] = *A;
  for (int i = 2; i < 16; i += 2) {
    ge_p3_dbl(&t, &multiples[i / 2]);
    x25519_ge_p1p1_to_p3(&multiples[i], &t);
    x25519_ge_p3_to_cached(&Ai[i], &multiples[i]);
    x25519_ge_add(&t, A, &Ai[i]);
    x25519_ge_p1p1_to_p3(&multiples[i + 1], &t);
    x25519_ge_p3_to_cached(&Ai[i + 1], &multiples[i + 1]);
  }

  ge_p2_0(r);
  ge_p3 u;
  for (int i = 0; i < 256; i += 4) {
    ge_p2_dbl(&t, r);
    for (int k = 0; k < 3; k++) {
      x25519_ge_p1p1_to_p2(r, &t);
      ge_p2_dbl(&t, r);
    }
    x25519_ge_p1p1_to_p3(&u, &t);
    const uint8_t byte = scalar[31 - i / 8];
    const int8_t nibble = static_cast<int8_t>(i % 8 == 0 ? byte >> 4 : byte & 15);
    ge_cached selected;
    ge_cached_0(&selected);
    for (int j = 0; j < 16; j++) cmov_cached(&selected, &Ai[j], equal(nibble, static_cast<int8_t>(j)));
    x25519_ge_add(&t, &u, &selected);
    x25519_ge_p1p1_to_p2(r, &t);
  }
}

void x25519_ge_scalarmult_small_precomp(ge_p3* h, const uint8_t a[32],
                                        const uint8_t precomp_table[15 * 2 * 32]) {
  ge_precomp multiples[15];
  for (int i = 0; i < 15; i++) {
    fe x, y;
    fe_frombytes(&x, precomp_table + 64 * i);
    fe_frombytes(&y, precomp_table + 64 * i + 32);
    fe_add(&multiples[i].yplusx, &y, &x);
    fe_sub(&multiples[i].yminusx, &y, &x);
    fe_mul(&multiples[i].xy2d, &x, &y);
    fe_mul(&multiples[i].xy2d, &multiples[i].xy2d, &kD2);
  }
  ge_p3_0(h);
  for (int i = 63; i >= 0; i--) {
    int8_t index = 0;
    for (int j = 0; j < 4; j++) {
      const int bit = 64 * j + i;
      index = static_cast<int8_t>(index | (((a[bit / 8] >> (bit % 8)) & 1) << j));
    }
    ge_precomp e;
    ge_precomp_0(&e);
    for (int j = 1; j < 16; j++) cmov(&e, &multiples[j - 1], equal(index, static_cast<int8_t>(j)));
    ge_cached cached;
    ge_p1p1 r;
    x25519_ge_p3_to_cached(&cached, h);
    x25519_ge_add(&r, h, &cached);
    x25519_ge_p1p1_to_p3(h, &r);
    ge_madd(&r, h, &e);
    x25519_ge_p1p1_to_p3(h, &r);
  }
}

void x25519_sc_reduce(uint8_t s[64]) {
  int64_t limbs[24];
  for (int k = 0; k < 23; k++) limbs[k] = Limb(s, k);
  limbs[23] = load_4(s + 60) >> 3;
  ReduceLimbs(limbs, s);
  TESSEL_cleanse(limbs, sizeof(limbs));
}

}  // extern "C"
