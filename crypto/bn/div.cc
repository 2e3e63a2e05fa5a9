// Long division and the modular operations built on it.
#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "crypto/err/err.h"

namespace {

typedef unsigned __int128 BN_ULLONG;

// A number whose top word is zero was built without normalising.
bool NotNormalised(const BIGNUM* bn) { return bn->used > 0 && bn->words[bn->used - 1] == 0; }

}  // namespace

extern "C" {

int BN_div(BIGNUM* dv, BIGNUM* rm, const BIGNUM* num, const BIGNUM* divisor, BN_CTX* ctx) {
  if (NotNormalised(num) || NotNormalised(divisor)) {
    TESSEL_PUT_ERROR(BN, BN_R_NOT_INITIALIZED);
    return 0;
  }
  const bool no_branch =
      BN_get_flags(num, BN_FLAG_CONSTANT_TIME) || BN_get_flags(divisor, BN_FLAG_CONSTANT_TIME);
  if (BN_is_zero(divisor)) {
    TESSEL_PUT_ERROR(BN, BN_R_DIV_BY_ZERO);
    return 0;
  }
  if (!no_branch && BN_ucmp(num, divisor) < 0) {
    if (rm != nullptr && BN_copy(rm, num) == nullptr) return 0;
    if (dv != nullptr) BN_zero(dv);
    return 1;
  }

  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* tmp = BN_CTX_get(ctx);
  BIGNUM* snum = BN_CTX_get(ctx);
  BIGNUM* sdiv = BN_CTX_get(ctx);
  BIGNUM* res = dv == nullptr ? BN_CTX_get(ctx) : dv;
  if (tmp == nullptr || snum == nullptr || sdiv == nullptr || res == nullptr) goto end;
  {
    // Normalise so that the divisor's top bit is set; the extra word of the
    // numerator leaves room for the top-two-word estimates.
    const int norm_shift = BN_BITS2 - static_cast<int>(BN_num_bits(divisor) % BN_BITS2);
    if (!BN_lshift(sdiv, divisor, norm_shift)) goto end;
    sdiv->negative = 0;
    if (!BN_lshift(snum, num, norm_shift + BN_BITS2)) goto end;
    snum->negative = 0;

    if (no_branch) {
      // Pad without changing the value, so that the loop count depends only
      // on the lengths.
      if (snum->used <= sdiv->used + 1) {
        if (bn_wexpand(snum, static_cast<size_t>(sdiv->used) + 2) == nullptr) goto end;
        for (int i = snum->used; i < sdiv->used + 2; i++) snum->words[i] = 0;
        snum->used = sdiv->used + 2;
      } else {
        if (bn_wexpand(snum, static_cast<size_t>(snum->used) + 1) == nullptr) goto end;
        snum->words[snum->used] = 0;
        snum->used++;
      }
    }

    const int div_n = sdiv->used;
    const int num_n = snum->used;
    const int loop = num_n - div_n;
    // The window: the top div_n words of snum, a view without storage.
    BIGNUM wnum;
    wnum.negative = 0;
    wnum.words = &snum->words[loop];
    wnum.used = div_n;
    wnum.dmax = snum->dmax - loop;
    wnum.flags = BN_FLAG_BORROWED_WORDS;
    const BN_ULONG d0 = sdiv->words[div_n - 1];
    const BN_ULONG d1 = div_n == 1 ? 0 : sdiv->words[div_n - 2];
    BN_ULONG* wnump = &snum->words[num_n - 1];

    res->negative = num->negative ^ divisor->negative;
    if (bn_wexpand(res, static_cast<size_t>(loop) + 1) == nullptr) goto end;
    res->used = loop - (no_branch ? 1 : 0);
    BN_ULONG* resp = &res->words[loop - 1];
    if (bn_wexpand(tmp, static_cast<size_t>(div_n) + 1) == nullptr) goto end;

    if (!no_branch) {
      if (BN_ucmp(&wnum, sdiv) >= 0) {
        bn_sub_words(wnum.words, wnum.words, sdiv->words, div_n);
        *resp = 1;
      } else {
        res->used--;
      }
    }
    if (res->used == 0) {
      res->negative = 0;
    } else {
      resp--;
    }

    for (int i = 0; i < loop - 1; i++, wnump--, resp--) {
      const BN_ULONG n0 = wnump[0];
      const BN_ULONG n1 = wnump[-1];
      BN_ULONG q;
      if (n0 == d0) {
        q = ~BN_ULONG{0};
      } else {
        const BN_ULONG n2 = wnump[-2];
        q = bn_div_words(n0, n1, d0);
        BN_ULONG rem = n1 - q * d0;
        BN_ULLONG t2 = static_cast<BN_ULLONG>(d1) * q;
        for (;;) {
          const BN_ULONG t2h = static_cast<BN_ULONG>(t2 >> 64);
          const BN_ULONG t2l = static_cast<BN_ULONG>(t2);
          if (t2h < rem || (t2h == rem && t2l <= n2)) break;
          q--;
          rem += d0;
          if (rem < d0) break;  // the remainder overflowed
          t2 -= d1;
        }
      }
      tmp->words[div_n] = bn_mul_words(tmp->words, sdiv->words, div_n, q);
      // Slide the window down a word and subtract q * sdiv.
      wnum.words--;
      if (bn_sub_words(wnum.words, wnum.words, tmp->words, div_n + 1) != 0) {
        // q was one too large: add sdiv back.
        q--;
        if (bn_add_words(wnum.words, wnum.words, sdiv->words, div_n) != 0) (*wnump)++;
      }
      *resp = q;
    }
    bn_correct_top(snum);
    if (rm != nullptr) {
      const int neg = num->negative;
      if (!BN_rshift(rm, snum, norm_shift + BN_BITS2)) goto end;
      if (!BN_is_zero(rm)) rm->negative = neg;
    }
    if (no_branch) {
      bn_correct_top(res);
      // A zero quotient is never negative.
      if (res->used == 0) res->negative = 0;
    }
    ok = 1;
  }
end:
  BN_CTX_end(ctx);
  return ok;
}

int BN_nnmod(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx) {
  if (!BN_div(nullptr, r, a, m, ctx)) return 0;
  if (!r->negative) return 1;
  return (m->negative ? BN_sub : BN_add)(r, r, m);
}

int BN_mod_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx) {
  return BN_add(r, a, b) && BN_nnmod(r, r, m, ctx);
}

