// Signed and unsigned addition and subtraction of numbers and of words.
#include "crypto/bn/bn.h"

#include <string.h>

#include "crypto/bn/internal.h"
#include "crypto/err/err.h"

extern "C" {

int BN_uadd(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  if (a->used < b->used) {
    const BIGNUM* tmp = a;
    a = b;
    b = tmp;
  }
  const int max = a->used;
  const int min = b->used;
  if (bn_wexpand(r, static_cast<size_t>(max) + 1) == nullptr) return 0;
  r->used = max;

  const BN_ULONG* ap = a->words;
  BN_ULONG* rp = r->words;
  BN_ULONG carry = bn_add_words(rp, ap, b->words, min);
  rp += min;
  ap += min;
  int dif = max - min;
  while (dif > 0 && carry != 0) {
    dif--;
    const BN_ULONG t = *(ap++) + 1;
    *(rp++) = t;
    carry = t == 0;  // wrapped: the carry goes on
  }
  if (carry != 0) {
    *rp = 1;
    r->used++;
  } else if (dif > 0 && rp != ap) {
    memcpy(rp, ap, static_cast<size_t>(dif) * sizeof(BN_ULONG));
  }
  r->negative = 0;
  return 1;
}

int BN_usub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  const int max = a->used;
  const int min = b->used;
  if (max < min) {
    TESSEL_PUT_ERROR(BN, BN_R_ARG2_LT_ARG3);
    return 0;
  }
  if (bn_wexpand(r, static_cast<size_t>(max)) == nullptr) return 0;

  const BN_ULONG* ap = a->words;
  BN_ULONG* rp = r->words;
  BN_ULONG borrow = bn_sub_words(rp, ap, b->words, min);
  rp += min;
  ap += min;
  int dif = max - min;
  // Equal word counts and |a| < |b|: there is nowhere to take the borrow.
  if (borrow != 0 && dif == 0) return 0;
  while (borrow != 0 && dif > 0) {
    dif--;
    const BN_ULONG t = *(ap++);
    *(rp++) = t - 1;
    borrow = t == 0;  // only a zero word passes the borrow on
  }
  if (dif > 0 && rp != ap) memcpy(rp, ap, static_cast<size_t>(dif) * sizeof(BN_ULONG));

  r->used = max;
  r->negative = 0;
  bn_correct_top(r);
  return 1;
}

int BN_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  if (a->negative == b->negative) {
    const int negative = a->negative;
    if (!BN_uadd(r, a, b)) return 0;
    r->negative = negative;
    return 1;
  }
  // Different signs: the larger magnitude less the smaller, with its sign.
  const BIGNUM* positive = a->negative ? b : a;
  const BIGNUM* negative = a->negative ? a : b;
  if (BN_ucmp(positive, negative) < 0) {
    if (!BN_usub(r, negative, positive)) return 0;
    r->negative = 1;
  } else if (!BN_usub(r, positive, negative)) {
    return 0;
  }
  return 1;
}

int BN_sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  bool add = false;
  bool negative = false;
  if (a->negative) {
    if (b->negative) {
      // -|a| - -|b| = |b| - |a|.
      const BIGNUM* tmp = a;
      a = b;
      b = tmp;
    } else {
      add = true;
      negative = true;
    }
  } else if (b->negative) {
    add = true;
  }

  if (add) {
    if (!BN_uadd(r, a, b)) return 0;
    r->negative = negative;
    return 1;
  }

  // Growth comes first, so that a failure changes nothing.
  const int max = a->used > b->used ? a->used : b->used;
  if (bn_wexpand(r, static_cast<size_t>(max)) == nullptr) return 0;
  if (BN_ucmp(a, b) < 0) {
    if (!BN_usub(r, b, a)) return 0;
    r->negative = 1;
  } else {
    if (!BN_usub(r, a, b)) return 0;
    r->negative = 0;
  }
  return 1;
}

int BN_add_word(BIGNUM* a, BN_ULONG w) {
  if (w == 0) return 1;
  if (BN_is_zero(a)) return BN_set_word(a, w);
  if (a->negative) {
    a->negative = 0;
    const int ret = BN_sub_word(a, w);
    if (!BN_is_zero(a)) a->negative = !a->negative;
    return ret;
  }
  int i;
  for (i = 0; w != 0 && i < a->used; i++) {
    const BN_ULONG l = a->words[i] + w;
    a->words[i] = l;
    w = w > l ? 1 : 0;
  }
  if (w != 0 && i == a->used) {
    if (bn_wexpand(a, static_cast<size_t>(a->used) + 1) == nullptr) return 0;
    a->used++;
    a->words[i] = w;
  }
  return 1;
}

int BN_sub_word(BIGNUM* a, BN_ULONG w) {
  if (w == 0) return 1;
  if (BN_is_zero(a)) {
    if (!BN_set_word(a, w)) return 0;
    BN_set_negative(a, 1);
    return 1;
  }
  if (a->negative) {
    a->negative = 0;
    const int ret = BN_add_word(a, w);
    a->negative = 1;
    return ret;
  }
  if (a->used == 1 && a->words[0] < w) {
    a->words[0] = w - a->words[0];
    a->negative = 1;
    return 1;
  }
  int i = 0;
  for (;;) {
    if (a->words[i] >= w) {
      a->words[i] -= w;
      break;
    }
    a->words[i] -= w;  // wraps; a borrow of 1 goes on
    i++;
    w = 1;
  }
  if (a->words[i] == 0 && i == a->used - 1) a->used--;
  return 1;
}

}  // extern "C"
