// Blinding pairs for RSA private operations.
#include "crypto/rsa/blinding.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/err/err.h"

namespace {

// Uses between fresh pairs.
constexpr int kBlindingCounter = 32;
// Draws whose inverse does not exist before giving up.
constexpr int kMaxInverseRetries = 32;

}  // namespace

extern "C" {

BN_BLINDING* BN_BLINDING_new(const BIGNUM* A, const BIGNUM* Ai, const BIGNUM* mod) {
  auto* ret = static_cast<BN_BLINDING*>(malloc(sizeof(BN_BLINDING)));
  if (ret == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  memset(ret, 0, sizeof(BN_BLINDING));
  if ((A != nullptr && (ret->factor = BN_dup(A)) == nullptr) ||
      (Ai != nullptr && (ret->factor_inverse = BN_dup(Ai)) == nullptr) ||
      (ret->modulus = BN_dup(mod)) == nullptr) {
    BN_BLINDING_free(ret);
    return nullptr;
  }
  if (BN_get_flags(mod, BN_FLAG_CONSTANT_TIME)) {
    BN_set_flags(ret->modulus, BN_FLAG_CONSTANT_TIME);
  }
  // A fresh pair is used once before it is squared.
  ret->uses = -1;
  return ret;
}

void BN_BLINDING_free(BN_BLINDING* b) {
  if (b == nullptr) return;
  BN_free(b->factor);
  BN_free(b->factor_inverse);
  BN_free(b->exponent);
  BN_free(b->modulus);
  free(b);
}

int BN_BLINDING_update(BN_BLINDING* b, BN_CTX* ctx) {
  if (b->factor == nullptr || b->factor_inverse == nullptr) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BN_NOT_INITIALIZED);
    return 0;
  }
  if (b->uses == -1) b->uses = 0;
  int ok = 0;
  if (++b->uses == kBlindingCounter && b->exponent != nullptr &&
      (b->flags & BN_BLINDING_NO_RECREATE) == 0) {
    ok = BN_BLINDING_create_param(b, nullptr, nullptr, ctx, nullptr, nullptr) != nullptr;
  } else if ((b->flags & BN_BLINDING_NO_UPDATE) == 0) {
    ok = BN_mod_mul(b->factor, b->factor, b->factor, b->modulus, ctx) &&
         BN_mod_mul(b->factor_inverse, b->factor_inverse, b->factor_inverse, b->modulus, ctx);
  } else {
    ok = 1;
  }
  if (b->uses == kBlindingCounter) b->uses = 0;
  return ok;
}

int BN_BLINDING_convert(BIGNUM* n, BN_BLINDING* b, BN_CTX* ctx) {
  return BN_BLINDING_convert_ex(n, nullptr, b, ctx);
}

int BN_BLINDING_convert_ex(BIGNUM* n, BIGNUM* r, BN_BLINDING* b, BN_CTX* ctx) {
  if (b->factor == nullptr || b->factor_inverse == nullptr) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BN_NOT_INITIALIZED);
    return 0;
  }
  if (b->uses == -1) {
    b->uses = 0;
  } else if (!BN_BLINDING_update(b, ctx)) {
    return 0;
  }
  int ok = 1;
  if (r != nullptr && BN_copy(r, b->factor_inverse) == nullptr) ok = 0;
  if (!BN_mod_mul(n, n, b->factor, b->modulus, ctx)) ok = 0;
  return ok;
}

int BN_BLINDING_invert(BIGNUM* n, BN_BLINDING* b, BN_CTX* ctx) {
  return BN_BLINDING_invert_ex(n, nullptr, b, ctx);
}

int BN_BLINDING_invert_ex(BIGNUM* n, const BIGNUM* r, BN_BLINDING* b, BN_CTX* ctx) {
  if (r == nullptr) {
    r = b->factor_inverse;
    if (r == nullptr) {
      TESSEL_PUT_ERROR(RSA, RSA_R_BN_NOT_INITIALIZED);
      return 0;
    }
  }
  return BN_mod_mul(n, n, r, b->modulus, ctx);
}

