// Montgomery contexts, products and conversions.
#include "crypto/bn/montgomery.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "crypto/bn/montgomery_kernels.h"
#include "crypto/err/err.h"

extern "C" {

BN_MONT_CTX* BN_MONT_CTX_new(void) {
  auto* mont = static_cast<BN_MONT_CTX*>(malloc(sizeof(BN_MONT_CTX)));
  if (mont == nullptr) return nullptr;
  memset(mont, 0, sizeof(BN_MONT_CTX));
  BN_init(&mont->r_squared);
  BN_init(&mont->modulus);
  return mont;
}

void BN_MONT_CTX_free(BN_MONT_CTX* mont) {
  if (mont == nullptr) return;
  BN_free(&mont->r_squared);
  BN_free(&mont->modulus);
  free(mont);
}

BN_MONT_CTX* BN_MONT_CTX_copy(BN_MONT_CTX* to, const BN_MONT_CTX* from) {
  if (to == from) return to;
  if (BN_copy(&to->r_squared, &from->r_squared) == nullptr ||
      BN_copy(&to->modulus, &from->modulus) == nullptr) {
    return nullptr;
  }
  to->n_prime[0] = from->n_prime[0];
  to->n_prime[1] = from->n_prime[1];
  return to;
}

int BN_MONT_CTX_set(BN_MONT_CTX* mont, const BIGNUM* mod, BN_CTX* ctx) {
  if (BN_is_zero(mod)) {
    TESSEL_PUT_ERROR(BN, BN_R_DIV_BY_ZERO);
    return 0;
  }
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* ri = BN_CTX_get(ctx);
  if (ri == nullptr || BN_copy(&mont->modulus, mod) == nullptr) goto err;
  mont->modulus.negative = 0;
  {
    // n_prime = (R (R^-1 mod n0) - 1) / n0 over the low word n0 of N:
    // the negated inverse of N modulo 2^64.
    BIGNUM* r = &mont->r_squared;
    BN_zero(r);
    if (!BN_set_bit(r, BN_BITS2)) goto err;
    BN_ULONG low_words[2] = {mod->words[0], 0};
    BIGNUM low;
    BN_init(&low);
    low.words = low_words;
    low.dmax = 2;
    low.used = low_words[0] != 0 ? 1 : 0;
    low.flags = BN_FLAG_BORROWED_WORDS;
    if (BN_mod_inverse(ri, r, &low, ctx) == nullptr) goto err;
    if (!BN_lshift(ri, ri, BN_BITS2)) goto err;
    if (BN_is_zero(ri)) {
      if (!BN_set_word(ri, ~BN_ULONG{0})) goto err;
    } else if (!BN_sub_word(ri, 1)) {
      goto err;
    }
    if (!BN_div(ri, nullptr, ri, &low, ctx)) goto err;
    mont->n_prime[0] = ri->used > 0 ? ri->words[0] : 0;
    mont->n_prime[1] = 0;
    // R^2 mod N.
    const int bits = static_cast<int>((BN_num_bits(mod) + BN_BITS2 - 1) / BN_BITS2) * BN_BITS2;
    BN_zero(r);
    if (!BN_set_bit(r, 2 * bits)) goto err;
    if (!BN_div(nullptr, r, r, &mont->modulus, ctx)) goto err;
  }
  ok = 1;
err:
  BN_CTX_end(ctx);
  return ok;
}

BN_MONT_CTX* BN_MONT_CTX_set_locked(BN_MONT_CTX** pmont, CRYPTO_MUTEX* lock, const BIGNUM* mod,
                                    BN_CTX* ctx) {
  CRYPTO_MUTEX_lock_read(lock);
  BN_MONT_CTX* ret = *pmont;
  CRYPTO_MUTEX_unlock(lock);
  if (ret != nullptr) return ret;

  CRYPTO_MUTEX_lock_write(lock);
  ret = *pmont;
  if (ret == nullptr) {
    ret = BN_MONT_CTX_new();
    if (ret != nullptr && !BN_MONT_CTX_set(ret, mod, ctx)) {
      BN_MONT_CTX_free(ret);
      ret = nullptr;
    }
    *pmont = ret;
  }
  CRYPTO_MUTEX_unlock(lock);
  return ret;
}

int BN_to_montgomery(BIGNUM* r, const BIGNUM* a, const BN_MONT_CTX* mont, BN_CTX* ctx) {
  return BN_mod_mul_montgomery(r, a, &mont->r_squared, mont, ctx);
}

int BN_mod_mul_montgomery(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BN_MONT_CTX* mont,
                          BN_CTX* ctx) {
  const int num = mont->modulus.used;
  if (num > 1 && a->used == num && b->used == num) {
    if (bn_wexpand(r, static_cast<size_t>(num)) == nullptr) return 0;
    if (bn_mul_mont(r->words, a->words, b->words, mont->modulus.words, mont->n_prime, num)) {
      r->negative = a->negative ^ b->negative;
      r->used = num;
      bn_correct_top(r);
      return 1;
    }
  }
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* tmp = BN_CTX_get(ctx);
  if (tmp != nullptr && (a == b ? BN_sqr(tmp, a, ctx) : BN_mul(tmp, a, b, ctx)) &&
      BN_from_montgomery_word(r, tmp, mont)) {
    ok = 1;
  }
  BN_CTX_end(ctx);
  return ok;
}

int BN_from_montgomery_word(BIGNUM* ret, BIGNUM* r, const BN_MONT_CTX* mont) {
  const BIGNUM* n = &mont->modulus;
  const int nl = n->used;
  if (nl == 0) {
    ret->used = 0;
    return 1;
  }
  const int max = 2 * nl;
  if (bn_wexpand(r, static_cast<size_t>(max)) == nullptr) return 0;
  r->negative ^= n->negative;
  BN_ULONG* rp = r->words;
  for (int i = r->used; i < max; i++) rp[i] = 0;
  r->used = max;
  const BN_ULONG* np = n->words;
  const BN_ULONG n0 = mont->n_prime[0];
  BN_ULONG carry = 0;
  for (int i = 0; i < nl; i++, rp++) {
    const BN_ULONG v = bn_mul_add_words(rp, np, nl, rp[0] * n0);
    BN_ULONG t = rp[nl] + v + carry;
    // A carry out when the sum wrapped (or stayed put with a carry in).
    carry |= (t != rp[nl]);
    carry &= (t <= rp[nl]);
    rp[nl] = t;
  }
  if (bn_wexpand(ret, static_cast<size_t>(nl)) == nullptr) return 0;
  ret->used = nl;
  ret->negative = r->negative;
  rp = ret->words;
  BN_ULONG* ap = &r->words[nl];
  // d = upper half - N into ret; v = borrow - carry is 0 when d is the
  // value and 1 when the upper half is. The source is chosen by address
  // masks and copied unconditionally.
  const BN_ULONG v = bn_sub_words(rp, ap, np, nl) - carry;
  const uintptr_t mask = 0 - static_cast<uintptr_t>(v);
  const BN_ULONG* src = reinterpret_cast<const BN_ULONG*>(
      (reinterpret_cast<uintptr_t>(ap) & mask) | (reinterpret_cast<uintptr_t>(rp) & ~mask));
  int i = 0;
  for (; i + 4 <= nl; i += 4) {
    const BN_ULONG t1 = src[i], t2 = src[i + 1], t3 = src[i + 2], t4 = src[i + 3];
    ap[i] = 0;
    ap[i + 1] = 0;
    ap[i + 2] = 0;
    ap[i + 3] = 0;
    rp[i] = t1;
    rp[i + 1] = t2;
    rp[i + 2] = t3;
    rp[i + 3] = t4;
  }
  for (; i < nl; i++) {
    const BN_ULONG t = src[i];
    ap[i] = 0;
    rp[i] = t;
  }
  bn_correct_top(r);
  bn_correct_top(ret);
  return 1;
}

int BN_from_montgomery(BIGNUM* ret, const BIGNUM* a, const BN_MONT_CTX* mont, BN_CTX* ctx) {
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  if (t != nullptr && BN_copy(t, a) != nullptr) ok = BN_from_montgomery_word(ret, t, mont);
  BN_CTX_end(ctx);
  return ok;
}

}  // extern "C"
