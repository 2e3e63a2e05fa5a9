// Products and squares: Comba kernels for 4 and 8 words, Karatsuba for long
// balanced operands, schoolbook otherwise. The method depends only on the
// operand lengths.
#include <string.h>

#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"

namespace {

// Adds c into r[0..) and carries through the words that wrap to zero.
void PropagateCarry(BN_ULONG* r, BN_ULONG c) {
  BN_ULONG l = *r;
  *r = l + c;
  if (*r < l) {
    do {
      r++;
    } while (++(*r) == 0);
  }
}

// The Karatsuba combine: r[0..2n) holds low and high products, t[n..2n) the
// middle one (to subtract when negative), and t[0..n) is scratch. Adds the
// middle term at r + n/2 and propagates the carry.
void KaratsubaCombine(BN_ULONG* r, BN_ULONG* t, int n, bool subtract) {
  int c1 = static_cast<int>(bn_add_words(t, r, &r[n], n));
  if (subtract) {
    c1 -= static_cast<int>(bn_sub_words(&t[n], t, &t[n], n));
  } else {
    c1 += static_cast<int>(bn_add_words(&t[n], &t[n], t, n));
  }
  c1 += static_cast<int>(bn_add_words(&r[n / 2], &r[n / 2], &t[n], n));
  if (c1 != 0) PropagateCarry(&r[n / 2 + n], static_cast<BN_ULONG>(c1));
}

}  // namespace

extern "C" {

BN_ULONG bn_sub_part_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int cl, int dl) {
  BN_ULONG c = bn_sub_words(r, a, b, cl);
  if (dl == 0) return c;
  r += cl;
  a += cl;
  b += cl;
  if (dl < 0) {
    for (int i = 0; i < -dl; i++) {
      const BN_ULONG t = b[i];
      r[i] = 0 - t - c;
      if (t != 0) c = 1;
    }
  } else {
    int i = 0;
    for (; i < dl && c != 0; i++) {
      const BN_ULONG t = a[i];
      r[i] = t - c;
      if (t != 0) c = 0;
    }
    for (; i < dl; i++) r[i] = a[i];
  }
  return c;
}

void bn_mul_normal(BN_ULONG* r, const BN_ULONG* a, int na, const BN_ULONG* b, int nb) {
  if (na < nb) {
    const int itmp = na;
    na = nb;
    nb = itmp;
    const BN_ULONG* ltmp = a;
    a = b;
    b = ltmp;
  }
  BN_ULONG* rr = &r[na];
  if (nb <= 0) {
    memset(r, 0, static_cast<size_t>(na) * sizeof(BN_ULONG));
    return;
  }
  rr[0] = bn_mul_words(r, a, na, b[0]);
  for (int i = 1; i < nb; i++) {
    rr[i] = bn_mul_add_words(&r[i], a, na, b[i]);
  }
}

void bn_mul_low_normal(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n) {
  bn_mul_words(r, a, n, b[0]);
  for (int i = 1; i < n; i++) bn_mul_add_words(&r[i], a, n - i, b[i]);
}

void bn_mul_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n2, int dna,
                      int dnb, BN_ULONG* t) {
  if (n2 == 8 && dna == 0 && dnb == 0) {
    bn_mul_comba8(r, a, b);
    return;
  }
  if (n2 < 16) {
    bn_mul_normal(r, a, n2 + dna, b, n2 + dnb);
    if (dna + dnb < 0) {
      memset(&r[2 * n2 + dna + dnb], 0, sizeof(BN_ULONG) * static_cast<size_t>(-(dna + dnb)));
    }
    return;
  }
  const int n = n2 / 2;
  const int tna = n + dna;
  const int tnb = n + dnb;
  const int c1 = bn_cmp_part_words(a, &a[n], tna, n - tna);
  const int c2 = bn_cmp_part_words(&b[n], b, tnb, tnb - n);
  bool zero = false;
  bool subtract = false;
  switch (c1 * 3 + c2) {
    case -4:
      bn_sub_part_words(t, &a[n], a, tna, tna - n);
      bn_sub_part_words(&t[n], b, &b[n], tnb, n - tnb);
      break;
    case -2:
      bn_sub_part_words(t, &a[n], a, tna, tna - n);
      bn_sub_part_words(&t[n], &b[n], b, tnb, tnb - n);
      subtract = true;
      break;
    case 2:
      bn_sub_part_words(t, a, &a[n], tna, n - tna);
      bn_sub_part_words(&t[n], b, &b[n], tnb, n - tnb);
      subtract = true;
      break;
    case 4:
      bn_sub_part_words(t, a, &a[n], tna, n - tna);
      bn_sub_part_words(&t[n], &b[n], b, tnb, tnb - n);
      break;
    default:
      zero = true;
      break;
  }
  if (n == 4 && dna == 0 && dnb == 0) {
    if (!zero) {
      bn_mul_comba4(&t[n2], t, &t[n]);
    } else {
      memset(&t[n2], 0, 8 * sizeof(BN_ULONG));
    }
    bn_mul_comba4(r, a, b);
    bn_mul_comba4(&r[n2], &a[n], &b[n]);
  } else if (n == 8 && dna == 0 && dnb == 0) {
    if (!zero) {
      bn_mul_comba8(&t[n2], t, &t[n]);
    } else {
      memset(&t[n2], 0, 16 * sizeof(BN_ULONG));
    }
    bn_mul_comba8(r, a, b);
    bn_mul_comba8(&r[n2], &a[n], &b[n]);
  } else {
    BN_ULONG* p = &t[n2 * 2];
    if (!zero) {
      bn_mul_recursive(&t[n2], t, &t[n], n, 0, 0, p);
    } else {
      memset(&t[n2], 0, sizeof(BN_ULONG) * static_cast<size_t>(n2));
    }
    bn_mul_recursive(r, a, b, n, 0, 0, p);
    bn_mul_recursive(&r[n2], &a[n], &b[n], n, dna, dnb, p);
  }
  KaratsubaCombine(r, t, n2, subtract);
}

