// BN_MONT_CTX: what Montgomery multiplication needs for one odd modulus N,
// and the products and conversions in Montgomery form (x R mod N, R the
// power of 2^64 just above N).
//
//   BN_MONT_CTX* mont = BN_MONT_CTX_new();
//   if (mont == nullptr || !BN_MONT_CTX_set(mont, n, ctx)) ...
//   BN_to_montgomery(am, a, mont, ctx);
//   BN_mod_mul_montgomery(rm, am, bm, mont, ctx);   // (a b) R mod N
//   BN_from_montgomery(r, rm, mont, ctx);
//
// A context is immutable once set, so threads may share it;
// BN_MONT_CTX_set_locked makes one at most once per pointer.
#ifndef CRYPTO_BN_MONTGOMERY_H_
#define CRYPTO_BN_MONTGOMERY_H_

#include "crypto/bn/bn.h"
#include "crypto/thread.h"

extern "C" {

typedef struct bn_mont_ctx_st {
  BIGNUM r_squared;      // R^2 mod N
  BIGNUM modulus;        // N, non-negative
  BN_ULONG n_prime[2];   // -N^-1 mod 2^64, then 0
} BN_MONT_CTX;

// An empty context, or null (no error queued).
BN_MONT_CTX* BN_MONT_CTX_new(void);
void BN_MONT_CTX_free(BN_MONT_CTX* mont);
BN_MONT_CTX* BN_MONT_CTX_copy(BN_MONT_CTX* to, const BN_MONT_CTX* from);
// Fills mont for an odd modulus (NO_INVERSE for an even one, DIV_BY_ZERO
// for zero).
int BN_MONT_CTX_set(BN_MONT_CTX* mont, const BIGNUM* mod, BN_CTX* ctx);
// The context at *pmont, made and stored under lock when null; null on
// failure (and *pmont stays null).
BN_MONT_CTX* BN_MONT_CTX_set_locked(BN_MONT_CTX** pmont, CRYPTO_MUTEX* lock, const BIGNUM* mod,
                                    BN_CTX* ctx);
// r = a R mod N; a non-negative and below N.
int BN_to_montgomery(BIGNUM* r, const BIGNUM* a, const BN_MONT_CTX* mont, BN_CTX* ctx);
// r = a b R^-1 mod N.
int BN_mod_mul_montgomery(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BN_MONT_CTX* mont,
                          BN_CTX* ctx);
// r = a R^-1 mod N.
int BN_from_montgomery(BIGNUM* r, const BIGNUM* a, const BN_MONT_CTX* mont, BN_CTX* ctx);
// Reduces t (overwritten; below N R) into r = t R^-1 mod N.
int BN_from_montgomery_word(BIGNUM* r, BIGNUM* t, const BN_MONT_CTX* mont);

}  // extern "C"

#endif  // CRYPTO_BN_MONTGOMERY_H_
