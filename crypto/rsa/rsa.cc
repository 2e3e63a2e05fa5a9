// The RSA key record: creation, release, method dispatch of the
// questions a key answers about itself, and its application data.
#include "crypto/rsa/rsa.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/err/err.h"
#include "crypto/rsa/blinding.h"

namespace {

CRYPTO_EX_DATA_CLASS g_ex_data_class = CRYPTO_EX_DATA_CLASS_INIT;

void AdditionalPrimeFree(void* ap) {
  RSA_additional_prime_free(static_cast<RSA_additional_prime*>(ap));
}

}  // namespace

extern "C" {

const RSA_METHOD RSA_default_method = {
    {0, 1},  // static
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    nullptr,  // mod_exp: the CRT exponentiation comes with the default operations
    BN_mod_exp_mont,
    RSA_FLAG_CACHE_PUBLIC | RSA_FLAG_CACHE_PRIVATE,
    nullptr, nullptr, nullptr,
};

RSA* RSA_new(void) { return RSA_new_method(nullptr); }

RSA* RSA_new_method(const ENGINE* engine) {
  auto* rsa = static_cast<RSA*>(calloc(1, sizeof(RSA)));
  if (rsa == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (engine != nullptr) rsa->method = ENGINE_get_RSA_method(engine);
  if (rsa->method == nullptr) rsa->method = &RSA_default_method;
  METHOD_ref(const_cast<RSA_METHOD*>(rsa->method));
  rsa->references = 1;
  rsa->flags = rsa->method->flags;
  CRYPTO_MUTEX_init(&rsa->lock);
  CRYPTO_new_ex_data(&rsa->ex_data);
  if (rsa->method->init != nullptr && !rsa->method->init(rsa)) {
    CRYPTO_free_ex_data(&g_ex_data_class, rsa, &rsa->ex_data);
    CRYPTO_MUTEX_cleanup(&rsa->lock);
    METHOD_unref(const_cast<RSA_METHOD*>(rsa->method));
    free(rsa);
    return nullptr;
  }
  return rsa;
}

void RSA_additional_prime_free(RSA_additional_prime* ap) {
  if (ap == nullptr) return;
  for (BIGNUM* bn : {ap->prime, ap->exp, ap->coeff, ap->r}) BN_clear_free(bn);
  BN_MONT_CTX_free(ap->mont);
  free(ap);
}

void RSA_free(RSA* rsa) {
  if (rsa == nullptr || !CRYPTO_refcount_dec_and_test_zero(&rsa->references)) return;
  if (rsa->method->finish != nullptr) rsa->method->finish(rsa);
  METHOD_unref(const_cast<RSA_METHOD*>(rsa->method));
  CRYPTO_free_ex_data(&g_ex_data_class, rsa, &rsa->ex_data);
  for (BIGNUM* bn : {rsa->n, rsa->e, rsa->d, rsa->p, rsa->q, rsa->dmp1, rsa->dmq1, rsa->iqmp}) {
    BN_clear_free(bn);
  }
  for (BN_MONT_CTX* mont : {rsa->mont_n, rsa->mont_p, rsa->mont_q}) BN_MONT_CTX_free(mont);
  for (unsigned i = 0; i < rsa->num_blindings; i++) BN_BLINDING_free(rsa->blindings[i]);
  free(rsa->blindings);
  free(rsa->blindings_inuse);
  sk_pop_free(reinterpret_cast<_STACK*>(rsa->additional_primes), AdditionalPrimeFree);
  CRYPTO_MUTEX_cleanup(&rsa->lock);
  free(rsa);
}

int RSA_up_ref(RSA* rsa) {
  CRYPTO_refcount_inc(&rsa->references);
  return 1;
}

unsigned RSA_size(const RSA* rsa) {
  if (rsa->method->size != nullptr) return static_cast<unsigned>(rsa->method->size(rsa));
  return BN_num_bytes(rsa->n);
}

int RSA_is_opaque(const RSA* rsa) {
  return rsa->method != nullptr && (rsa->method->flags & RSA_FLAG_OPAQUE) != 0;
}

int RSA_supports_digest(const RSA* rsa, const EVP_MD* md) {
  if (rsa->method != nullptr && rsa->method->supports_digest != nullptr) {
    return rsa->method->supports_digest(rsa, md);
  }
  return 1;
}

int RSA_get_ex_new_index(long argl, void* argp, CRYPTO_EX_unused*, CRYPTO_EX_dup* dup_func,
                         CRYPTO_EX_free* free_func) {
  int index;
  if (!CRYPTO_get_ex_new_index(&g_ex_data_class, &index, argl, argp, dup_func, free_func)) {
    return -1;
  }
  return index;
}

int RSA_set_ex_data(RSA* rsa, int idx, void* arg) {
  return CRYPTO_set_ex_data(&rsa->ex_data, idx, arg);
}

void* RSA_get_ex_data(const RSA* rsa, int idx) { return CRYPTO_get_ex_data(&rsa->ex_data, idx); }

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
