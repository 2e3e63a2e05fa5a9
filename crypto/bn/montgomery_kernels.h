// The Montgomery multiplication kernels: rp = ap * bp * R^-1 mod N over
// num-word arrays (least significant word first), R = 2^(64 * num), and
// the 5-bit window table of the constant-time exponentiation.
//
// k0 points at -N^-1 mod 2^64 (only that word is read). num must be at
// least 2. rp may be ap and/or bp: every kernel reads its inputs before it
// writes rp. Four cores compute: a word-serial one (any num) and a
// four-way one (num a multiple of 4 from 8) that subtract N in full, and
// an eight-way squaring and a four-way gathering multiply (num a multiple
// of 8) that subtract N only on a final carry or a top word above N's, so
// that their results can be N or more with N's top word. The choice
// depends only on num and on whether ap and bp are the same pointer. Only
// the base 64-bit instruction set is used; no branch and no address
// depends on operand values, except the place inside a 64-byte line that a
// gather reads. Stateless and reentrant.
//
// The power table holds 32 entries of num words: word i of entry p at
// index 32 * i + p, so 256-byte row i holds word i of every entry. It
// should be 64-byte aligned and followed by 256 readable bytes. An
// "interleaved" modulus has N's word i at index 2i and zero at odd ones.
#ifndef CRYPTO_BN_MONTGOMERY_KERNELS_H_
#define CRYPTO_BN_MONTGOMERY_KERNELS_H_

#include <stddef.h>

#include "crypto/bn/bn.h"

extern "C" {

// Routes to the word-serial core, bn_mul4x_mont or bn_sqr8x_mont; 1.
int bn_mul_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                const BN_ULONG* k0, int num);
int bn_mul4x_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                  const BN_ULONG* k0, int num);
// rp = ap^2 * R^-1 under the top-word rule; bp is ap.
int bn_sqr8x_mont(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* bp, const BN_ULONG* np,
                  const BN_ULONG* k0, int num);
// rp = ap * table[power] * R^-1. np is plain unless num is a multiple of
// 8, when it is interleaved and the four-way gathering core runs.
int bn_mul_mont_gather5(BN_ULONG* rp, const BN_ULONG* ap, const void* table,
                        const BN_ULONG* np, const BN_ULONG* k0, int num, int power);
int bn_mul4x_mont_gather5(BN_ULONG* rp, const BN_ULONG* ap, const void* table,
                          const BN_ULONG* np, const BN_ULONG* k0, int num, int power);
// Five squarings of ap, then a multiplication by table[power]; np
// interleaved, num a multiple of 8.
int bn_power5(BN_ULONG* rp, const BN_ULONG* ap, const void* table, const BN_ULONG* np,
              const BN_ULONG* k0, int num, int power);
// rp = ap * R^-1 mod N (at most N), np interleaved; 0 without touching rp
// when num is not a multiple of 8.
int bn_from_montgomery(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* not_used,
                       const BN_ULONG* np, const BN_ULONG* k0, int num);
int bn_from_mont8x(BN_ULONG* rp, const BN_ULONG* ap, const BN_ULONG* not_used,
                   const BN_ULONG* np, const BN_ULONG* k0, int num);
// Stores inp as entry power (0 to 31) of the table.
void bn_scatter5(const BN_ULONG* inp, size_t num, void* table, size_t power);
// out = entry power mod 32 of the table, touching every line of each row.
void bn_gather5(BN_ULONG* out, size_t num, const void* table, size_t power);

}  // extern "C"

#endif  // CRYPTO_BN_MONTGOMERY_KERNELS_H_
