// The RSA key record.
#include "crypto/rsa/rsa.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/err/err.h"

namespace {

const RSA_METHOD kDefaultMethod = {BN_mod_exp_mont};

}  // namespace

extern "C" {

RSA* RSA_new(void) {
  auto* rsa = static_cast<RSA*>(malloc(sizeof(RSA)));
  if (rsa == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  memset(rsa, 0, sizeof(RSA));
  rsa->meth = &kDefaultMethod;
  rsa->references = 1;
  CRYPTO_MUTEX_init(&rsa->lock);
  return rsa;
}

void RSA_free(RSA* rsa) {
  if (rsa == nullptr || !CRYPTO_refcount_dec_and_test_zero(&rsa->references)) return;
  for (BIGNUM* bn : {rsa->n, rsa->e, rsa->d, rsa->p, rsa->q}) BN_clear_free(bn);
  BN_MONT_CTX_free(rsa->mont_n);
  CRYPTO_MUTEX_cleanup(&rsa->lock);
  free(rsa);
}

BIGNUM* rsa_get_public_exp(const BIGNUM* d, const BIGNUM* p, const BIGNUM* q, BN_CTX* ctx) {
  if (d == nullptr || p == nullptr || q == nullptr) return nullptr;
  BIGNUM* ret = nullptr;
  BN_CTX_start(ctx);
  BIGNUM* r1 = BN_CTX_get(ctx);
  BIGNUM* r2 = BN_CTX_get(ctx);
  BIGNUM* phi = BN_CTX_get(ctx);
  if (phi != nullptr && BN_sub(r1, p, BN_value_one()) && BN_sub(r2, q, BN_value_one()) &&
      BN_mul(phi, r1, r2, ctx)) {
    ret = BN_mod_inverse(nullptr, d, phi, ctx);
  }
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