void bn_mul_part_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n, int tna,
                           int tnb, BN_ULONG* t) {
  if (n < 8) {
    bn_mul_normal(r, a, n + tna, b, n + tnb);
    return;
  }
  const int n2 = n * 2;
  const int c1 = bn_cmp_part_words(a, &a[n], tna, n - tna);
  const int c2 = bn_cmp_part_words(&b[n], b, tnb, tnb - n);
  bool subtract = false;
  switch (c1 * 3 + c2) {
    case -4:
      bn_sub_part_words(t, &a[n], a, tna, tna - n);
      bn_sub_part_words(&t[n], b, &b[n], tnb, n - tnb);
      break;
    case -3:
    case -2:
      bn_sub_part_words(t, &a[n], a, tna, tna - n);
      bn_sub_part_words(&t[n], &b[n], b, tnb, tnb - n);
      subtract = true;
      break;
    case -1:
    case 0:
    case 1:
    case 2:
      bn_sub_part_words(t, a, &a[n], tna, n - tna);
      bn_sub_part_words(&t[n], b, &b[n], tnb, n - tnb);
      subtract = true;
      break;
    case 3:
    case 4:
      bn_sub_part_words(t, a, &a[n], tna, n - tna);
      bn_sub_part_words(&t[n], &b[n], b, tnb, tnb - n);
      break;
  }
  if (n == 8) {
    bn_mul_comba8(&t[n2], t, &t[n]);
    bn_mul_comba8(r, a, b);
    bn_mul_normal(&r[n2], &a[n], tna, &b[n], tnb);
    memset(&r[n2 + tna + tnb], 0, sizeof(BN_ULONG) * static_cast<size_t>(n2 - tna - tnb));
  } else {
    BN_ULONG* p = &t[n2 * 2];
    bn_mul_recursive(&t[n2], t, &t[n], n, 0, 0, p);
    bn_mul_recursive(r, a, b, n, 0, 0, p);
    int i = n / 2;
    const int j = (tna > tnb ? tna : tnb) - i;
    if (j == 0) {
      bn_mul_recursive(&r[n2], &a[n], &b[n], i, tna - i, tnb - i, p);
      memset(&r[n2 + i * 2], 0, sizeof(BN_ULONG) * static_cast<size_t>(n2 - i * 2));
    } else if (j > 0) {
      bn_mul_part_recursive(&r[n2], &a[n], &b[n], i, tna - i, tnb - i, p);
      memset(&r[n2 + tna + tnb], 0, sizeof(BN_ULONG) * static_cast<size_t>(n2 - tna - tnb));
    } else {
      memset(&r[n2], 0, sizeof(BN_ULONG) * static_cast<size_t>(n2));
      if (tna < 16 && tnb < 16) {
        bn_mul_normal(&r[n2], &a[n], tna, &b[n], tnb);
      } else {
        for (;;) {
          i /= 2;
          if (i < tna || i < tnb) {
            bn_mul_part_recursive(&r[n2], &a[n], &b[n], i, tna - i, tnb - i, p);
            break;
          }
          if (i == tna || i == tnb) {
            bn_mul_recursive(&r[n2], &a[n], &b[n], i, tna - i, tnb - i, p);
            break;
          }
        }
      }
    }
  }
  KaratsubaCombine(r, t, n2, subtract);
}

