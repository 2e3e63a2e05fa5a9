// Greatest common divisors, modular inverses and the Kronecker symbol.
#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "crypto/err/err.h"

namespace {

// Odd moduli up to this size take the binary inverse.
constexpr unsigned kBinaryInverseMaxBits = 2048;

// (-1)^((n^2 - 1) / 8) for odd n, by n mod 8.
constexpr int kKroneckerTable[8] = {0, 1, 0, -1, 0, -1, 0, 1};

BN_ULONG LowWord(const BIGNUM* bn) { return bn->used == 0 ? 0 : bn->words[0]; }

// Binary GCD of non-negative a >= b, overwriting both; the number holding
// the result, or null.
BIGNUM* Euclid(BIGNUM* a, BIGNUM* b) {
  int shifts = 0;
  while (!BN_is_zero(b)) {
    if (BN_is_odd(a)) {
      if (BN_is_odd(b)) {
        if (!BN_sub(a, a, b) || !BN_rshift1(a, a)) return nullptr;
      } else if (!BN_rshift1(b, b)) {
        return nullptr;
      }
    } else if (BN_is_odd(b)) {
      if (!BN_rshift1(a, a)) return nullptr;
    } else {
      if (!BN_rshift1(a, a) || !BN_rshift1(b, b)) return nullptr;
      shifts++;
      continue;
    }
    if (BN_cmp(a, b) < 0) {
      BIGNUM* t = a;
      a = b;
      b = t;
    }
  }
  if (shifts > 0 && !BN_lshift(a, a, shifts)) return nullptr;
  return a;
}

// Halves v k times modulo the odd n (adding n before halving an odd v).
bool HalveModOdd(BIGNUM* v, int k, const BIGNUM* n) {
  for (int i = 0; i < k; i++) {
    if (BN_is_odd(v) && !BN_uadd(v, v, n)) return false;
    if (!BN_rshift1(v, v)) return false;
  }
  return true;
}

int TrailingZeros(const BIGNUM* bn) {
  int k = 0;
  while (!BN_is_bit_set(bn, k)) k++;
  return k;
}

// The inverse with divisions in their no-branch form, for secret inputs.
BIGNUM* ModInverseNoBranch(BIGNUM* out, int* no_inverse, const BIGNUM* a, const BIGNUM* n,
                           BN_CTX* ctx) {
  *no_inverse = 0;
  BIGNUM* ret = nullptr;
  BN_CTX_start(ctx);
  BIGNUM* A = BN_CTX_get(ctx);
  BIGNUM* B = BN_CTX_get(ctx);
  BIGNUM* X = BN_CTX_get(ctx);
  BIGNUM* D = BN_CTX_get(ctx);
  BIGNUM* M = BN_CTX_get(ctx);
  BIGNUM* Y = BN_CTX_get(ctx);
  BIGNUM* T = BN_CTX_get(ctx);
  BIGNUM* R = out;
  int sign = -1;
  if (T == nullptr) goto err;
  if (R == nullptr) {
    R = BN_new();
    if (R == nullptr) goto err;
  }
  BN_zero(Y);
  if (!BN_one(X) || BN_copy(B, a) == nullptr || BN_copy(A, n) == nullptr) goto err;
  A->negative = 0;
  if (B->negative || BN_ucmp(B, A) >= 0) {
    BIGNUM local_b;
    BN_with_flags(&local_b, B, BN_FLAG_CONSTANT_TIME);
    if (!BN_nnmod(B, &local_b, A, ctx)) goto err;
  }
  // -sign * X * a == B and sign * Y * a == A (mod |n|).
  while (!BN_is_zero(B)) {
    BIGNUM local_a;
    BN_with_flags(&local_a, A, BN_FLAG_CONSTANT_TIME);
    if (!BN_div(D, M, &local_a, B, ctx)) goto err;
    BIGNUM* tmp = A;
    A = B;
    B = M;
    if (!BN_mul(tmp, D, X, ctx) || !BN_add(tmp, tmp, Y)) goto err;
    M = Y;
    Y = X;
    X = tmp;
    sign = -sign;
  }
  if (sign < 0 && !BN_sub(Y, n, Y)) goto err;
  if (!BN_is_one(A)) {
    *no_inverse = 1;
    TESSEL_PUT_ERROR(BN, BN_R_NO_INVERSE);
    goto err;
  }
  if (!Y->negative && BN_ucmp(Y, n) < 0) {
    if (BN_copy(R, Y) == nullptr) goto err;
  } else if (!BN_nnmod(R, Y, n, ctx)) {
    goto err;
  }
  ret = R;
err:
  if (ret == nullptr && out == nullptr) BN_free(R);
  BN_CTX_end(ctx);
  return ret;
}

}  // namespace

