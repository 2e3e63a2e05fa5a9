// The 512-bit exponentiation kernels: eight-word Montgomery products
// column by column, a partial reduction by mask, and the conversion out of
// Montgomery form by eight reduction steps.
#include <stdint.h>
#include <string.h>

#include "crypto/bn/asm/column_accumulator.h"
#include "crypto/bn/rsaz.h"
#include "crypto/mem.h"

namespace {

using crypto_internal::ColumnAccumulator;

typedef unsigned __int128 u128;

inline BN_ULONG MulAdd2(BN_ULONG* lo, BN_ULONG a, BN_ULONG b, BN_ULONG c, BN_ULONG d) {
  const u128 t = static_cast<u128>(a) * b + c + d;
  *lo = static_cast<BN_ULONG>(t);
  return static_cast<BN_ULONG>(t >> 64);
}

// Eight word-steps of Montgomery reduction of an eight-word value:
// r = (t + q m) / 2^512, which is at most m.
inline void Reduce512(BN_ULONG r[8], const BN_ULONG t_low[8], const BN_ULONG m[8], BN_ULONG k0) {
  BN_ULONG w[8];
  for (int i = 0; i < 8; i++) w[i] = t_low[i];
  // w holds a sliding window: after step s, w[0..8) is the value shifted
  // down s words, with the new top word the step's carry.
#pragma GCC unroll 8
  for (int s = 0; s < 8; s++) {
    const BN_ULONG q = w[0] * k0;
    BN_ULONG lo;
    BN_ULONG c = MulAdd2(&lo, q, m[0], w[0], 0);
#pragma GCC unroll 8
    for (int j = 1; j < 8; j++) c = MulAdd2(&w[j - 1], q, m[j], w[j], c);
    w[7] = c;
  }
  for (int i = 0; i < 8; i++) r[i] = w[i];
}

// out = a b R^-1, partially reduced: column by column, the product's low
// half reduced by eight multipliers q (q[i] = column i times k0) and the
// high half added; when that carries out of 512 bits, 2^512 - m is added.
// With square set, b is a and each cross product is taken once, doubled.
template <bool square>
__attribute__((always_inline)) inline void MontMul512(BN_ULONG out[8], const BN_ULONG a[8],
                                                      const BN_ULONG b[8], const BN_ULONG m[8],
                                                      BN_ULONG k0) {
  ColumnAccumulator acc;
  BN_ULONG q[8], t[8];
#pragma GCC unroll 8
  for (int i = 0; i < 8; i++) {
    if (square) {
#pragma GCC unroll 8
      for (int j = 0; 2 * j < i; j++) acc.MulAdd2x(a[j], a[i - j]);
      if (i % 2 == 0) acc.MulAdd(a[i / 2], a[i / 2]);
    } else {
#pragma GCC unroll 8
      for (int j = 0; j <= i; j++) acc.MulAdd(a[j], b[i - j]);
    }
#pragma GCC unroll 8
    for (int j = 0; j < i; j++) acc.MulAdd(q[j], m[i - j]);
    q[i] = acc.c0 * k0;
    acc.MulAdd(q[i], m[0]);
    acc.Shift();  // zero by the choice of q[i]
  }
#pragma GCC unroll 8
  for (int i = 8; i < 15; i++) {
    if (square) {
#pragma GCC unroll 8
      for (int j = i - 7; 2 * j < i; j++) acc.MulAdd2x(a[j], a[i - j]);
      if (i % 2 == 0) acc.MulAdd(a[i / 2], a[i / 2]);
    } else {
#pragma GCC unroll 8
      for (int j = i - 7; j < 8; j++) acc.MulAdd(a[j], b[i - j]);
    }
#pragma GCC unroll 8
    for (int j = i - 7; j < 8; j++) acc.MulAdd(q[j], m[i - j]);
    t[i - 8] = acc.Shift();
  }
  t[7] = acc.c0;
  const BN_ULONG mask = 0 - acc.c1;
  BN_ULONG c = 0;
#pragma GCC unroll 8
  for (int i = 0; i < 8; i++) {
    const BN_ULONG neg_m = i == 0 ? 0 - m[0] : ~m[i];
    const u128 s = static_cast<u128>(t[i]) + (neg_m & mask) + c;
    out[i] = static_cast<BN_ULONG>(s);
    c = static_cast<BN_ULONG>(s >> 64);
  }
}

inline void Scatter(uint32_t* table, const BN_ULONG a[8], int power) {
  for (int i = 0; i < 8; i++) {
    table[32 * i + power] = static_cast<uint32_t>(a[i]);
    table[32 * i + 16 + power] = static_cast<uint32_t>(a[i] >> 32);
  }
}

inline void Gather(BN_ULONG out[8], const uint32_t* table, int power) {
  for (int i = 0; i < 8; i++) {
    out[i] = static_cast<BN_ULONG>(table[32 * i + power]) |
             static_cast<BN_ULONG>(table[32 * i + 16 + power]) << 32;
  }
}

}  // namespace