int BN_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  const int al = a->used;
  const int bl = b->used;
  if (al == 0 || bl == 0) {
    BN_zero(r);
    return 1;
  }
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* rr = r;
  if (r == a || r == b) {
    rr = BN_CTX_get(ctx);
    if (rr == nullptr) goto end;
  }
  rr->negative = a->negative ^ b->negative;
  if (al == 8 && bl == 8) {
    if (bn_wexpand(rr, 16) == nullptr) goto end;
    rr->used = 16;
    bn_mul_comba8(rr->words, a->words, b->words);
  } else if (al >= 16 && bl >= 16 && al - bl >= -1 && al - bl <= 1) {
    int j = static_cast<int>(BN_num_bits_word(static_cast<BN_ULONG>(bl == al + 1 ? bl : al)));
    j = 1 << (j - 1);
    BIGNUM* t = BN_CTX_get(ctx);
    if (t == nullptr) goto end;
    const size_t size = static_cast<size_t>(al > j || bl > j ? 8 * j : 4 * j);
    if (bn_wexpand(t, size) == nullptr || bn_wexpand(rr, size) == nullptr) goto end;
    if (al > j || bl > j) {
      bn_mul_part_recursive(rr->words, a->words, b->words, j, al - j, bl - j, t->words);
    } else {
      bn_mul_recursive(rr->words, a->words, b->words, j, al - j, bl - j, t->words);
    }
    rr->used = al + bl;
  } else {
    if (bn_wexpand(rr, static_cast<size_t>(al + bl)) == nullptr) goto end;
    rr->used = al + bl;
    bn_mul_normal(rr->words, a->words, al, b->words, bl);
  }
  bn_correct_top(rr);
  if (rr != r && BN_copy(r, rr) == nullptr) goto end;
  ok = 1;
end:
  BN_CTX_end(ctx);
  return ok;
}

void bn_sqr_normal(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG* tmp) {
  const int max = n * 2;
  r[0] = r[max - 1] = 0;
  BN_ULONG* rp = &r[1];
  int j = n - 1;
  if (j > 0) {
    rp[j] = bn_mul_words(rp, &a[1], j, a[0]);
    rp += 2;
  }
  for (int i = n - 2; i > 0; i--) {
    j--;
    const BN_ULONG* ap = &a[n - 1 - i];
    rp[j] = bn_mul_add_words(rp, &ap[1], j, ap[0]);
    rp += 2;
  }
  bn_add_words(r, r, r, max);
  bn_sqr_words(tmp, a, n);
  bn_add_words(r, r, tmp, max);
}

void bn_sqr_recursive(BN_ULONG* r, const BN_ULONG* a, int n2, BN_ULONG* t) {
  if (n2 == 4) {
    bn_sqr_comba4(r, a);
    return;
  }
  if (n2 == 8) {
    bn_sqr_comba8(r, a);
    return;
  }
  if (n2 < 16) {
    bn_sqr_normal(r, a, n2, t);
    return;
  }
  const int n = n2 / 2;
  const int c1 = bn_cmp_words(a, &a[n], n);
  bool zero = false;
  if (c1 > 0) {
    bn_sub_words(t, a, &a[n], n);
  } else if (c1 < 0) {
    bn_sub_words(t, &a[n], a, n);
  } else {
    zero = true;
  }
  BN_ULONG* p = &t[n2 * 2];
  if (!zero) {
    bn_sqr_recursive(&t[n2], t, n, p);
  } else {
    memset(&t[n2], 0, sizeof(BN_ULONG) * static_cast<size_t>(n2));
  }
  bn_sqr_recursive(r, a, n, p);
  bn_sqr_recursive(&r[n2], &a[n], n, p);
  KaratsubaCombine(r, t, n2, true);
}

int BN_sqr(BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  const int al = a->used;
  if (al <= 0) {
    r->used = 0;
    r->negative = 0;
    return 1;
  }
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* rr = r != a ? r : BN_CTX_get(ctx);
  BIGNUM* tmp = BN_CTX_get(ctx);
  if (rr == nullptr || tmp == nullptr) goto end;
  if (bn_wexpand(rr, static_cast<size_t>(2 * al)) == nullptr) goto end;
  if (al == 4) {
    bn_sqr_comba4(rr->words, a->words);
  } else if (al == 8) {
    bn_sqr_comba8(rr->words, a->words);
  } else if (al < 16) {
    BN_ULONG t[32];
    bn_sqr_normal(rr->words, a->words, al, t);
  } else {
    int j = static_cast<int>(BN_num_bits_word(static_cast<BN_ULONG>(al)));
    j = 1 << (j - 1);
    if (al == j) {
      if (bn_wexpand(tmp, static_cast<size_t>(al) * 4) == nullptr) goto end;
      bn_sqr_recursive(rr->words, a->words, al, tmp->words);
    } else {
      if (bn_wexpand(tmp, static_cast<size_t>(al) * 2) == nullptr) goto end;
      bn_sqr_normal(rr->words, a->words, al, tmp->words);
    }
  }
  rr->negative = 0;
  // The square of a top word below 2^32 fits in one word.
  rr->used = a->words[al - 1] == (a->words[al - 1] & 0xffffffff) ? 2 * al - 1 : 2 * al;
  if (rr != r && BN_copy(r, rr) == nullptr) goto end;
  ok = 1;
end:
  BN_CTX_end(ctx);
  return ok;
}

int BN_mul_word(BIGNUM* bn, BN_ULONG w) {
  if (bn->used == 0) return 1;
  if (w == 0) {
    BN_zero(bn);
    return 1;
  }
  const BN_ULONG carry = bn_mul_words(bn->words, bn->words, bn->used, w);
  if (carry != 0) {
    if (bn_wexpand(bn, static_cast<size_t>(bn->used) + 1) == nullptr) return 0;
    bn->words[bn->used++] = carry;
  }
  return 1;
}

}  // extern "C"