extern "C" {

int BN_gcd(BIGNUM* r, const BIGNUM* in_a, const BIGNUM* in_b, BN_CTX* ctx) {
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* a = BN_CTX_get(ctx);
  BIGNUM* b = BN_CTX_get(ctx);
  if (b != nullptr && BN_copy(a, in_a) != nullptr && BN_copy(b, in_b) != nullptr) {
    a->negative = 0;
    b->negative = 0;
    if (BN_cmp(a, b) < 0) {
      BIGNUM* t = a;
      a = b;
      b = t;
    }
    BIGNUM* t = Euclid(a, b);
    ok = t != nullptr && BN_copy(r, t) != nullptr;
  }
  BN_CTX_end(ctx);
  return ok;
}

BIGNUM* BN_mod_inverse_ex(BIGNUM* out, int* no_inverse, const BIGNUM* a, const BIGNUM* n,
                          BN_CTX* ctx) {
  if (BN_get_flags(a, BN_FLAG_CONSTANT_TIME) || BN_get_flags(n, BN_FLAG_CONSTANT_TIME)) {
    return ModInverseNoBranch(out, no_inverse, a, n, ctx);
  }
  *no_inverse = 0;
  BIGNUM* ret = nullptr;
  BN_CTX_start(ctx);
  BIGNUM* A = BN_CTX_get(ctx);
  BIGNUM* B = BN_CTX_get(ctx);
  BIGNUM* X = BN_CTX_get(ctx);
  BIGNUM* D = BN_CTX_get(ctx);
  BIGNUM* M = BN_CTX_get(ctx);
  BIGNUM* Y = BN_CTX_get(ctx);
  BIGNUM* T = BN_CTX_get(ctx);
  BIGNUM* R = out;
  int sign = -1;
  if (T == nullptr) goto err;
  if (R == nullptr) {
    R = BN_new();
    if (R == nullptr) goto err;
  }
  BN_zero(Y);
  if (!BN_one(X) || BN_copy(B, a) == nullptr || BN_copy(A, n) == nullptr) goto err;
  A->negative = 0;
  if ((B->negative || BN_ucmp(B, A) >= 0) && !BN_nnmod(B, B, A, ctx)) goto err;

  if (BN_is_odd(n) && BN_num_bits(n) <= kBinaryInverseMaxBits) {
    // Binary inversion: only shifts, additions and subtractions.
    while (!BN_is_zero(B)) {
      const int kb = TrailingZeros(B);
      if (kb > 0 && (!HalveModOdd(X, kb, n) || !BN_rshift(B, B, kb))) goto err;
      const int ka = TrailingZeros(A);
      if (ka > 0 && (!HalveModOdd(Y, ka, n) || !BN_rshift(A, A, ka))) goto err;
      if (BN_ucmp(B, A) >= 0) {
        if (!BN_uadd(X, X, Y) || !BN_usub(B, B, A)) goto err;
      } else {
        if (!BN_uadd(Y, Y, X) || !BN_usub(A, A, B)) goto err;
      }
    }
  } else {
    // Euclid's algorithm, dividing cheaply for quotients 1, 2 and 3.
    while (!BN_is_zero(B)) {
      if (BN_num_bits(A) == BN_num_bits(B)) {
        if (!BN_one(D) || !BN_sub(M, A, B)) goto err;
      } else if (BN_num_bits(A) == BN_num_bits(B) + 1) {
        if (!BN_lshift1(T, B)) goto err;
        if (BN_ucmp(A, T) < 0) {
          if (!BN_one(D) || !BN_sub(M, A, B)) goto err;
        } else {
          if (!BN_sub(M, A, T) || !BN_add(D, T, B)) goto err;
          if (BN_ucmp(A, D) < 0) {
            if (!BN_set_word(D, 2)) goto err;
          } else if (!BN_set_word(D, 3) || !BN_sub(M, M, B)) {
            goto err;
          }
        }
      } else if (!BN_div(D, M, A, B, ctx)) {
        goto err;
      }
      BIGNUM* tmp = A;
      A = B;
      B = M;
      // tmp = D * X + Y.
      if (BN_is_one(D)) {
        if (!BN_add(tmp, X, Y)) goto err;
      } else {
        if (BN_is_word(D, 2)) {
          if (!BN_lshift1(tmp, X)) goto err;
        } else if (BN_is_word(D, 4)) {
          if (!BN_lshift(tmp, X, 2)) goto err;
        } else if (D->used == 1) {
          if (BN_copy(tmp, X) == nullptr || !BN_mul_word(tmp, D->words[0])) goto err;
        } else if (!BN_mul(tmp, D, X, ctx)) {
          goto err;
        }
        if (!BN_add(tmp, tmp, Y)) goto err;
      }
      M = Y;
      Y = X;
      X = tmp;
      sign = -sign;
    }
  }
  if (sign < 0 && !BN_sub(Y, n, Y)) goto err;
  if (!BN_is_one(A)) {
    *no_inverse = 1;
    TESSEL_PUT_ERROR(BN, BN_R_NO_INVERSE);
    goto err;
  }
  if (!Y->negative && BN_ucmp(Y, n) < 0) {
    if (BN_copy(R, Y) == nullptr) goto err;
  } else if (!BN_nnmod(R, Y, n, ctx)) {
    goto err;
  }
  ret = R;
err:
  if (ret == nullptr && out == nullptr) BN_free(R);
  BN_CTX_end(ctx);
  return ret;
}

BIGNUM* BN_mod_inverse(BIGNUM* out, const BIGNUM* a, const BIGNUM* n, BN_CTX* ctx) {
  int no_inverse;
  return BN_mod_inverse_ex(out, &no_inverse, a, n, ctx);
}

int BN_kronecker(const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  int ret = -2;
  BN_CTX_start(ctx);
  BIGNUM* A = BN_CTX_get(ctx);
  BIGNUM* B = BN_CTX_get(ctx);
  if (B == nullptr || BN_copy(A, a) == nullptr || BN_copy(B, b) == nullptr) goto end;
  if (BN_is_zero(B)) {
    ret = BN_abs_is_word(A, 1);
    goto end;
  }
  if (!BN_is_odd(A) && !BN_is_odd(B)) {
    ret = 0;
    goto end;
  }
  {
    int k = TrailingZeros(B);
    if (!BN_rshift(B, B, k)) goto end;
    ret = k & 1 ? kKroneckerTable[LowWord(A) & 7] : 1;
    if (B->negative) {
      B->negative = 0;
      if (A->negative) ret = -ret;
    }
    for (;;) {
      if (BN_is_zero(A)) {
        ret = BN_is_one(B) ? ret : 0;
        goto end;
      }
      k = TrailingZeros(A);
      if (!BN_rshift(A, A, k)) {
        ret = -2;
        goto end;
      }
      if (k & 1) ret *= kKroneckerTable[LowWord(B) & 7];
      if (((A->negative ? ~LowWord(A) : LowWord(A)) & LowWord(B) & 2) != 0) ret = -ret;
      if (!BN_nnmod(B, B, A, ctx)) {
        ret = -2;
        goto end;
      }
      BIGNUM* tmp = A;
      A = B;
      B = tmp;
      B->negative = 0;
    }
  }
end:
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
