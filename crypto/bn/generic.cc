// The word kernels written with 128-bit products: the portable multiply
// loops, the squares and Comba's fixed-size products. Loops take four words
// per iteration.
#include "crypto/bn/internal.h"

namespace {

typedef unsigned __int128 BN_ULLONG;

inline BN_ULONG mul_add(BN_ULONG* r, BN_ULONG a, BN_ULONG w, BN_ULONG c) {
  const BN_ULLONG t = static_cast<BN_ULLONG>(w) * a + *r + c;
  *r = static_cast<BN_ULONG>(t);
  return static_cast<BN_ULONG>(t >> 64);
}

inline BN_ULONG mul(BN_ULONG* r, BN_ULONG a, BN_ULONG w, BN_ULONG c) {
  const BN_ULLONG t = static_cast<BN_ULLONG>(w) * a + c;
  *r = static_cast<BN_ULONG>(t);
  return static_cast<BN_ULONG>(t >> 64);
}

inline void sqr(BN_ULONG* lo, BN_ULONG* hi, BN_ULONG a) {
  const BN_ULLONG t = static_cast<BN_ULLONG>(a) * a;
  *lo = static_cast<BN_ULONG>(t);
  *hi = static_cast<BN_ULONG>(t >> 64);
}

// The three-word column accumulator (c2:c1:c0) of the Comba products.
struct Column {
  BN_ULONG c0 = 0, c1 = 0, c2 = 0;

  // += a * b.
  void MulAdd(BN_ULONG a, BN_ULONG b) {
    const BN_ULLONG t = static_cast<BN_ULLONG>(a) * b;
    Add(static_cast<BN_ULONG>(t), static_cast<BN_ULONG>(t >> 64));
  }
  // += 2 * a * b, the cross products of a square.
  void MulAdd2(BN_ULONG a, BN_ULONG b) {
    const BN_ULLONG t = static_cast<BN_ULLONG>(a) * b;
    const BN_ULONG lo = static_cast<BN_ULONG>(t);
    const BN_ULONG hi = static_cast<BN_ULONG>(t >> 64);
    Add(lo, hi);
    Add(lo, hi);
  }
  void Add(BN_ULONG lo, BN_ULONG hi) {
    c0 += lo;
    hi += c0 < lo;  // a product's high word is at most 2^64 - 2
    c1 += hi;
    c2 += c1 < hi;
  }
  // Writes the finished column and shifts the accumulator down.
  void Store(BN_ULONG* out) {
    *out = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
  }
};

// r = a * b for n-word operands, column by column.
template <int n>
void mul_comba(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b) {
  Column c;
#pragma GCC unroll 16
  for (int k = 0; k < 2 * n - 1; k++) {
    const int lo = k < n ? 0 : k - n + 1;
    const int hi = k < n ? k : n - 1;
#pragma GCC unroll 8
    for (int i = lo; i <= hi; i++) c.MulAdd(a[i], b[k - i]);
    c.Store(&r[k]);
  }
  r[2 * n - 1] = c.c0;
}

// r = a^2: each cross product once, doubled, and the diagonal.
template <int n>
void sqr_comba(BN_ULONG* r, const BN_ULONG* a) {
  Column c;
#pragma GCC unroll 16
  for (int k = 0; k < 2 * n - 1; k++) {
    const int lo = k < n ? 0 : k - n + 1;
#pragma GCC unroll 8
    for (int i = lo; 2 * i < k; i++) c.MulAdd2(a[i], a[k - i]);
    if (k % 2 == 0) c.MulAdd(a[k / 2], a[k / 2]);
    c.Store(&r[k]);
  }
  r[2 * n - 1] = c.c0;
}

}  // namespace

namespace crypto_internal {

BN_ULONG bn_mul_add_words_portable(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w) {
  BN_ULONG c = 0;
  for (; n >= 4; n -= 4, a += 4, r += 4) {
    c = mul_add(&r[0], a[0], w, c);
    c = mul_add(&r[1], a[1], w, c);
    c = mul_add(&r[2], a[2], w, c);
    c = mul_add(&r[3], a[3], w, c);
  }
  for (; n > 0; n--, a++, r++) c = mul_add(r, a[0], w, c);
  return c;
}

BN_ULONG bn_mul_words_portable(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w) {
  BN_ULONG c = 0;
  for (; n >= 4; n -= 4, a += 4, r += 4) {
    c = mul(&r[0], a[0], w, c);
    c = mul(&r[1], a[1], w, c);
    c = mul(&r[2], a[2], w, c);
    c = mul(&r[3], a[3], w, c);
  }
  for (; n > 0; n--, a++, r++) c = mul(r, a[0], w, c);
  return c;
}

}  // namespace crypto_internal

extern "C" {

void bn_sqr_words(BN_ULONG* r, const BN_ULONG* a, int n) {
  for (; n >= 4; n -= 4, a += 4, r += 8) {
    sqr(&r[0], &r[1], a[0]);
    sqr(&r[2], &r[3], a[1]);
    sqr(&r[4], &r[5], a[2]);
    sqr(&r[6], &r[7], a[3]);
  }
  for (; n > 0; n--, a++, r += 2) sqr(&r[0], &r[1], a[0]);
}

void bn_mul_comba4(BN_ULONG r[8], const BN_ULONG a[4], const BN_ULONG b[4]) {
  mul_comba<4>(r, a, b);
}

void bn_mul_comba8(BN_ULONG r[16], const BN_ULONG a[8], const BN_ULONG b[8]) {
  mul_comba<8>(r, a, b);
}

void bn_sqr_comba4(BN_ULONG r[8], const BN_ULONG a[4]) { sqr_comba<4>(r, a); }

void bn_sqr_comba8(BN_ULONG r[16], const BN_ULONG a[8]) { sqr_comba<8>(r, a); }

}  // extern "C"
