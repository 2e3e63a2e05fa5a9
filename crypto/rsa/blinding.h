// Blinding of RSA private operations: the input is multiplied by A = r^e
// mod n before the exponentiation with d and the result by r^-1 after, so
// that the timing does not depend on the input. The pair is squared on
// every use and drawn again every 32 uses.
//
//   BN_BLINDING* b = rsa_setup_blinding(rsa, ctx);
//   BN_BLINDING_convert(f, b, ctx);       // f = f A mod n
//   ... f = f^d mod n ...
//   BN_BLINDING_invert(f, b, ctx);        // f = f r^-1 mod n
//
// A blinding is used by one thread at a time.
#ifndef CRYPTO_RSA_BLINDING_H_
#define CRYPTO_RSA_BLINDING_H_

#include "crypto/bn/bn.h"
#include "crypto/bn/montgomery.h"
#include "crypto/rsa/rsa.h"

extern "C" {

// Do not square the pair on use.
#define BN_BLINDING_NO_UPDATE 0x00000001
// Do not draw a new pair after 32 uses.
#define BN_BLINDING_NO_RECREATE 0x00000002

typedef int (*bn_mod_exp_func)(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                               BN_CTX* ctx, const BN_MONT_CTX* mont);

typedef struct bn_blinding_st {
  BIGNUM* factor;          // A
  BIGNUM* factor_inverse;  // r^-1 mod n
  BIGNUM* exponent;        // e
  BIGNUM* modulus;         // n
  int uses;                // -1 for a fresh pair, else 0 to 31
  unsigned long flags;     // BN_BLINDING_
  const BN_MONT_CTX* mont;  // not owned
  bn_mod_exp_func mod_exp;
} BN_BLINDING;

BN_BLINDING* BN_BLINDING_new(const BIGNUM* A, const BIGNUM* Ai, const BIGNUM* mod);
void BN_BLINDING_free(BN_BLINDING* b);
int BN_BLINDING_update(BN_BLINDING* b, BN_CTX* ctx);
int BN_BLINDING_convert(BIGNUM* n, BN_BLINDING* b, BN_CTX* ctx);
// Also copies r^-1 into r when given.
int BN_BLINDING_convert_ex(BIGNUM* n, BIGNUM* r, BN_BLINDING* b, BN_CTX* ctx);
int BN_BLINDING_invert(BIGNUM* n, BN_BLINDING* b, BN_CTX* ctx);
// n = n r mod n; r defaults to the stored inverse.
int BN_BLINDING_invert_ex(BIGNUM* n, const BIGNUM* r, BN_BLINDING* b, BN_CTX* ctx);
unsigned long BN_BLINDING_get_flags(const BN_BLINDING* b);
void BN_BLINDING_set_flags(BN_BLINDING* b, unsigned long flags);
// Draws a new pair into b (a new blinding for m when null).
BN_BLINDING* BN_BLINDING_create_param(BN_BLINDING* b, const BIGNUM* e, const BIGNUM* m,
                                      BN_CTX* ctx, bn_mod_exp_func mod_exp,
                                      const BN_MONT_CTX* mont);
// A new blinding for the key, deriving e from d, p and q when absent.
BN_BLINDING* rsa_setup_blinding(RSA* rsa, BN_CTX* in_ctx);

}  // extern "C"

#endif  // CRYPTO_RSA_BLINDING_H_