int BN_mod_add_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m) {
  if (!BN_uadd(r, a, b)) return 0;
  if (BN_ucmp(r, m) >= 0) return BN_usub(r, r, m);
  return 1;
}

int BN_mod_sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx) {
  return BN_sub(r, a, b) && BN_nnmod(r, r, m, ctx);
}

int BN_mod_sub_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m) {
  if (!BN_sub(r, a, b)) return 0;
  if (r->negative) return BN_add(r, r, m);
  return 1;
}

int BN_mod_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* ctx) {
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  if (t != nullptr && (a == b ? BN_sqr(t, a, ctx) : BN_mul(t, a, b, ctx)) &&
      BN_nnmod(r, t, m, ctx)) {
    ok = 1;
  }
  BN_CTX_end(ctx);
  return ok;
}

int BN_mod_sqr(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx) {
  // A square is never negative: the remainder needs no correction.
  return BN_sqr(r, a, ctx) && BN_div(nullptr, r, r, m, ctx);
}

int BN_mod_lshift(BIGNUM* r, const BIGNUM* a, int n, const BIGNUM* m, BN_CTX* ctx) {
  if (!BN_nnmod(r, a, m, ctx)) return 0;
  BIGNUM* abs_m = nullptr;
  if (m->negative) {
    abs_m = BN_dup(m);
    if (abs_m == nullptr) return 0;
    abs_m->negative = 0;
  }
  const int ok = BN_mod_lshift_quick(r, r, n, abs_m != nullptr ? abs_m : m);
  BN_free(abs_m);
  return ok;
}

int BN_mod_lshift_quick(BIGNUM* r, const BIGNUM* a, int n, const BIGNUM* m) {
  if (r != a && BN_copy(r, a) == nullptr) return 0;
  while (n > 0) {
    int max_shift = static_cast<int>(BN_num_bits(m)) - static_cast<int>(BN_num_bits(r));
    if (max_shift < 0) {
      TESSEL_PUT_ERROR(BN, BN_R_INPUT_NOT_REDUCED);
      return 0;
    }
    if (max_shift > n) max_shift = n;
    if (max_shift > 0) {
      if (!BN_lshift(r, r, max_shift)) return 0;
      n -= max_shift;
    } else {
      if (!BN_lshift1(r, r)) return 0;
      n--;
    }
    if (BN_cmp(r, m) >= 0 && !BN_sub(r, r, m)) return 0;
  }
  return 1;
}

int BN_mod_lshift1(BIGNUM* r, const BIGNUM* a, const BIGNUM* m, BN_CTX* ctx) {
  return BN_lshift1(r, a) && BN_nnmod(r, r, m, ctx);
}

int BN_mod_lshift1_quick(BIGNUM* r, const BIGNUM* a, const BIGNUM* m) {
  if (!BN_lshift1(r, a)) return 0;
  if (BN_cmp(r, m) >= 0) return BN_sub(r, r, m);
  return 1;
}

BN_ULONG BN_div_word(BIGNUM* a, BN_ULONG w) {
  if (w == 0) return ~BN_ULONG{0};
  if (a->used == 0) return 0;
  const int j = BN_BITS2 - static_cast<int>(BN_num_bits_word(w));
  w <<= j;
  if (!BN_lshift(a, a, j)) return ~BN_ULONG{0};
  BN_ULONG ret = 0;
  for (int i = a->used - 1; i >= 0; i--) {
    const BN_ULONG l = a->words[i];
    const BN_ULONG d = bn_div_words(ret, l, w);
    ret = l - d * w;
    a->words[i] = d;
  }
  if (a->used > 0 && a->words[a->used - 1] == 0) a->used--;
  if (a->used == 0) a->negative = 0;
  return ret >> j;
}

BN_ULONG BN_mod_word(const BIGNUM* a, BN_ULONG w) {
  if (w == 0) return ~BN_ULONG{0};
  BN_ULONG ret = 0;
  for (int i = a->used - 1; i >= 0; i--) {
    ret = static_cast<BN_ULONG>(((static_cast<BN_ULLONG>(ret) << 64) | a->words[i]) % w);
  }
  return ret;
}

}  // extern "C"
