// Shifts and single-bit operations on the magnitude; the sign is kept.
#include <string.h>

#include "crypto/bn/bn.h"
#include "crypto/bn/internal.h"
#include "crypto/err/err.h"

extern "C" {

int BN_lshift(BIGNUM* r, const BIGNUM* a, int n) {
  if (n < 0) {
    TESSEL_PUT_ERROR(BN, BN_R_NEGATIVE_NUMBER);
    return 0;
  }
  const int nw = n / BN_BITS2;
  const int lb = n % BN_BITS2;
  const int used = a->used;
  if (bn_wexpand(r, static_cast<size_t>(used + nw + 1)) == nullptr) return 0;
  r->negative = a->negative;
  const BN_ULONG* f = a->words;
  BN_ULONG* t = r->words;
  t[used + nw] = 0;
  if (lb == 0) {
    for (int i = used - 1; i >= 0; i--) t[nw + i] = f[i];
  } else {
    const int rb = BN_BITS2 - lb;
    for (int i = used - 1; i >= 0; i--) {
      const BN_ULONG l = f[i];
      t[nw + i + 1] |= l >> rb;
      t[nw + i] = l << lb;
    }
  }
  if (nw > 0) memset(t, 0, static_cast<size_t>(nw) * sizeof(BN_ULONG));
  r->used = used + nw + 1;
  bn_correct_top(r);
  return 1;
}

int BN_rshift(BIGNUM* r, const BIGNUM* a, int n) {
  if (n < 0) {
    TESSEL_PUT_ERROR(BN, BN_R_NEGATIVE_NUMBER);
    return 0;
  }
  const int nw = n / BN_BITS2;
  const int rb = n % BN_BITS2;
  if (nw >= a->used) {
    BN_zero(r);
    return 1;
  }
  const int k = (static_cast<int>(BN_num_bits(a)) - n + BN_BITS2 - 1) / BN_BITS2;
  if (r != a) {
    r->negative = a->negative;
    if (bn_wexpand(r, static_cast<size_t>(k)) == nullptr) return 0;
  } else if (n == 0) {
    return 1;
  }
  const BN_ULONG* f = &a->words[nw];
  BN_ULONG* t = r->words;
  const int j = a->used - nw;
  if (rb == 0) {
    for (int i = 0; i < j; i++) t[i] = f[i];
  } else {
    const int lb = BN_BITS2 - rb;
    BN_ULONG l = f[0];
    int i = 0;
    for (; i < j - 1; i++) {
      const BN_ULONG tmp = l >> rb;
      l = f[i + 1];
      t[i] = tmp | l << lb;
    }
    l >>= rb;
    if (l != 0) t[i] = l;
  }
  r->used = k;
  if (r->used == 0) r->negative = 0;
  return 1;
}

int BN_lshift1(BIGNUM* r, const BIGNUM* a) {
  if (r != a) {
    r->negative = a->negative;
    if (bn_wexpand(r, static_cast<size_t>(a->used) + 1) == nullptr) return 0;
    r->used = a->used;
  } else if (bn_wexpand(r, static_cast<size_t>(a->used) + 1) == nullptr) {
    return 0;
  }
  const BN_ULONG* ap = a->words;
  BN_ULONG* rp = r->words;
  BN_ULONG c = 0;
  for (int i = 0; i < a->used; i++) {
    const BN_ULONG t = ap[i];
    rp[i] = t << 1 | c;
    c = t >> (BN_BITS2 - 1);
  }
  if (c != 0) rp[r->used++] = 1;
  return 1;
}

int BN_rshift1(BIGNUM* r, const BIGNUM* a) {
  if (BN_is_zero(a)) {
    BN_zero(r);
    return 1;
  }
  int i = a->used;
  const BN_ULONG* ap = a->words;
  const int j = ap[i - 1] == 1 ? i - 1 : i;
  if (a != r) {
    if (bn_wexpand(r, static_cast<size_t>(j)) == nullptr) return 0;
    r->negative = a->negative;
  }
  BN_ULONG* rp = r->words;
  BN_ULONG t = ap[--i];
  BN_ULONG c = t << (BN_BITS2 - 1);
  t >>= 1;
  if (t != 0) rp[i] = t;
  while (i > 0) {
    t = ap[--i];
    rp[i] = t >> 1 | c;
    c = t << (BN_BITS2 - 1);
  }
  r->used = j;
  if (r->used == 0) r->negative = 0;
  return 1;
}

int BN_set_bit(BIGNUM* a, int n) {
  if (n < 0) return 0;
  const int i = n / BN_BITS2;
  const int j = n % BN_BITS2;
  if (a->used <= i) {
    if (bn_wexpand(a, static_cast<size_t>(i) + 1) == nullptr) return 0;
    for (int k = a->used; k < i + 1; k++) a->words[k] = 0;
    a->used = i + 1;
  }
  a->words[i] |= BN_ULONG{1} << j;
  return 1;
}

int BN_clear_bit(BIGNUM* a, int n) {
  if (n < 0) return 0;
  const int i = n / BN_BITS2;
  const int j = n % BN_BITS2;
  if (a->used <= i) return 0;
  a->words[i] &= ~(BN_ULONG{1} << j);
  bn_correct_top(a);
  if (a->used == 0) a->negative = 0;
  return 1;
}

int BN_is_bit_set(const BIGNUM* a, int n) {
  if (n < 0) return 0;
  const int i = n / BN_BITS2;
  const int j = n % BN_BITS2;
  if (a->used <= i) return 0;
  return static_cast<int>(a->words[i] >> j & 1);
}

int BN_mask_bits(BIGNUM* a, int n) {
  if (n < 0) return 0;
  const int w = n / BN_BITS2;
  const int b = n % BN_BITS2;
  if (w >= a->used) return 0;
  if (b == 0) {
    a->used = w;
  } else {
    a->used = w + 1;
    a->words[w] &= ~(~BN_ULONG{0} << b);
  }
  bn_correct_top(a);
  if (a->used == 0) a->negative = 0;
  return 1;
}

}  // extern "C"
