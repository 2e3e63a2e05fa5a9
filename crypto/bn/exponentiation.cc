// Modular exponentiation by sliding windows, reciprocals, two bases and a
// fixed window for secret exponents.
#include "crypto/bn/exponentiation.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "crypto/bn/montgomery_kernels.h"
#include "crypto/bn/rsaz.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace crypto_internal {

ModExpKernels mod_exp_kernels = {bn_mul_mont, bn_mul_mont_gather5, bn_power5, bn_from_montgomery,
                                 RSAZ_512_mod_exp};

}  // namespace crypto_internal

namespace {

using crypto_internal::mod_exp_kernels;

// The most odd powers the variable-time windows keep: 2^(6 - 1).
constexpr int kMaxOddPowers = 32;
// The largest window of the constant-time method: the kernels' table.
constexpr int kMaxConstTimeWindow = 5;
// Moduli up to this many words run on the 5-bit window kernels, whose
// scratch then fits their stack frames (larger ones would take heap memory
// that can fail); larger ones take the portable path.
constexpr int kMaxKernelWords = 1024;

int WindowBits(int bits) {
  if (bits > 937) return 6;
  if (bits > 306) return 5;
  if (bits > 89) return 4;
  if (bits > 22) return 3;
  return 1;
}

int ConstTimeWindowBits(int bits) {
  int w;
  if (bits > 937) {
    w = 6;
  } else if (bits > 306) {
    w = 5;
  } else if (bits > 89) {
    w = 4;
  } else if (bits > 22) {
    w = 3;
  } else {
    w = 1;
  }
  return w > kMaxConstTimeWindow ? kMaxConstTimeWindow : w;
}

bool IsConstTime(const BIGNUM* bn) { return BN_get_flags(bn, BN_FLAG_CONSTANT_TIME) != 0; }

// Owns a temporary Montgomery context when the caller gave none.
class MontHolder {
 public:
  MontHolder() = default;
  ~MontHolder() { BN_MONT_CTX_free(owned_); }
  MontHolder(const MontHolder&) = delete;
  MontHolder& operator=(const MontHolder&) = delete;

  const BN_MONT_CTX* Get(const BN_MONT_CTX* given, const BIGNUM* m, BN_CTX* ctx) {
    if (given != nullptr) return given;
    owned_ = BN_MONT_CTX_new();
    if (owned_ == nullptr || !BN_MONT_CTX_set(owned_, m, ctx)) return nullptr;
    return owned_;
  }

