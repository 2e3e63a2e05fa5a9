// BIGNUM storage, small values and bit counts.
#include "crypto/bn/bn.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/bn/internal.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

const BN_ULONG kOneWord = 1;
const BIGNUM kOne = {const_cast<BN_ULONG*>(&kOneWord), 1, 1, 0, BN_FLAG_BORROWED_WORDS};

}  // namespace

extern "C" {

BIGNUM* BN_new(void) {
  BIGNUM* bn = static_cast<BIGNUM*>(malloc(sizeof(BIGNUM)));
  if (bn == nullptr) {
    TESSEL_PUT_ERROR(BN, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  memset(bn, 0, sizeof(BIGNUM));
  bn->flags = BN_FLAG_OWNS_STRUCT;
  return bn;
}

void BN_init(BIGNUM* bn) { memset(bn, 0, sizeof(BIGNUM)); }

void BN_free(BIGNUM* bn) {
  if (bn == nullptr) return;
  if ((bn->flags & BN_FLAG_BORROWED_WORDS) == 0) free(bn->words);
  if ((bn->flags & BN_FLAG_OWNS_STRUCT) != 0) {
    free(bn);
  } else {
    bn->words = nullptr;
  }
}

void BN_clear_free(BIGNUM* bn) {
  if (bn == nullptr) return;
  if (bn->words != nullptr) {
    TESSEL_cleanse(bn->words, static_cast<size_t>(bn->dmax) * sizeof(BN_ULONG));
    if ((bn->flags & BN_FLAG_BORROWED_WORDS) == 0) free(bn->words);
  }
  const bool owns_struct = (bn->flags & BN_FLAG_OWNS_STRUCT) != 0;
  TESSEL_cleanse(bn, sizeof(BIGNUM));
  if (owns_struct) free(bn);
}

BIGNUM* BN_dup(const BIGNUM* src) {
  if (src == nullptr) return nullptr;
  BIGNUM* copy = BN_new();
  if (copy == nullptr) return nullptr;
  if (BN_copy(copy, src) == nullptr) {
    BN_free(copy);
    return nullptr;
  }
  return copy;
}

BIGNUM* BN_copy(BIGNUM* dst, const BIGNUM* src) {
  if (src == dst) return dst;
  if (bn_wexpand(dst, static_cast<size_t>(src->used)) == nullptr) return nullptr;
  if (src->used > 0) {
    memcpy(dst->words, src->words, static_cast<size_t>(src->used) * sizeof(BN_ULONG));
  }
  dst->used = src->used;
  dst->negative = src->negative;
  return dst;
}

void BN_clear(BIGNUM* bn) {
  if (bn->words != nullptr) {
    memset(bn->words, 0, static_cast<size_t>(bn->dmax) * sizeof(BN_ULONG));
  }
  bn->used = 0;
  bn->negative = 0;
}

void BN_with_flags(BIGNUM* out, const BIGNUM* in, int flags) {
  memcpy(out, in, sizeof(BIGNUM));
  out->flags &= ~BN_FLAG_OWNS_STRUCT;
  out->flags |= BN_FLAG_BORROWED_WORDS | flags;
}

const BIGNUM* BN_value_one(void) { return &kOne; }

int BN_get_flags(const BIGNUM* bn, int mask) { return bn->flags & mask; }

void BN_set_flags(BIGNUM* bn, int flags) { bn->flags |= flags; }

BIGNUM* bn_wexpand(BIGNUM* bn, size_t n) {
  if (n <= static_cast<size_t>(bn->dmax)) return bn;
  if (n >= BN_MAX_WORDS) {
    TESSEL_PUT_ERROR(BN, BN_R_BIGNUM_TOO_LONG);
    return nullptr;
  }
  if ((bn->flags & BN_FLAG_BORROWED_WORDS) != 0) {
    TESSEL_PUT_ERROR(BN, BN_R_EXPAND_ON_STATIC_BIGNUM_DATA);
    return nullptr;
  }
  BN_ULONG* words = static_cast<BN_ULONG*>(malloc(n * sizeof(BN_ULONG)));
  if (words == nullptr) {
    TESSEL_PUT_ERROR(BN, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (bn->used > 0) memcpy(words, bn->words, static_cast<size_t>(bn->used) * sizeof(BN_ULONG));
  free(bn->words);
  bn->words = words;
  bn->dmax = static_cast<int>(n);
  return bn;
}

BIGNUM* bn_expand(BIGNUM* bn, size_t bits) {
  if (bits + BN_BITS2 - 1 < bits) {
    TESSEL_PUT_ERROR(BN, BN_R_BIGNUM_TOO_LONG);
    return nullptr;
  }
  return bn_wexpand(bn, (bits + BN_BITS2 - 1) / BN_BITS2);
}

void bn_correct_top(BIGNUM* bn) {
  while (bn->used > 0 && bn->words[bn->used - 1] == 0) bn->used--;
}

void BN_zero(BIGNUM* bn) {
  bn->used = 0;
  bn->negative = 0;
}

int BN_one(BIGNUM* bn) { return BN_set_word(bn, 1); }

int BN_set_word(BIGNUM* bn, BN_ULONG value) {
  if (value == 0) {
    BN_zero(bn);
    return 1;
  }
  if (bn_wexpand(bn, 1) == nullptr) return 0;
  bn->negative = 0;
  bn->words[0] = value;
  bn->used = 1;
  return 1;
}

int BN_is_zero(const BIGNUM* bn) { return bn->used == 0; }

int BN_is_one(const BIGNUM* bn) { return bn->negative == 0 && BN_abs_is_word(bn, 1); }

int BN_abs_is_word(const BIGNUM* bn, BN_ULONG w) {
  if (bn->used == 0) return w == 0;
  return bn->used == 1 && bn->words[0] == w;
}

int BN_is_word(const BIGNUM* bn, BN_ULONG w) {
  return BN_abs_is_word(bn, w) && (w == 0 || bn->negative == 0);
}

int BN_is_odd(const BIGNUM* bn) { return bn->used > 0 && (bn->words[0] & 1) == 1; }

int BN_is_negative(const BIGNUM* bn) { return bn->negative != 0; }

void BN_set_negative(BIGNUM* bn, int sign) { bn->negative = sign != 0 && !BN_is_zero(bn) ? 1 : 0; }

unsigned BN_num_bits_word(BN_ULONG w) {
  return w == 0 ? 0 : BN_BITS2 - static_cast<unsigned>(__builtin_clzll(w));
}

unsigned BN_num_bits(const BIGNUM* bn) {
  if (bn->used == 0) return 0;
  const int last = bn->used - 1;
  return static_cast<unsigned>(last) * BN_BITS2 + BN_num_bits_word(bn->words[last]);
}

unsigned BN_num_bytes(const BIGNUM* bn) { return (BN_num_bits(bn) + 7) / 8; }

}  // extern "C"
