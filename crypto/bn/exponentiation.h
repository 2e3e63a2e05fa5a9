// Modular exponentiation: sliding windows over Montgomery products for odd
// moduli (with a variant that keeps a word-sized base in a machine word),
// a division-free reciprocal ladder for even moduli, two bases at once,
// and a fixed-window ladder for secret exponents (flagged constant-time)
// whose operations and table lines do not depend on the exponent's bits.
// That one runs 512-bit operands in RSAZ_512_mod_exp and others on the
// 5-bit window kernels.
//
//   BN_mod_exp(r, a, p, m, ctx);                   // picks the method
//   BN_mod_exp_mont_consttime(r, a, secret, m, ctx, mont);
//
// mont may be null (a temporary context is made) or a context for m that
// other threads may share. Functions return 1 or 0 with an error queued.
#ifndef CRYPTO_BN_EXPONENTIATION_H_
#define CRYPTO_BN_EXPONENTIATION_H_

#include "crypto/bn/bn.h"
#include "crypto/bn/montgomery.h"

extern "C" {

// r = a^p; refuses a constant-time exponent.
int BN_exp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx);
int BN_mod_exp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx);
int BN_mod_exp_mont(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                    const BN_MONT_CTX* mont);
int BN_mod_exp_mont_word(BIGNUM* r, BN_ULONG a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                         const BN_MONT_CTX* mont);
int BN_mod_exp_mont_consttime(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                              BN_CTX* ctx, const BN_MONT_CTX* mont);
// The reciprocal ladder, for any modulus; BN_mod_exp takes it for even
// ones.
int mod_exp_recp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx);
// r = a1^p1 * a2^p2 mod m.
int BN_mod_exp2_mont(BIGNUM* r, const BIGNUM* a1, const BIGNUM* p1, const BIGNUM* a2,
                     const BIGNUM* p2, const BIGNUM* m, BN_CTX* ctx, const BN_MONT_CTX* mont);

// The reciprocal of a divisor, for remainders without division.
typedef struct bn_recp_ctx_st {
  BIGNUM divisor;     // N, non-negative
  BIGNUM reciprocal;  // floor(2^shift / N)
  int divisor_bits;
  int shift;          // 0 before first use, -1 after a failure
  int flags;
} BN_RECP_CTX;

void BN_RECP_CTX_init(BN_RECP_CTX* recp);
void BN_RECP_CTX_free(BN_RECP_CTX* recp);
int BN_RECP_CTX_set(BN_RECP_CTX* recp, const BIGNUM* d, BN_CTX* ctx);
// r = x * y mod N (x mod N when y is null).
int BN_mod_mul_reciprocal(BIGNUM* r, const BIGNUM* x, const BIGNUM* y, BN_RECP_CTX* recp,
                          BN_CTX* ctx);
int BN_div_recp(BIGNUM* dv, BIGNUM* rem, const BIGNUM* m, BN_RECP_CTX* recp, BN_CTX* ctx);

}  // extern "C"

namespace crypto_internal {

// The kernels the constant-time exponentiation calls. Tests swap in
// counting wrappers to see which route an exponentiation takes; nothing
// else should change them.
struct ModExpKernels {
  int (*mul_mont)(BN_ULONG*, const BN_ULONG*, const BN_ULONG*, const BN_ULONG*, const BN_ULONG*,
                  int);
  int (*mul_mont_gather5)(BN_ULONG*, const BN_ULONG*, const void*, const BN_ULONG*,
                          const BN_ULONG*, int, int);
  int (*power5)(BN_ULONG*, const BN_ULONG*, const void*, const BN_ULONG*, const BN_ULONG*, int,
                int);
  int (*from_montgomery)(BN_ULONG*, const BN_ULONG*, const BN_ULONG*, const BN_ULONG*,
                         const BN_ULONG*, int);
  void (*rsaz_512_mod_exp)(BN_ULONG*, const BN_ULONG*, const BN_ULONG*, const BN_ULONG*,
                           BN_ULONG, const BN_ULONG*);
};
extern ModExpKernels mod_exp_kernels;

}  // namespace crypto_internal

#endif  // CRYPTO_BN_EXPONENTIATION_H_