extern "C" {

int rsaz_avx2_eligible(void) { return 0; }

void rsaz_512_sqr(BN_ULONG out[8], const BN_ULONG a[8], const BN_ULONG m[8], BN_ULONG k0,
                  int times) {
  BN_ULONG v[8];
  memcpy(v, a, sizeof(v));
  while (times-- > 0) MontMul512<true>(v, v, v, m, k0);
  memcpy(out, v, sizeof(v));
}

void rsaz_512_mul(BN_ULONG out[8], const BN_ULONG a[8], const BN_ULONG b[8], const BN_ULONG m[8],
                  BN_ULONG k0) {
  MontMul512<false>(out, a, b, m, k0);
}

void rsaz_512_mul_gather4(BN_ULONG out[8], const BN_ULONG a[8], const void* table,
                          const BN_ULONG m[8], BN_ULONG k0, int power) {
  BN_ULONG b[8];
  Gather(b, static_cast<const uint32_t*>(table), power);
  rsaz_512_mul(out, a, b, m, k0);
}

void rsaz_512_mul_scatter4(BN_ULONG out[8], const BN_ULONG a[8], const BN_ULONG m[8],
                           BN_ULONG k0, void* table, int power) {
  rsaz_512_mul(out, out, a, m, k0);
  Scatter(static_cast<uint32_t*>(table), out, power);
}

void rsaz_512_mul_by_one(BN_ULONG out[8], const BN_ULONG a[8], const BN_ULONG m[8],
                         BN_ULONG k0) {
  Reduce512(out, a, m, k0);
}

void rsaz_512_scatter4(void* table, const BN_ULONG a[8], int power) {
  Scatter(static_cast<uint32_t*>(table), a, power);
}

void rsaz_512_gather4(BN_ULONG out[8], const void* table, int power) {
  Gather(out, static_cast<const uint32_t*>(table), power);
}

void RSAZ_512_mod_exp(BN_ULONG result[8], const BN_ULONG base[8], const BN_ULONG exponent[8],
                      const BN_ULONG m[8], BN_ULONG k0, const BN_ULONG RR[8]) {
  alignas(64) uint8_t storage[1216];
  uint8_t* const table = storage + 64;  // the first 64-byte boundary after the start
  BN_ULONG* const a_inv = reinterpret_cast<BN_ULONG*>(table + 1024);
  BN_ULONG* const temp = a_inv + 8;

  // R mod m = 2^512 - m, the Montgomery form of 1.
  temp[0] = 0 - m[0];
  for (int i = 1; i < 8; i++) temp[i] = ~m[i];
  rsaz_512_scatter4(table, temp, 0);
  rsaz_512_mul(a_inv, base, RR, m, k0);
  rsaz_512_scatter4(table, a_inv, 1);
  rsaz_512_sqr(temp, a_inv, m, k0, 1);
  rsaz_512_scatter4(table, temp, 2);
  for (int p = 3; p < 16; p++) rsaz_512_mul_scatter4(temp, a_inv, m, k0, table, p);

  uint8_t e[64];
  for (int i = 0; i < 64; i++) e[i] = static_cast<uint8_t>(exponent[i / 8] >> (8 * (i % 8)));
  rsaz_512_gather4(temp, table, e[63] >> 4);
  rsaz_512_sqr(temp, temp, m, k0, 4);
  rsaz_512_mul_gather4(temp, temp, table, m, k0, e[63] & 0xf);
  for (int i = 62; i >= 0; i--) {
    rsaz_512_sqr(temp, temp, m, k0, 4);
    rsaz_512_mul_gather4(temp, temp, table, m, k0, e[i] >> 4);
    rsaz_512_sqr(temp, temp, m, k0, 4);
    rsaz_512_mul_gather4(temp, temp, table, m, k0, e[i] & 0xf);
  }
  BN_ULONG out[8];
  rsaz_512_mul_by_one(out, temp, m, k0);
  // The conversion gives m itself for a base that is a multiple of m: map
  // it to 0 by subtracting m when out >= m, under a mask.
  BN_ULONG diff[8];
  BN_ULONG borrow = 0;
  for (int i = 0; i < 8; i++) {
    const u128 d = static_cast<u128>(out[i]) - m[i] - borrow;
    diff[i] = static_cast<BN_ULONG>(d);
    borrow = static_cast<BN_ULONG>(d >> 64) & 1;
  }
  const BN_ULONG keep = 0 - borrow;  // all ones when out < m
  for (int i = 0; i < 8; i++) result[i] = (out[i] & keep) | (diff[i] & ~keep);
  TESSEL_cleanse(storage, sizeof(storage));
  TESSEL_cleanse(e, sizeof(e));
  TESSEL_cleanse(out, sizeof(out));
  TESSEL_cleanse(diff, sizeof(diff));
}

}  // extern "C"
