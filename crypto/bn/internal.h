// The big-number internals that the arithmetic builds on: growth of the
// word storage, normalisation, word-array comparison, and the word kernels
// of multiplication, division, Montgomery and exponentiation.
//
// Word arrays hold a magnitude least significant word first. The kernels
// never allocate and never fail; counts are signed and a count of 0 or less
// does nothing. bn_add_words and bn_sub_words run on the base instruction
// set, bn_mul_add_words and bn_mul_words take MULX/ADCX/ADOX when the
// capability vector shows BMI2 and ADX. Stateless, callable from any
// thread.
#ifndef CRYPTO_BN_INTERNAL_H_
#define CRYPTO_BN_INTERNAL_H_

#include "crypto/bn/bn.h"

extern "C" {

// Numbers of 8,388,608 words or more are refused (BIGNUM_TOO_LONG).
#define BN_MAX_WORDS 0x800000

// Room for at least n words: bn, or null (BIGNUM_TOO_LONG, or
// EXPAND_ON_STATIC_BIGNUM_DATA for borrowed words that are too few). Words
// above used are left as they are.
BIGNUM* bn_wexpand(BIGNUM* bn, size_t n);
// Room for bits bits.
BIGNUM* bn_expand(BIGNUM* bn, size_t bits);
// Lowers used past zero top words.
void bn_correct_top(BIGNUM* bn);

// Compares two n-word arrays from the top down: 1, -1 or 0.
int bn_cmp_words(const BN_ULONG* a, const BN_ULONG* b, int n);
// Compares arrays of different lengths: cl words in common, a has dl more
// words than b (fewer when dl < 0).
int bn_cmp_part_words(const BN_ULONG* a, const BN_ULONG* b, int cl, int dl);

// r = a + b over n words; the carry out. r may be a or b.
BN_ULONG bn_add_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n);
// r = a - b over n words; the borrow out. r may be a or b.
BN_ULONG bn_sub_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n);
// r += a * w; the carry word out.
BN_ULONG bn_mul_add_words(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w);
// r = a * w; the carry word out.
BN_ULONG bn_mul_words(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w);
// r[2i], r[2i + 1] = a[i]^2 (no cross products).
void bn_sqr_words(BN_ULONG* r, const BN_ULONG* a, int n);
// (h * 2^64 + l) / d; the caller guarantees h < d.
BN_ULONG bn_div_words(BN_ULONG h, BN_ULONG l, BN_ULONG d);
// Fixed-size products and squares (Comba's column method); r must not
// overlap the inputs.
void bn_mul_comba4(BN_ULONG r[8], const BN_ULONG a[4], const BN_ULONG b[4]);
void bn_mul_comba8(BN_ULONG r[16], const BN_ULONG a[8], const BN_ULONG b[8]);
void bn_sqr_comba4(BN_ULONG r[8], const BN_ULONG a[4]);
void bn_sqr_comba8(BN_ULONG r[16], const BN_ULONG a[8]);

// r = a - b where a has dl more words than b (fewer when dl < 0) beyond cl
// common ones; the borrow out.
BN_ULONG bn_sub_part_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int cl, int dl);
// Schoolbook product into na + nb words.
void bn_mul_normal(BN_ULONG* r, const BN_ULONG* a, int na, const BN_ULONG* b, int nb);
// The low n words of the product of two n-word arrays.
void bn_mul_low_normal(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n);
// Karatsuba: a has n2 + dna words, b n2 + dnb (n2 a power of two, dna and
// dnb in (-n2/2, 0]); r takes 2 * n2 words, t is scratch of 4 * n2.
void bn_mul_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n2, int dna,
                      int dnb, BN_ULONG* t);
// Karatsuba for a of n + tna and b of n + tnb words (n a power of two,
// 0 <= tna, tnb < n); r takes 4 * n words, t is scratch of 8 * n.
void bn_mul_part_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n, int tna,
                           int tnb, BN_ULONG* t);
// Schoolbook square into 2 * n words; tmp holds 2 * n words.
void bn_sqr_normal(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG* tmp);
// Karatsuba square of n2 words (a power of two); t is scratch of 4 * n2.
void bn_sqr_recursive(BN_ULONG* r, const BN_ULONG* a, int n2, BN_ULONG* t);

// Word i of a non-zero number, or 0 from used on, chosen without branching
// on used and always reading inside the allocation.
BN_ULONG read_word_padded(const BIGNUM* bn, int i);

}  // extern "C"

namespace crypto_internal {

// The portable forms of the two dispatched kernels, which run without BMI2
// and ADX (exposed for the tests and the benchmark).
BN_ULONG bn_mul_add_words_portable(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w);
BN_ULONG bn_mul_words_portable(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w);

}  // namespace crypto_internal

#endif  // CRYPTO_BN_INTERNAL_H_
