// The RSA key record: modulus, exponents, primes, its method's modular
// exponentiation and a lazily made Montgomery context for n, shared by
// reference count.
//
//   RSA* rsa = RSA_new();
//   rsa->n = BN_dup(n); rsa->e = BN_dup(e); ...
//   RSA_free(rsa);
//
// The numbers are set before a key is shared; afterwards the cached
// Montgomery context is made once under the key's lock.
#ifndef CRYPTO_RSA_RSA_H_
#define CRYPTO_RSA_RSA_H_

#include "crypto/bn/bn.h"
#include "crypto/bn/montgomery.h"
#include "crypto/refcount.h"
#include "crypto/thread.h"

extern "C" {

// Reasons of library 4 ("RSA routines").
#define RSA_R_BN_NOT_INITIALIZED 106
#define RSA_R_NO_PUBLIC_EXPONENT 125
#define RSA_R_TOO_MANY_ITERATIONS 136

// Keep a Montgomery context for n in the key.
#define RSA_FLAG_CACHE_PUBLIC 2

typedef struct rsa_meth_st {
  // r = a^p mod m, with m's Montgomery context when given.
  int (*bn_mod_exp)(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                    const BN_MONT_CTX* mont);
} RSA_METHOD;

typedef struct rsa_st {
  const RSA_METHOD* meth;
  BIGNUM* n;
  BIGNUM* e;  // may be null
  BIGNUM* d;
  BIGNUM* p;
  BIGNUM* q;
  int flags;  // RSA_FLAG_
  CRYPTO_refcount_t references;
  CRYPTO_MUTEX lock;       // guards mont_n
  BN_MONT_CTX* mont_n;     // made once under lock, freed with the key
} RSA;

// A new empty key with the default method, or null (error queued).
RSA* RSA_new(void);
// Drops a reference; the last one frees the key.
void RSA_free(RSA* rsa);
// A new number e = d^-1 mod (p - 1)(q - 1), or null when d, p or q is
// missing or no inverse exists.
BIGNUM* rsa_get_public_exp(const BIGNUM* d, const BIGNUM* p, const BIGNUM* q, BN_CTX* ctx);

}  // extern "C"

#endif  // CRYPTO_RSA_RSA_H_