 private:
  BN_MONT_CTX* owned_ = nullptr;
};

// r = 1 in Montgomery form: R - m word by word when m's top bit is set,
// else the general conversion.
bool MontgomeryOne(BIGNUM* r, const BIGNUM* m, const BN_MONT_CTX* mont, BN_CTX* ctx) {
  const int top = m->used;
  if ((m->words[top - 1] >> (BN_BITS2 - 1)) != 0) {
    if (bn_wexpand(r, static_cast<size_t>(top)) == nullptr) return false;
    r->words[0] = 0 - m->words[0];
    for (int i = 1; i < top; i++) r->words[i] = ~m->words[i];
    r->used = top;
    r->negative = 0;
    bn_correct_top(r);
    return true;
  }
  return BN_to_montgomery(r, BN_value_one(), mont, ctx);
}

// The common start of the modular methods: p = 0 gives 1, or 0 when m is
// one. Returns true when r was set so.
bool ZeroExponent(BIGNUM* r, const BIGNUM* p, const BIGNUM* m, int* ok) {
  if (!BN_is_zero(p)) return false;
  if (BN_abs_is_word(m, 1)) {
    BN_zero(r);
    *ok = 1;
  } else {
    *ok = BN_one(r);
  }
  return true;
}

// The sliding-window ladder shared by the Montgomery and reciprocal
// methods: r starts at one; square and multiply by the odd powers val.
template <typename Mul>
bool SlidingWindow(BIGNUM* r, const BIGNUM* p, int window, BIGNUM* const* val, Mul mul) {
  bool start = true;
  int wstart = static_cast<int>(BN_num_bits(p)) - 1;
  for (;;) {
    if (!BN_is_bit_set(p, wstart)) {
      if (!start && !mul(r, r, r)) return false;
      if (wstart == 0) break;
      wstart--;
      continue;
    }
    int wvalue = 1;
    int wend = 0;
    for (int i = 1; i < window && wstart - i >= 0; i++) {
      if (BN_is_bit_set(p, wstart - i)) {
        wvalue = (wvalue << (i - wend)) | 1;
        wend = i;
      }
    }
    if (!start) {
      for (int i = 0; i < wend + 1; i++) {
        if (!mul(r, r, r)) return false;
      }
    }
    if (!mul(r, r, val[wvalue >> 1])) return false;
    wstart -= wend + 1;
    start = false;
    if (wstart < 0) break;
  }
  return true;
}

// val[i] = val[0]^(2i + 1) for i below 2^(window - 1), each a new scratch
// number, with d = val[0]^2; mul is the modular product.
template <typename Mul>
bool OddPowers(BIGNUM** val, int window, BIGNUM* d, BN_CTX* ctx, Mul mul) {
  if (window <= 1) return true;
  if (!mul(d, val[0], val[0])) return false;
  for (int i = 1; i < 1 << (window - 1); i++) {
    val[i] = BN_CTX_get(ctx);
    if (val[i] == nullptr || !mul(val[i], val[i - 1], d)) return false;
  }
  return true;
}

// Stores number as power index of the byte-interleaved table.
void CopyToPrebuf(const BIGNUM* b, int top, uint8_t* buf, int idx, int width) {
  const int n = b->used < top ? b->used : top;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(b->words);
  for (int j = 0; j < n * BN_BYTES; j++) buf[idx + j * width] = bytes[j];
}

// Loads power index of the byte-interleaved table, touching every line.
bool CopyFromPrebuf(BIGNUM* b, int top, const uint8_t* buf, int idx, int width) {
  if (bn_wexpand(b, static_cast<size_t>(top)) == nullptr) return false;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(b->words);
  for (int j = 0; j < top * BN_BYTES; j++) bytes[j] = buf[idx + j * width];
  b->used = top;
  bn_correct_top(b);
  return true;
}

// A view of words without storage of its own.
void StaticView(BIGNUM* bn, BN_ULONG* words, int dmax) {
  BN_init(bn);
  bn->words = words;
  bn->dmax = dmax;
  bn->flags = BN_FLAG_BORROWED_WORDS;
}

}  // namespace

