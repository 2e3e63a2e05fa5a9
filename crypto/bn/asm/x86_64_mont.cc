// The Montgomery multiplication kernels on the base 64-bit instruction set:
// 128-bit products (MUL and ADC) in the word-serial core, MUL with ADD/ADC
// into a three-word column accumulator in the others. Scratch lives on the
// stack up to kMaxStackBytes (on the heap beyond, a failure returning 0)
// and is wiped before return.
#include <alloca.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/bn/asm/column_accumulator.h"
#include "crypto/bn/montgomery_kernels.h"
#include "crypto/mem.h"

namespace {

using crypto_internal::ColumnAccumulator;

typedef unsigned __int128 u128;

// Beyond this much scratch a kernel takes heap memory: a huge modulus must
// not overflow the stack of a thread the library does not own.
constexpr size_t kMaxStackBytes = 32 * 1024;

// Stack memory for small frames, heap memory for big ones; wiped on exit.
#define WITH_SCRATCH(name, words)                                                     \
  const size_t name##_bytes = (words) * sizeof(BN_ULONG);                            \
  void* name##_heap = name##_bytes > kMaxStackBytes ? malloc(name##_bytes) : nullptr; \
  if (name##_bytes > kMaxStackBytes && name##_heap == nullptr) return 0;             \
  BN_ULONG* name = static_cast<BN_ULONG*>(name##_heap != nullptr ? name##_heap         \
                                                                 : alloca(name##_bytes))
#define END_SCRATCH(name)                  \
  TESSEL_cleanse(name, name##_bytes);      \
  free(name##_heap)

// (hi, lo) = a * b + c + d; cannot overflow.
inline BN_ULONG MulAdd2(BN_ULONG* lo, BN_ULONG a, BN_ULONG b, BN_ULONG c, BN_ULONG d) {
  const u128 t = static_cast<u128>(a) * b + c + d;
  *lo = static_cast<BN_ULONG>(t);
  return static_cast<BN_ULONG>(t >> 64);
}

// All ones when x < y, else zero; no branch.
inline BN_ULONG LessThanMask(BN_ULONG x, BN_ULONG y) {
  BN_ULONG diff;
  const BN_ULONG borrow = __builtin_sub_overflow(x, y, &diff);
  return 0 - borrow;
}

// The full finish: rp = t - N when t (num words and a top word of 0 or 1)
// is at least N, else t; selected by masks.
void FinishFull(BN_ULONG* rp, const BN_ULONG* t, BN_ULONG top, const BN_ULONG* np, int num) {
  BN_ULONG borrow = 0;
  for (int i = 0; i < num; i++) {
    const u128 d = static_cast<u128>(t[i]) - np[i] - borrow;
    rp[i] = static_cast<BN_ULONG>(d);
    borrow = static_cast<BN_ULONG>(d >> 64) & 1;
  }
  const BN_ULONG mask = top - borrow;  // all ones exactly when t < N
  for (int i = 0; i < num; i++) rp[i] = ((t[i] ^ rp[i]) & mask) ^ rp[i];
}

// The top-word finish: subtract N when there is a final carry or t's top
// word is above N's, else subtract zero. A value of N or more with N's top
// word is left as it is. n_stride is 1 for a plain and 2 for an
// interleaved modulus.
void FinishTopWord(BN_ULONG* rp, const BN_ULONG* t, BN_ULONG carry, const BN_ULONG* np,
                   int n_stride, int num) {
  const BN_ULONG n_top = np[n_stride * (num - 1)];
  const BN_ULONG mask = (0 - carry) | LessThanMask(n_top, t[num - 1]);
  BN_ULONG borrow = 0;
  for (int i = 0; i < num; i++) {
    const u128 d = static_cast<u128>(t[i]) - (np[n_stride * i] & mask) - borrow;
    rp[i] = static_cast<BN_ULONG>(d);
    borrow = static_cast<BN_ULONG>(d >> 64) & 1;
  }
}

// Word i of entry power of the table: one word from each 64-byte line of
// row i, masked.
inline BN_ULONG GatherWord(const BN_ULONG* table, size_t i, BN_ULONG low, const BN_ULONG masks[4]) {
  const BN_ULONG* row = table + 32 * i + low;
  return (row[0] & masks[0]) | (row[8] & masks[1]) | (row[16] & masks[2]) | (row[24] & masks[3]);
}

void GatherMasks(size_t power, BN_ULONG masks[4]) {
  const BN_ULONG line = (power >> 3) & 3;
  for (BN_ULONG k = 0; k < 4; k++) {
    // All ones when k equals line.
    masks[k] = 0 - ((((k ^ line) - 1) >> 63) & 1);
  }
}

// One pass of the operand-scanning loop: t (num + 1 words, the top one 0
// or 1) becomes (t + ap * b + m * N) / 2^64 with m = (t[0] + ap[0] b) k0.
// The product and the reduction run in one loop on two carry chains.
template <int n_stride>
__attribute__((always_inline)) inline void SerialPass(BN_ULONG* t, const BN_ULONG* ap, BN_ULONG b,
                                                      const BN_ULONG* np, BN_ULONG k0, int num) {
  u128 p = static_cast<u128>(ap[0]) * b + t[0];
  BN_ULONG c1 = static_cast<BN_ULONG>(p >> 64);
  const BN_ULONG lo = static_cast<BN_ULONG>(p);
  const BN_ULONG m = lo * k0;
  u128 q = static_cast<u128>(m) * np[0] + lo;
  BN_ULONG c2 = static_cast<BN_ULONG>(q >> 64);
  for (int j = 1; j < num; j++) {
    p = static_cast<u128>(ap[j]) * b + t[j] + c1;
    c1 = static_cast<BN_ULONG>(p >> 64);
    q = static_cast<u128>(m) * np[n_stride * j] + static_cast<BN_ULONG>(p) + c2;
    c2 = static_cast<BN_ULONG>(q >> 64);
    t[j - 1] = static_cast<BN_ULONG>(q);
  }
  const u128 s = static_cast<u128>(t[num]) + c1 + c2;
  t[num - 1] = static_cast<BN_ULONG>(s);
  t[num] = static_cast<BN_ULONG>(s >> 64);
}


// t[0..num] = (a b + m N) / R with m chosen so that the division is exact,
// column by column: t < 2N for a, b < N, with t[num] 0 or 1. m is scratch
// of num words. With square set, b is a and each cross product is taken
// once and doubled. n_stride is 1 for a plain, 2 for an interleaved N.
// acc += sum of x[j] y[-j] for j in [0, count), y walking down with stride.
template <int stride>
__attribute__((always_inline)) inline void Dot(ColumnAccumulator& acc, const BN_ULONG* x,
                                               const BN_ULONG* y, int count) {
  int j = 0;
  for (; j + 2 <= count; j += 2) {
    acc.MulAdd(x[j], y[-stride * j]);
    acc.MulAdd(x[j + 1], y[-stride * (j + 1)]);
  }
  if (j < count) acc.MulAdd(x[j], y[-stride * j]);
}

// acc += 2 sum of x[j] y[-j] for j in [0, count).
__attribute__((always_inline)) inline void Dot2x(ColumnAccumulator& acc, const BN_ULONG* x,
                                                 const BN_ULONG* y, int count) {
  int j = 0;
  for (; j + 2 <= count; j += 2) {
    acc.MulAdd2x(x[j], y[-j]);
    acc.MulAdd2x(x[j + 1], y[-(j + 1)]);
  }
  if (j < count) acc.MulAdd2x(x[j], y[-j]);
}

// t[0..num] = (a b + m N) / R with m chosen so that the division is exact,
// column by column: t < 2N for a, b < N, with t[num] 0 or 1. m is scratch
// of num words. With square set, b is a and each cross product is taken
// once and doubled. n_stride is 1 for a plain, 2 for an interleaved N.
template <int n_stride, bool square>
__attribute__((always_inline)) inline void MontColumns(BN_ULONG* t, BN_ULONG* m,
                                                       const BN_ULONG* a, const BN_ULONG* b,
                                                       const BN_ULONG* np, BN_ULONG k0, int num) {
  ColumnAccumulator acc;
  for (int i = 0; i < num; i++) {
    if (square) {
      Dot2x(acc, a, a + i, (i + 1) / 2);
      if (i % 2 == 0) acc.MulAdd(a[i / 2], a[i / 2]);
    } else {
      Dot<1>(acc, a, b + i, i + 1);
    }
    Dot<n_stride>(acc, m, np + n_stride * i, i);
    m[i] = acc.c0 * k0;
    acc.MulAdd(m[i], np[0]);
    acc.Shift();  // zero by the choice of m[i]
  }
  for (int i = num; i < 2 * num - 1; i++) {
    const int lo = i - num + 1;
    if (square) {
      Dot2x(acc, a + lo, a + i - lo, (i + 1) / 2 - lo);
      if (i % 2 == 0) acc.MulAdd(a[i / 2], a[i / 2]);
    } else {
      Dot<1>(acc, a + lo, b + i - lo, num - lo);
    }
    Dot<n_stride>(acc, m + lo, np + n_stride * (i - lo), num - lo);
    t[i - num] = acc.Shift();
  }
  t[num - 1] = acc.c0;
  t[num] = acc.c1;
}

int MulMontSerial(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                  BN_ULONG k0, int num) {
  WITH_SCRATCH(t, static_cast<size_t>(num) + 1);
  memset(t, 0, (static_cast<size_t>(num) + 1) * sizeof(BN_ULONG));
  for (int i = 0; i < num; i++) SerialPass<1>(t, ap, bp[i], np, k0, num);
  FinishFull(rp, t, t[num], np, num);
  END_SCRATCH(t);
  return 1;
}

// Reduces t (2 num words) in place, eight multipliers per block: the
// value is t[num..2 num) plus the returned carry.
BN_ULONG Reduce8x(BN_ULONG* t, const BN_ULONG* np, int n_stride, BN_ULONG k0, int num) {
  BN_ULONG carry = 0;
  for (int block = 0; block < num; block += 8) {
    BN_ULONG m[8];
    BN_ULONG* tb = t + block;
    // The multipliers, each over the first eight words of N; the carries
    // out of each row wait in c[k].
    BN_ULONG c[8];
    for (int k = 0; k < 8; k++) {
      m[k] = tb[k] * k0;
      BN_ULONG cc = 0;
      for (int j = 0; j < 8; j++) cc = MulAdd2(&tb[k + j], m[k], np[n_stride * j], tb[k + j], cc);
      c[k] = cc;
    }
    // The remaining chunks of N: row k adds m[k] * N[j] at word k + j. The
    // carries that leave the block's window wait in pending.
    BN_ULONG pending = 0;
    for (int k = 0; k < 8; k++) {
      BN_ULONG cc = c[k];
      for (int j = 8; j < num; j++) {
        cc = MulAdd2(&tb[k + j], m[k], np[n_stride * j], tb[k + j], cc);
      }
      u128 s = static_cast<u128>(tb[k + num]) + cc;
      tb[k + num] = static_cast<BN_ULONG>(s);
      BN_ULONG up = static_cast<BN_ULONG>(s >> 64);
      for (int j = k + num + 1; j < num + 8; j++) {
        s = static_cast<u128>(tb[j]) + up;
        tb[j] = static_cast<BN_ULONG>(s);
        up = static_cast<BN_ULONG>(s >> 64);
      }
      pending += up;
    }
    // Carry through the words above the window, always all of them.
    for (int j = block + num + 8; j < 2 * num; j++) {
      const u128 s = static_cast<u128>(t[j]) + pending;
      t[j] = static_cast<BN_ULONG>(s);
      pending = static_cast<BN_ULONG>(s >> 64);
    }
    carry += pending;
  }
  return carry;
}

}  // namespace

extern "C" {

int bn_mul_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                const BN_ULONG* k0, int num) {
  if (num % 4 != 0 || num < 8) return MulMontSerial(rp, ap, bp, np, *k0, num);
  if (ap != bp) return bn_mul4x_mont(rp, ap, bp, np, k0, num);
  if (num % 8 == 0) return bn_sqr8x_mont(rp, ap, bp, np, k0, num);
  return bn_mul4x_mont(rp, ap, bp, np, k0, num);
}

int bn_mul4x_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                  const BN_ULONG* k0, int num) {
  WITH_SCRATCH(t, 2 * static_cast<size_t>(num) + 1);
  MontColumns<1, false>(t, t + num + 1, ap, bp, np, *k0, num);
  FinishFull(rp, t, t[num], np, num);
  END_SCRATCH(t);
  return 1;
}

int bn_sqr8x_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                  const BN_ULONG* k0, int num) {
  (void)bp;
  WITH_SCRATCH(t, 2 * static_cast<size_t>(num) + 1);
  MontColumns<1, true>(t, t + num + 1, ap, ap, np, *k0, num);
  FinishTopWord(rp, t, t[num], np, 1, num);
  END_SCRATCH(t);
  return 1;
}

void bn_scatter5(const BN_ULONG* inp, size_t num, void* table, size_t power) {
  BN_ULONG* t = static_cast<BN_ULONG*>(table);
  num &= 0xffffffff;
  for (size_t i = 0; i < num; i++) t[32 * i + power] = inp[i];
}

void bn_gather5(BN_ULONG* out, size_t num, const void* table, size_t power) {
  const BN_ULONG* t = static_cast<const BN_ULONG*>(table);
  BN_ULONG masks[4];
  GatherMasks(power, masks);
  const BN_ULONG low = power & 7;
  num &= 0xffffffff;
  for (size_t i = 0; i < num; i++) out[i] = GatherWord(t, i, low, masks);
}

int bn_mul_mont_gather5(BN_ULONG* rp, const BN_ULONG* ap, const void* table,
                        const BN_ULONG* np, const BN_ULONG* k0, int num, int power) {
  if (num % 8 == 0) return bn_mul4x_mont_gather5(rp, ap, table, np, k0, num, power);
  const BN_ULONG* tab = static_cast<const BN_ULONG*>(table);
  BN_ULONG masks[4];
  GatherMasks(static_cast<size_t>(power), masks);
  const BN_ULONG low = static_cast<BN_ULONG>(power) & 7;
  WITH_SCRATCH(t, static_cast<size_t>(num) + 1);
  memset(t, 0, (static_cast<size_t>(num) + 1) * sizeof(BN_ULONG));
  for (int i = 0; i < num; i++) {
    SerialPass<1>(t, ap, GatherWord(tab, static_cast<size_t>(i), low, masks), np, *k0, num);
  }
  FinishFull(rp, t, t[num], np, num);
  END_SCRATCH(t);
  return 1;
}

int bn_mul4x_mont_gather5(BN_ULONG* rp, const BN_ULONG* ap, const void* table,
                          const BN_ULONG* np, const BN_ULONG* k0, int num, int power) {
  const BN_ULONG* tab = static_cast<const BN_ULONG*>(table);
  BN_ULONG masks[4];
  GatherMasks(static_cast<size_t>(power), masks);
  const BN_ULONG low = static_cast<BN_ULONG>(power) & 7;
  WITH_SCRATCH(t, 3 * static_cast<size_t>(num) + 1);
  BN_ULONG* b = t + 2 * num + 1;
  for (int i = 0; i < num; i++) b[i] = GatherWord(tab, static_cast<size_t>(i), low, masks);
  MontColumns<2, false>(t, t + num + 1, ap, b, np, *k0, num);
  FinishTopWord(rp, t, t[num], np, 2, num);
  END_SCRATCH(t);
  return 1;
}

int bn_power5(BN_ULONG* rp, const BN_ULONG* ap, const void* table, const BN_ULONG* np,
              const BN_ULONG* k0, int num, int power) {
  {
    WITH_SCRATCH(t, 2 * static_cast<size_t>(num) + 1);
    const BN_ULONG* in = ap;
    for (int i = 0; i < 5; i++) {
      MontColumns<2, true>(t, t + num + 1, in, in, np, *k0, num);
      FinishTopWord(rp, t, t[num], np, 2, num);
      in = rp;
    }
    END_SCRATCH(t);
  }
  return bn_mul4x_mont_gather5(rp, rp, table, np, k0, num, power);
}

int bn_from_montgomery(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* not_used,
                       const BN_ULONG* np, const BN_ULONG* k0, int num) {
  if (num % 8 != 0) return 0;
  return bn_from_mont8x(rp, ap, not_used, np, k0, num);
}

int bn_from_mont8x(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* not_used,
                   const BN_ULONG* np, const BN_ULONG* k0, int num) {
  (void)not_used;
  WITH_SCRATCH(t, 2 * static_cast<size_t>(num));
  memcpy(t, ap, static_cast<size_t>(num) * sizeof(BN_ULONG));
  memset(t + num, 0, static_cast<size_t>(num) * sizeof(BN_ULONG));
  const BN_ULONG carry = Reduce8x(t, np, 2, *k0, num);
  FinishTopWord(rp, t + num, carry, np, 2, num);
  END_SCRATCH(t);
  return 1;
}

}  // extern "C"