unsigned long BN_BLINDING_get_flags(const BN_BLINDING* b) { return b->flags; }

void BN_BLINDING_set_flags(BN_BLINDING* b, unsigned long flags) { b->flags = flags; }

BN_BLINDING* BN_BLINDING_create_param(BN_BLINDING* b, const BIGNUM* e, const BIGNUM* m,
                                      BN_CTX* ctx, bn_mod_exp_func mod_exp,
                                      const BN_MONT_CTX* mont) {
  BN_BLINDING* ret = b;
  if (ret == nullptr) {
    ret = BN_BLINDING_new(nullptr, nullptr, m);
    if (ret == nullptr) return nullptr;
  }
  if ((ret->factor == nullptr && (ret->factor = BN_new()) == nullptr) ||
      (ret->factor_inverse == nullptr && (ret->factor_inverse = BN_new()) == nullptr)) {
    goto err;
  }
  if (e != nullptr) {
    BN_free(ret->exponent);
    ret->exponent = BN_dup(e);
  }
  if (ret->exponent == nullptr) goto err;
  if (mod_exp != nullptr) ret->mod_exp = mod_exp;
  if (mont != nullptr) ret->mont = mont;
  for (int retry = 0;; retry++) {
    if (!BN_rand_range(ret->factor, ret->modulus)) goto err;
    int no_inverse;
    if (BN_mod_inverse_ex(ret->factor_inverse, &no_inverse, ret->factor, ret->modulus, ctx) !=
        nullptr) {
      break;
    }
    if (!no_inverse) goto err;
    if (retry == kMaxInverseRetries) {
      TESSEL_PUT_ERROR(RSA, RSA_R_TOO_MANY_ITERATIONS);
      goto err;
    }
    ERR_clear_error();
  }
  if (ret->mod_exp != nullptr && ret->mont != nullptr) {
    if (!ret->mod_exp(ret->factor, ret->factor, ret->exponent, ret->modulus, ctx, ret->mont)) {
      goto err;
    }
  } else if (!BN_mod_exp(ret->factor, ret->factor, ret->exponent, ret->modulus, ctx)) {
    goto err;
  }
  return ret;
err:
  if (b == nullptr) BN_BLINDING_free(ret);
  return nullptr;
}

BN_BLINDING* rsa_setup_blinding(RSA* rsa, BN_CTX* in_ctx) {
  BN_CTX* ctx = in_ctx != nullptr ? in_ctx : BN_CTX_new();
  if (ctx == nullptr) return nullptr;
  BN_BLINDING* ret = nullptr;
  BIGNUM* computed_e = nullptr;
  const BIGNUM* e;
  BN_CTX_start(ctx);
  if (BN_CTX_get(ctx) == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  e = rsa->e;
  if (e == nullptr) {
    e = computed_e = rsa_get_public_exp(rsa->d, rsa->p, rsa->q, ctx);
    if (e == nullptr) {
      TESSEL_PUT_ERROR(RSA, RSA_R_NO_PUBLIC_EXPONENT);
      goto err;
    }
  }
  {
    BIGNUM n;
    BN_with_flags(&n, rsa->n, BN_FLAG_CONSTANT_TIME);
    const BN_MONT_CTX* mont = nullptr;
    if ((rsa->flags & RSA_FLAG_CACHE_PUBLIC) != 0) {
      mont = BN_MONT_CTX_set_locked(&rsa->mont_n, &rsa->lock, rsa->n, ctx);
      if (mont == nullptr) goto err;
    }
    ret = BN_BLINDING_create_param(nullptr, e, &n, ctx, rsa->method->bn_mod_exp, mont);
    if (ret == nullptr) TESSEL_PUT_ERROR(RSA, ERR_R_BN_LIB);
  }
err:
  BN_CTX_end(ctx);
  if (in_ctx == nullptr) BN_CTX_free(ctx);
  BN_free(computed_e);
  return ret;
}

}  // extern "C"