extern "C" {

int BN_exp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx) {
  if (IsConstTime(p)) {
    TESSEL_PUT_ERROR(BN, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* rr = (r == a || r == p) ? BN_CTX_get(ctx) : r;
  BIGNUM* v = BN_CTX_get(ctx);
  if (rr == nullptr || v == nullptr) goto err;
  if (BN_copy(v, a) == nullptr) goto err;
  {
    const int bits = static_cast<int>(BN_num_bits(p));
    if (BN_is_odd(p)) {
      if (BN_copy(rr, a) == nullptr) goto err;
    } else if (!BN_one(rr)) {
      goto err;
    }
    for (int i = 1; i < bits; i++) {
      if (!BN_sqr(v, v, ctx)) goto err;
      if (BN_is_bit_set(p, i) && !BN_mul(rr, rr, v, ctx)) goto err;
    }
  }
  if (r != rr && BN_copy(r, rr) == nullptr) goto err;
  ok = 1;
err:
  BN_CTX_end(ctx);
  return ok;
}

int BN_mod_exp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx) {
  if (BN_is_odd(m)) {
    if (a->used == 1 && !a->negative && !IsConstTime(p)) {
      return BN_mod_exp_mont_word(r, a->words[0], p, m, ctx, nullptr);
    }
    return BN_mod_exp_mont(r, a, p, m, ctx, nullptr);
  }
  return mod_exp_recp(r, a, p, m, ctx);
}

int BN_mod_exp_mont(BIGNUM* rr, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                    const BN_MONT_CTX* in_mont) {
  if (IsConstTime(p)) return BN_mod_exp_mont_consttime(rr, a, p, m, ctx, in_mont);
  if (!BN_is_odd(m)) {
    TESSEL_PUT_ERROR(BN, BN_R_CALLED_WITH_EVEN_MODULUS);
    return 0;
  }
  int ok = 0;
  if (ZeroExponent(rr, p, m, &ok)) return ok;
  const int bits = static_cast<int>(BN_num_bits(p));
  BIGNUM* val[kMaxOddPowers];
  MontHolder holder;
  const BN_MONT_CTX* mont;
  BN_CTX_start(ctx);
  BIGNUM* d = BN_CTX_get(ctx);
  BIGNUM* r = BN_CTX_get(ctx);
  val[0] = BN_CTX_get(ctx);
  if (val[0] == nullptr) goto err;
  mont = holder.Get(in_mont, m, ctx);
  if (mont == nullptr) goto err;
  {
    const BIGNUM* aa = a;
    if (a->negative || BN_ucmp(a, m) >= 0) {
      if (!BN_nnmod(val[0], a, m, ctx)) goto err;
      aa = val[0];
    }
    if (BN_is_zero(aa)) {
      BN_zero(rr);
      ok = 1;
      goto err;
    }
    if (!BN_to_montgomery(val[0], aa, mont, ctx)) goto err;
    const int window = WindowBits(bits);
    auto mul = [&](BIGNUM* out, const BIGNUM* x, const BIGNUM* y) {
      return BN_mod_mul_montgomery(out, x, y, mont, ctx) != 0;
    };
    if (!OddPowers(val, window, d, ctx, mul) || !MontgomeryOne(r, m, mont, ctx) ||
        !SlidingWindow(r, p, window, val, mul)) {
      goto err;
    }
    if (!BN_from_montgomery(rr, r, mont, ctx)) goto err;
  }
  ok = 1;
err:
  BN_CTX_end(ctx);
  return ok;
}

int BN_mod_exp_mont_word(BIGNUM* rr, BN_ULONG a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                         const BN_MONT_CTX* in_mont) {
  if (IsConstTime(p)) {
    TESSEL_PUT_ERROR(BN, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  if (!BN_is_odd(m)) {
    TESSEL_PUT_ERROR(BN, BN_R_CALLED_WITH_EVEN_MODULUS);
    return 0;
  }
  if (m->used == 1) a %= m->words[0];
  int ok = 0;
  if (ZeroExponent(rr, p, m, &ok)) return ok;
  if (a == 0) {
    BN_zero(rr);
    return 1;
  }
  MontHolder holder;
  const BN_MONT_CTX* mont;
  BN_CTX_start(ctx);
  BIGNUM* r = BN_CTX_get(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  if (t == nullptr) goto err;
  mont = holder.Get(in_mont, m, ctx);
  if (mont == nullptr) goto err;
  {
    bool r_is_one = true;
    // Folds w into the Montgomery accumulator r.
    auto fold = [&](BN_ULONG w) {
      if (r_is_one) {
        if (!BN_set_word(r, w) || !BN_to_montgomery(r, r, mont, ctx)) return false;
        r_is_one = false;
        return true;
      }
      if (!BN_mul_word(r, w) || !BN_div(nullptr, t, r, m, ctx)) return false;
      BIGNUM* swap = r;
      r = t;
      t = swap;
      return true;
    };
    BN_ULONG w = a;
    for (int b = static_cast<int>(BN_num_bits(p)) - 2; b >= 0; b--) {
      BN_ULONG next = w * w;
      if (next / w != w) {
        if (!fold(w)) goto err;
        next = 1;
      }
      w = next;
      if (!r_is_one && !BN_mod_mul_montgomery(r, r, r, mont, ctx)) goto err;
      if (BN_is_bit_set(p, b)) {
        next = w * a;
        if (next / a != w) {
          if (!fold(w)) goto err;
          next = a;
        }
        w = next;
      }
    }
    if (w != 1 && !fold(w)) goto err;
    if (r_is_one) {
      if (!BN_one(rr)) goto err;
    } else if (!BN_from_montgomery(rr, r, mont, ctx)) {
      goto err;
    }
  }
  ok = 1;
err:
  BN_CTX_end(ctx);
  return ok;
}

int BN_mod_exp_mont_consttime(BIGNUM* rr, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                              BN_CTX* ctx, const BN_MONT_CTX* in_mont) {
  if (!BN_is_odd(m)) {
    TESSEL_PUT_ERROR(BN, BN_R_CALLED_WITH_EVEN_MODULUS);
    return 0;
  }
  int ok = 0;
  if (ZeroExponent(rr, p, m, &ok)) return ok;
  const int top = m->used;
  int bits = static_cast<int>(BN_num_bits(p));
  MontHolder holder;
  const BN_MONT_CTX* mont;
  uint8_t* allocation = nullptr;
  uint8_t* powerbuf = nullptr;
  size_t powerbuf_len = 0;
  BN_CTX_start(ctx);
  mont = holder.Get(in_mont, m, ctx);
  if (mont == nullptr) goto err;

  // RSAZ reads the base's magnitude: a negative base takes the general
  // path, which reduces it into [0, m) first.
  if (a->used == 8 && !a->negative && p->used == 8 && BN_num_bits(m) == 512) {
    // R^2 mod m may have fewer than eight words.
    BN_ULONG rr_words[8] = {0};
    for (int i = 0; i < mont->r_squared.used && i < 8; i++) rr_words[i] = mont->r_squared.words[i];
    if (bn_wexpand(rr, 8) == nullptr) goto err;
    mod_exp_kernels.rsaz_512_mod_exp(rr->words, a->words, p->words, m->words, mont->n_prime[0],
                                     rr_words);
    rr->used = 8;
    rr->negative = 0;
    bn_correct_top(rr);
    ok = 1;
    goto err;
  }

  {
    const int window = ConstTimeWindowBits(bits);
    const int numPowers = 1 << window;
    const bool kernel = window == 5 && top > 1 && top <= kMaxKernelWords;
    const bool interleave = kernel && top % 8 == 0;
    powerbuf_len = sizeof(BN_ULONG) * (static_cast<size_t>(top) * numPowers +
                                       (2 * top > numPowers ? 2 * top : numPowers));
    if (interleave) powerbuf_len += 2 * sizeof(BN_ULONG) * static_cast<size_t>(top);
    allocation = static_cast<uint8_t*>(malloc(powerbuf_len + 64));
    if (allocation == nullptr) goto err;
    powerbuf = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(allocation) + 64) &
                                          ~uintptr_t{63});
    memset(powerbuf, 0, powerbuf_len);

    BIGNUM tmp, am;
    StaticView(&tmp, reinterpret_cast<BN_ULONG*>(powerbuf) + static_cast<size_t>(top) * numPowers,
               top);
    StaticView(&am, tmp.words + top, top);

    if (!MontgomeryOne(&tmp, m, mont, ctx)) goto err;
    if (a->negative || BN_ucmp(a, m) >= 0) {
      // A remainder keeps a negative base's sign; the residue is what the
      // power needs.
      if (!BN_nnmod(&am, a, m, ctx) || !BN_to_montgomery(&am, &am, mont, ctx)) goto err;
    } else if (!BN_to_montgomery(&am, a, mont, ctx)) {
      goto err;
    }

    if (kernel) {
      for (int i = am.used; i < top; i++) am.words[i] = 0;
      for (int i = tmp.used; i < top; i++) tmp.words[i] = 0;
      const BN_ULONG* np = mont->modulus.words;
      const BN_ULONG* np2 = np;
      if (interleave) {
        BN_ULONG* copy = am.words + top;
        for (int i = 0; i < top; i++) copy[2 * i] = np[i];
        np2 = copy;
      }
      const BN_ULONG* n0 = mont->n_prime;
      BN_ULONG* t = tmp.words;
      const size_t n = static_cast<size_t>(top);
      bn_scatter5(t, n, powerbuf, 0);
      bn_scatter5(am.words, static_cast<size_t>(am.used), powerbuf, 1);
      mod_exp_kernels.mul_mont(t, am.words, am.words, np, n0, top);
      bn_scatter5(t, n, powerbuf, 2);
      for (int i = 4; i < 32; i *= 2) {
        mod_exp_kernels.mul_mont(t, t, t, np, n0, top);
        bn_scatter5(t, n, powerbuf, static_cast<size_t>(i));
      }
      for (int i = 3; i < 8; i += 2) {
        mod_exp_kernels.mul_mont_gather5(t, am.words, powerbuf, np2, n0, top, i - 1);
        bn_scatter5(t, n, powerbuf, static_cast<size_t>(i));
        for (int j = 2 * i; j < 32; j *= 2) {
          mod_exp_kernels.mul_mont(t, t, t, np, n0, top);
          bn_scatter5(t, n, powerbuf, static_cast<size_t>(j));
        }
      }
      for (int i = 9; i < 16; i += 2) {
        mod_exp_kernels.mul_mont_gather5(t, am.words, powerbuf, np2, n0, top, i - 1);
        bn_scatter5(t, n, powerbuf, static_cast<size_t>(i));
        mod_exp_kernels.mul_mont(t, t, t, np, n0, top);
        bn_scatter5(t, n, powerbuf, static_cast<size_t>(2 * i));
      }
      for (int i = 17; i < 32; i += 2) {
        mod_exp_kernels.mul_mont_gather5(t, am.words, powerbuf, np2, n0, top, i - 1);
        bn_scatter5(t, n, powerbuf, static_cast<size_t>(i));
      }

      bits--;
      int wvalue = 0;
      for (int i = bits % 5; i >= 0; i--, bits--) wvalue = (wvalue << 1) + BN_is_bit_set(p, bits);
      bn_gather5(t, n, powerbuf, static_cast<size_t>(wvalue));

      if (!interleave) {
        while (bits >= 0) {
          wvalue = 0;
          for (int i = 0; i < 5; i++, bits--) wvalue = (wvalue << 1) + BN_is_bit_set(p, bits);
          for (int i = 0; i < 5; i++) mod_exp_kernels.mul_mont(t, t, t, np, n0, top);
          mod_exp_kernels.mul_mont_gather5(t, t, powerbuf, np, n0, top, wvalue);
        }
      } else {
        const uint8_t* p_bytes = reinterpret_cast<const uint8_t*>(p->words);
        const int max_bits = p->used * BN_BITS2;
        if (bits - 4 >= max_bits - 8) {
          // The window reaches into the last byte: read only that byte.
          wvalue = p_bytes[(max_bits - 1) / 8];
          wvalue = (wvalue >> ((bits - 4) % 8)) & 31;
          bits -= 5;
          mod_exp_kernels.power5(t, t, powerbuf, np2, n0, top, wvalue);
        }
        while (bits >= 0) {
          const int first = bits - 4;
          const uint8_t* at = p_bytes + first / 8;
          wvalue = (at[0] | at[1] << 8) >> (first % 8);
          bits -= 5;
          mod_exp_kernels.power5(t, t, powerbuf, np2, n0, top, wvalue & 31);
        }
      }
      const int converted = mod_exp_kernels.from_montgomery(t, t, nullptr, np2, n0, top);
      tmp.used = top;
      bn_correct_top(&tmp);
      if (converted) {
        if (BN_copy(rr, &tmp) == nullptr) goto err;
        ok = 1;
        goto err;
      }
    } else {
      CopyToPrebuf(&tmp, top, powerbuf, 0, numPowers);
      CopyToPrebuf(&am, top, powerbuf, 1, numPowers);
      if (window > 1) {
        if (!BN_mod_mul_montgomery(&tmp, &am, &am, mont, ctx)) goto err;
        CopyToPrebuf(&tmp, top, powerbuf, 2, numPowers);
        for (int i = 3; i < numPowers; i++) {
          if (!BN_mod_mul_montgomery(&tmp, &am, &tmp, mont, ctx)) goto err;
          CopyToPrebuf(&tmp, top, powerbuf, i, numPowers);
        }
      }
      bits--;
      int wvalue = 0;
      for (int i = bits % window; i >= 0; i--, bits--) {
        wvalue = (wvalue << 1) + BN_is_bit_set(p, bits);
      }
      if (!CopyFromPrebuf(&tmp, top, powerbuf, wvalue, numPowers)) goto err;
      while (bits >= 0) {
        wvalue = 0;
        for (int i = 0; i < window; i++, bits--) {
          if (!BN_mod_mul_montgomery(&tmp, &tmp, &tmp, mont, ctx)) goto err;
          wvalue = (wvalue << 1) + BN_is_bit_set(p, bits);
        }
        if (!CopyFromPrebuf(&am, top, powerbuf, wvalue, numPowers)) goto err;
        if (!BN_mod_mul_montgomery(&tmp, &tmp, &am, mont, ctx)) goto err;
      }
    }
    if (!BN_from_montgomery(rr, &tmp, mont, ctx)) goto err;
    ok = 1;
  }
err:
  if (allocation != nullptr) {
    TESSEL_cleanse(powerbuf, powerbuf_len);
    free(allocation);
  }
  BN_CTX_end(ctx);
  return ok;
}

int BN_mod_exp2_mont(BIGNUM* rr, const BIGNUM* a1, const BIGNUM* p1, const BIGNUM* a2,
                     const BIGNUM* p2, const BIGNUM* m, BN_CTX* ctx, const BN_MONT_CTX* in_mont) {
  if (m->used == 0 || (m->words[0] & 1) == 0) {
    TESSEL_PUT_ERROR(BN, BN_R_CALLED_WITH_EVEN_MODULUS);
    return 0;
  }
  const int bits1 = static_cast<int>(BN_num_bits(p1));
  const int bits2 = static_cast<int>(BN_num_bits(p2));
  if (bits1 == 0 && bits2 == 0) return BN_one(rr);
  const int bits = bits1 > bits2 ? bits1 : bits2;
  int ok = 0;
  BIGNUM* val1[kMaxOddPowers];
  BIGNUM* val2[kMaxOddPowers];
  MontHolder holder;
  const BN_MONT_CTX* mont;
  BN_CTX_start(ctx);
  BIGNUM* d = BN_CTX_get(ctx);
  BIGNUM* r = BN_CTX_get(ctx);
  val1[0] = BN_CTX_get(ctx);
  val2[0] = BN_CTX_get(ctx);
  if (val2[0] == nullptr) goto err;
  mont = holder.Get(in_mont, m, ctx);
  if (mont == nullptr) goto err;
  {
    const int window1 = WindowBits(bits1);
    const int window2 = WindowBits(bits2);
    struct Base {
      const BIGNUM* a;
      BIGNUM** val;
      int window;
    };
    const Base bases[2] = {{a1, val1, window1}, {a2, val2, window2}};
    auto mul = [&](BIGNUM* out, const BIGNUM* x, const BIGNUM* y) {
      return BN_mod_mul_montgomery(out, x, y, mont, ctx) != 0;
    };
    for (const Base& base : bases) {
      const BIGNUM* aa = base.a;
      if (aa->negative || BN_ucmp(aa, m) >= 0) {
        if (!BN_nnmod(base.val[0], aa, m, ctx)) goto err;
        aa = base.val[0];
      }
      if (BN_is_zero(aa)) {
        BN_zero(rr);
        ok = 1;
        goto err;
      }
      if (!BN_to_montgomery(base.val[0], aa, mont, ctx) ||
          !OddPowers(base.val, base.window, d, ctx, mul)) {
        goto err;
      }
    }
    bool r_is_one = true;
    if (!BN_to_montgomery(r, BN_value_one(), mont, ctx)) goto err;
    int wvalue1 = 0, wvalue2 = 0, wpos1 = 0, wpos2 = 0;
    for (int b = bits - 1; b >= 0; b--) {
      if (!r_is_one && !BN_mod_mul_montgomery(r, r, r, mont, ctx)) goto err;
      if (wvalue1 == 0 && BN_is_bit_set(p1, b)) {
        int i = b - window1 + 1;
        while (!BN_is_bit_set(p1, i)) i++;  // bit b is set: the loop ends
        wpos1 = i;
        wvalue1 = 1;
        for (i = b - 1; i >= wpos1; i--) wvalue1 = (wvalue1 << 1) | BN_is_bit_set(p1, i);
      }
      if (wvalue2 == 0 && BN_is_bit_set(p2, b)) {
        int i = b - window2 + 1;
        while (!BN_is_bit_set(p2, i)) i++;
        wpos2 = i;
        wvalue2 = 1;
        for (i = b - 1; i >= wpos2; i--) wvalue2 = (wvalue2 << 1) | BN_is_bit_set(p2, i);
      }
      if (wvalue1 != 0 && b == wpos1) {
        if (!BN_mod_mul_montgomery(r, r, val1[wvalue1 >> 1], mont, ctx)) goto err;
        wvalue1 = 0;
        r_is_one = false;
      }
      if (wvalue2 != 0 && b == wpos2) {
        if (!BN_mod_mul_montgomery(r, r, val2[wvalue2 >> 1], mont, ctx)) goto err;
        wvalue2 = 0;
        r_is_one = false;
      }
    }
    if (!BN_from_montgomery(rr, r, mont, ctx)) goto err;
  }
  ok = 1;
err:
  BN_CTX_end(ctx);
  return ok;
}

void BN_RECP_CTX_init(BN_RECP_CTX* recp) {
  BN_init(&recp->divisor);
  BN_init(&recp->reciprocal);
  recp->divisor_bits = 0;
  recp->shift = 0;
  recp->flags = 0;
}

void BN_RECP_CTX_free(BN_RECP_CTX* recp) {
  if (recp == nullptr) return;
  BN_free(&recp->divisor);
  BN_free(&recp->reciprocal);
}

int BN_RECP_CTX_set(BN_RECP_CTX* recp, const BIGNUM* d, BN_CTX* ctx) {
  (void)ctx;
  if (BN_copy(&recp->divisor, d) == nullptr) return 0;
  BN_zero(&recp->reciprocal);
  recp->divisor_bits = static_cast<int>(BN_num_bits(d));
  recp->shift = 0;
  return 1;
}

}  // extern "C"

namespace {

// r = floor(2^len / m); returns len, or -1.
int Reciprocal(BIGNUM* r, const BIGNUM* m, int len, BN_CTX* ctx) {
  int ret = -1;
  BN_CTX_start(ctx);
  BIGNUM* t = BN_CTX_get(ctx);
  if (t != nullptr && BN_set_bit(t, len) && BN_div(r, nullptr, t, m, ctx)) ret = len;
  BN_CTX_end(ctx);
  return ret;
}

}  // namespace

extern "C" {

int BN_div_recp(BIGNUM* dv, BIGNUM* rem, const BIGNUM* m, BN_RECP_CTX* recp, BN_CTX* ctx) {
  int ok = 0;
  BN_CTX_start(ctx);
  BIGNUM* a = BN_CTX_get(ctx);
  BIGNUM* b = BN_CTX_get(ctx);
  BIGNUM* d = dv != nullptr ? dv : BN_CTX_get(ctx);
  BIGNUM* r = rem != nullptr ? rem : BN_CTX_get(ctx);
  if (a == nullptr || b == nullptr || d == nullptr || r == nullptr) goto err;
  if (BN_ucmp(m, &recp->divisor) < 0) {
    BN_zero(d);
    if (BN_copy(r, m) == nullptr) goto err;
    ok = 1;
    goto err;
  }
  {
    int i = static_cast<int>(BN_num_bits(m));
    const int j = recp->divisor_bits * 2;
    if (j > i) i = j;
    if (i != recp->shift) recp->shift = Reciprocal(&recp->reciprocal, &recp->divisor, i, ctx);
    if (recp->shift == -1) goto err;
    if (!BN_rshift(a, m, recp->divisor_bits) || !BN_mul(b, a, &recp->reciprocal, ctx) ||
        !BN_rshift(d, b, i - recp->divisor_bits)) {
      goto err;
    }
    d->negative = 0;
    if (!BN_mul(b, &recp->divisor, d, ctx) || !BN_usub(r, m, b)) goto err;
    r->negative = 0;
    int corrections = 0;
    while (BN_ucmp(r, &recp->divisor) >= 0) {
      if (corrections++ > 2) {
        TESSEL_PUT_ERROR(BN, BN_R_BAD_RECIPROCAL);
        goto err;
      }
      if (!BN_usub(r, r, &recp->divisor) || !BN_add_word(d, 1)) goto err;
    }
    r->negative = BN_is_zero(r) ? 0 : m->negative;
    d->negative = m->negative ^ recp->divisor.negative;
    if (BN_is_zero(d)) d->negative = 0;
  }
  ok = 1;
err:
  BN_CTX_end(ctx);
  return ok;
}

int BN_mod_mul_reciprocal(BIGNUM* r, const BIGNUM* x, const BIGNUM* y, BN_RECP_CTX* recp,
                          BN_CTX* ctx) {
  int ok = 0;
  BN_CTX_start(ctx);
  const BIGNUM* a = x;
  if (y != nullptr) {
    BIGNUM* t = BN_CTX_get(ctx);
    if (t == nullptr || !(x == y ? BN_sqr(t, x, ctx) : BN_mul(t, x, y, ctx))) goto err;
    a = t;
  }
  ok = BN_div_recp(nullptr, r, a, recp, ctx);
err:
  BN_CTX_end(ctx);
  return ok;
}

int mod_exp_recp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx) {
  if (IsConstTime(p)) {
    TESSEL_PUT_ERROR(BN, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  int ok = 0;
  if (ZeroExponent(r, p, m, &ok)) return ok;
  BN_RECP_CTX recp;
  BN_RECP_CTX_init(&recp);
  BIGNUM* val[kMaxOddPowers];
  BN_CTX_start(ctx);
  BIGNUM* aa = BN_CTX_get(ctx);
  val[0] = BN_CTX_get(ctx);
  if (val[0] == nullptr) goto err;
  if (m->negative) {
    if (BN_copy(aa, m) == nullptr) goto err;
    aa->negative = 0;
    if (!BN_RECP_CTX_set(&recp, aa, ctx)) goto err;
  } else if (!BN_RECP_CTX_set(&recp, m, ctx)) {
    goto err;
  }
  if (!BN_nnmod(val[0], a, m, ctx)) goto err;
  if (BN_is_zero(val[0])) {
    BN_zero(r);
    ok = 1;
    goto err;
  }
  {
    const int window = WindowBits(static_cast<int>(BN_num_bits(p)));
    auto mul = [&](BIGNUM* out, const BIGNUM* x, const BIGNUM* y) {
      return BN_mod_mul_reciprocal(out, x, y, &recp, ctx) != 0;
    };
    if (!OddPowers(val, window, aa, ctx, mul) || !BN_one(r) ||
        !SlidingWindow(r, p, window, val, mul)) {
      goto err;
    }
  }
  ok = 1;
err:
  BN_CTX_end(ctx);
  BN_RECP_CTX_free(&recp);
  return ok;
}

}  // extern "C"
