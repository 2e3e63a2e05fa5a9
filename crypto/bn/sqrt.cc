// Square roots modulo a prime (Tonelli-Shanks, with the shortcuts for
// p = 3 mod 4 and p = 5 mod 8) and of perfect squares (Newton).
#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/err/err.h"

namespace {

// Small candidates for a non-residue, then random ones, 80 in all.
constexpr int kFirstRandomCandidate = 22;
constexpr int kCandidateLimit = 82;

}  // namespace

extern "C" {

BIGNUM* BN_mod_sqrt(BIGNUM* in, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx) {
  if (!BN_is_odd(p) || BN_abs_is_word(p, 1)) {
    if (BN_abs_is_word(p, 2)) {
      BIGNUM* ret = in != nullptr ? in : BN_new();
      if (ret == nullptr || !BN_set_word(ret, BN_is_bit_set(a, 0))) {
        if (ret != in) BN_free(ret);
        return nullptr;
      }
      return ret;
    }
    TESSEL_PUT_ERROR(BN, BN_R_P_IS_NOT_PRIME);
    return nullptr;
  }
  if (BN_is_zero(a) || BN_is_one(a)) {
    BIGNUM* ret = in != nullptr ? in : BN_new();
    if (ret == nullptr || !BN_set_word(ret, BN_is_one(a))) {
      if (ret != in) BN_free(ret);
      return nullptr;
    }
    return ret;
  }

  bool ok = false;
  bool verify = true;
  BIGNUM* ret = in;
  BN_CTX_start(ctx);
  BIGNUM* A = BN_CTX_get(ctx);
  BIGNUM* b = BN_CTX_get(ctx);
  BIGNUM* q = BN_CTX_get(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  BIGNUM* y = BN_CTX_get(ctx);
  int e = 1;
  if (y == nullptr) goto end;
  if (ret == nullptr) {
    ret = BN_new();
    if (ret == nullptr) goto end;
  }
  if (!BN_nnmod(A, a, p, ctx)) goto end;
  while (!BN_is_bit_set(p, e)) e++;

  if (e == 1) {
    // p = 3 mod 4: A^((p + 1) / 4).
    if (!BN_rshift(q, p, 2)) goto end;
    q->negative = 0;
    if (!BN_add_word(q, 1) || !BN_mod_exp(ret, A, q, p, ctx)) goto end;
  } else if (e == 2) {
    // p = 5 mod 8: with b = (2A)^((p - 5) / 8) and i = 2A b^2, the root is
    // A b (i - 1).
    if (!BN_mod_lshift1_quick(t, A, p)) goto end;
    if (!BN_rshift(q, p, 3)) goto end;
    q->negative = 0;
    if (!BN_mod_exp(b, t, q, p, ctx) || !BN_mod_sqr(y, b, p, ctx) ||
        !BN_mod_mul(t, t, y, p, ctx) || !BN_sub_word(t, 1) || !BN_mod_mul(x, A, b, p, ctx) ||
        !BN_mod_mul(x, x, t, p, ctx) || BN_copy(ret, x) == nullptr) {
      goto end;
    }
  } else {
    // Tonelli-Shanks: y generates the 2-Sylow subgroup.
    if (BN_copy(q, p) == nullptr) goto end;
    q->negative = 0;
    int i = 2;
    int r;
    do {
      if (i < kFirstRandomCandidate) {
        if (!BN_set_word(y, static_cast<BN_ULONG>(i))) goto end;
      } else {
        if (!BN_pseudo_rand(y, static_cast<int>(BN_num_bits(p)), 0, 0)) goto end;
        if (BN_ucmp(y, p) >= 0 && !(p->negative ? BN_add : BN_sub)(y, y, p)) goto end;
        if (BN_is_zero(y) && !BN_set_word(y, static_cast<BN_ULONG>(i))) goto end;
      }
      r = BN_kronecker(y, q, ctx);
      if (r < -1) goto end;
      if (r == 0) {
        TESSEL_PUT_ERROR(BN, BN_R_P_IS_NOT_PRIME);
        goto end;
      }
    } while (r == 1 && ++i < kCandidateLimit);
    if (r == 1) {
      TESSEL_PUT_ERROR(BN, BN_R_TOO_MANY_ITERATIONS);
      goto end;
    }
    if (!BN_rshift(q, q, e) || !BN_mod_exp(y, y, q, p, ctx)) goto end;
    if (BN_is_one(y)) {
      TESSEL_PUT_ERROR(BN, BN_R_P_IS_NOT_PRIME);
      goto end;
    }
    if (!BN_rshift1(t, q)) goto end;
    if (BN_is_zero(t)) {
      if (BN_is_zero(A)) {
        BN_zero(ret);
        verify = false;
        ok = true;
        goto end;
      }
      if (!BN_one(x)) goto end;
    } else {
      if (!BN_mod_exp(x, A, t, p, ctx)) goto end;
      if (BN_is_zero(x)) {
        BN_zero(ret);
        verify = false;
        ok = true;
        goto end;
      }
    }
    if (!BN_mod_sqr(b, x, p, ctx) || !BN_mod_mul(b, b, A, p, ctx) ||
        !BN_mod_mul(x, x, A, p, ctx)) {
      goto end;
    }
    for (;;) {
      if (BN_is_one(b)) {
        if (BN_copy(ret, x) == nullptr) goto end;
        break;
      }
      // The least i with b^(2^i) = 1.
      i = 1;
      if (!BN_mod_sqr(t, b, p, ctx)) goto end;
      while (!BN_is_one(t)) {
        i++;
        if (i == e) {
          TESSEL_PUT_ERROR(BN, BN_R_NOT_A_SQUARE);
          goto end;
        }
        if (!BN_mod_mul(t, t, t, p, ctx)) goto end;
      }
      if (BN_copy(t, y) == nullptr) goto end;
      for (int j = e - i - 1; j > 0; j--) {
        if (!BN_mod_sqr(t, t, p, ctx)) goto end;
      }
      if (!BN_mod_mul(y, t, t, p, ctx) || !BN_mod_mul(x, x, t, p, ctx) ||
          !BN_mod_mul(b, b, y, p, ctx)) {
        goto end;
      }
      e = i;
    }
  }
  if (verify) {
    if (!BN_mod_sqr(x, ret, p, ctx)) goto end;
    if (BN_cmp(x, A) != 0) {
      TESSEL_PUT_ERROR(BN, BN_R_NOT_A_SQUARE);
      goto end;
    }
  }
  ok = true;
end:
  if (!ok && ret != in) BN_clear_free(ret);
  BN_CTX_end(ctx);
  return ok ? ret : nullptr;
}

int BN_sqrt(BIGNUM* out_sqrt, const BIGNUM* in, BN_CTX* ctx) {
  if (BN_is_negative(in)) {
    TESSEL_PUT_ERROR(BN, BN_R_NEGATIVE_NUMBER);
    return 0;
  }
  if (BN_is_zero(in)) {
    BN_zero(out_sqrt);
    return 1;
  }
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* estimate = out_sqrt == in ? BN_CTX_get(ctx) : out_sqrt;
  BIGNUM* tmp = BN_CTX_get(ctx);
  BIGNUM* last_delta = BN_CTX_get(ctx);
  BIGNUM* delta = BN_CTX_get(ctx);
  if (estimate == nullptr || tmp == nullptr || last_delta == nullptr || delta == nullptr) {
    TESSEL_PUT_ERROR(BN, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  BN_zero(estimate);
  if (!BN_set_bit(estimate, static_cast<int>(BN_num_bits(in)) / 2)) goto err;
  for (int round = 0;; round++) {
    if (!BN_div(tmp, nullptr, in, estimate, ctx) || !BN_add(tmp, tmp, estimate) ||
        !BN_rshift1(estimate, tmp) || !BN_sqr(tmp, estimate, ctx) || !BN_sub(delta, in, tmp)) {
      TESSEL_PUT_ERROR(BN, ERR_R_BN_LIB);
      goto err;
    }
    delta->negative = 0;
    if (round > 0 && BN_cmp(delta, last_delta) >= 0) break;
    BIGNUM* swap = last_delta;
    last_delta = delta;
    delta = swap;
  }
  if (BN_cmp(tmp, in) != 0) {
    TESSEL_PUT_ERROR(BN, BN_R_NOT_A_SQUARE);
    goto err;
  }
  ok = 1;
err:
  if (ok && out_sqrt == in && BN_copy(out_sqrt, estimate) == nullptr) ok = 0;
  BN_CTX_end(ctx);
  return ok;
}

}  // extern "C"
