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

// The working numbers of the inverse: throughout,
// -sign X a = B and sign Y a = A (mod |n|).
struct Inverse {
  BIGNUM *A, *B, *X, *D, *M, *Y, *T;
  int sign;
};

// Euclid's algorithm with every division in its no-branch form, for
// secret inputs: the steps do not depend on the sizes of the quotients.
bool NoBranchLoop(Inverse& v, BN_CTX* ctx) {
  while (!BN_is_zero(v.B)) {
    BIGNUM local_a;
    BN_with_flags(&local_a, v.A, BN_FLAG_CONSTANT_TIME);
    if (!BN_div(v.D, v.M, &local_a, v.B, ctx)) return false;
    BIGNUM* tmp = v.A;
    v.A = v.B;
    v.B = v.M;
    if (!BN_mul(tmp, v.D, v.X, ctx) || !BN_add(tmp, tmp, v.Y)) return false;
    v.M = v.Y;
    v.Y = v.X;
    v.X = tmp;
    v.sign = -v.sign;
  }
  return true;
}

// Binary inversion for odd n: only shifts, additions and subtractions.
bool BinaryLoop(Inverse& v, const BIGNUM* n) {
  while (!BN_is_zero(v.B)) {
    const int kb = TrailingZeros(v.B);
    if (kb > 0 && (!HalveModOdd(v.X, kb, n) || !BN_rshift(v.B, v.B, kb))) return false;
    const int ka = TrailingZeros(v.A);
    if (ka > 0 && (!HalveModOdd(v.Y, ka, n) || !BN_rshift(v.A, v.A, ka))) return false;
    if (BN_ucmp(v.B, v.A) >= 0) {
      if (!BN_uadd(v.X, v.X, v.Y) || !BN_usub(v.B, v.B, v.A)) return false;
    } else {
      if (!BN_uadd(v.Y, v.Y, v.X) || !BN_usub(v.A, v.A, v.B)) return false;
    }
  }
  return true;
}

// Euclid's algorithm, dividing cheaply for quotients 1, 2 and 3 and
// multiplying cheaply by small quotients.
bool GeneralLoop(Inverse& v, BN_CTX* ctx) {
  BIGNUM *A = v.A, *B = v.B, *D = v.D, *M = v.M, *T = v.T;
  while (!BN_is_zero(B)) {
    if (BN_num_bits(A) == BN_num_bits(B)) {
      if (!BN_one(D) || !BN_sub(M, A, B)) return false;
    } else if (BN_num_bits(A) == BN_num_bits(B) + 1) {
      if (!BN_lshift1(T, B)) return false;
      if (BN_ucmp(A, T) < 0) {
        if (!BN_one(D) || !BN_sub(M, A, B)) return false;
      } else {
        if (!BN_sub(M, A, T) || !BN_add(D, T, B)) return false;
        if (BN_ucmp(A, D) < 0) {
          if (!BN_set_word(D, 2)) return false;
        } else if (!BN_set_word(D, 3) || !BN_sub(M, M, B)) {
          return false;
        }
      }
    } else if (!BN_div(D, M, A, B, ctx)) {
      return false;
    }
    BIGNUM* tmp = A;
    A = B;
    B = M;
    // tmp = D X + Y.
    if (BN_is_one(D)) {
      if (!BN_add(tmp, v.X, v.Y)) return false;
    } else {
      if (BN_is_word(D, 2)) {
        if (!BN_lshift1(tmp, v.X)) return false;
      } else if (BN_is_word(D, 4)) {
        if (!BN_lshift(tmp, v.X, 2)) return false;
      } else if (D->used == 1) {
        if (BN_copy(tmp, v.X) == nullptr || !BN_mul_word(tmp, D->words[0])) return false;
      } else if (!BN_mul(tmp, D, v.X, ctx)) {
        return false;
      }
      if (!BN_add(tmp, tmp, v.Y)) return false;
    }
    M = v.Y;
    v.Y = v.X;
    v.X = tmp;
    v.sign = -v.sign;
  }
  v.A = A;
  v.B = B;
  v.M = M;
  return true;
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
  const bool no_branch =
      BN_get_flags(a, BN_FLAG_CONSTANT_TIME) || BN_get_flags(n, BN_FLAG_CONSTANT_TIME);
  *no_inverse = 0;
  BIGNUM* ret = nullptr;
  BN_CTX_start(ctx);
  Inverse v;
  v.A = BN_CTX_get(ctx);
  v.B = BN_CTX_get(ctx);
  v.X = BN_CTX_get(ctx);
  v.D = BN_CTX_get(ctx);
  v.M = BN_CTX_get(ctx);
  v.Y = BN_CTX_get(ctx);
  v.T = BN_CTX_get(ctx);
  v.sign = -1;
  BIGNUM* R = out;
  if (v.T == nullptr) goto err;
  if (R == nullptr) {
    R = BN_new();
    if (R == nullptr) goto err;
  }
  BN_zero(v.Y);
  if (!BN_one(v.X) || BN_copy(v.B, a) == nullptr || BN_copy(v.A, n) == nullptr) goto err;
  v.A->negative = 0;
  if (v.B->negative || BN_ucmp(v.B, v.A) >= 0) {
    BIGNUM local_b;
    BN_with_flags(&local_b, v.B, no_branch ? BN_FLAG_CONSTANT_TIME : 0);
    if (!BN_nnmod(v.B, &local_b, v.A, ctx)) goto err;
  }
  if (no_branch) {
    if (!NoBranchLoop(v, ctx)) goto err;
  } else if (BN_is_odd(n) && BN_num_bits(n) <= kBinaryInverseMaxBits) {
    if (!BinaryLoop(v, n)) goto err;
  } else if (!GeneralLoop(v, ctx)) {
    goto err;
  }
  if (v.sign < 0 && !BN_sub(v.Y, n, v.Y)) goto err;
  if (!BN_is_one(v.A)) {
    *no_inverse = 1;
    TESSEL_PUT_ERROR(BN, BN_R_NO_INVERSE);
    goto err;
  }
  if (!v.Y->negative && BN_ucmp(v.Y, n) < 0) {
    if (BN_copy(R, v.Y) == nullptr) goto err;
  } else if (!BN_nnmod(R, v.Y, n, ctx)) {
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
