// Numbers to and from big-endian bytes.
#include "crypto/bn/bn.h"

#include "crypto/bn/internal.h"

extern "C" {

BIGNUM* BN_bin2bn(const uint8_t* in, size_t len, BIGNUM* ret) {
  BIGNUM* bn = nullptr;
  if (ret == nullptr) {
    bn = BN_new();
    ret = bn;
    if (ret == nullptr) return nullptr;
  }
  if (len == 0) {
    BN_zero(ret);
    return ret;
  }
  const size_t num_words = (len - 1) / BN_BYTES + 1;
  if (bn_wexpand(ret, num_words) == nullptr) {
    BN_free(bn);
    return nullptr;
  }
  // The first word takes what is left over after the whole words.
  unsigned m = static_cast<unsigned>((len - 1) % BN_BYTES);
  ret->used = static_cast<int>(num_words);
  ret->negative = 0;
  BN_ULONG word = 0;
  size_t i = num_words;
  while (len--) {
    word = word << 8 | *(in++);
    if (m-- == 0) {
      ret->words[--i] = word;
      word = 0;
      m = BN_BYTES - 1;
    }
  }
  bn_correct_top(ret);
  return ret;
}

size_t BN_bn2bin(const BIGNUM* bn, uint8_t* out) {
  const size_t n = BN_num_bytes(bn);
  for (size_t i = 0; i < n; i++) {
    const BN_ULONG word = bn->words[i / BN_BYTES];
    out[n - 1 - i] = static_cast<uint8_t>(word >> (8 * (i % BN_BYTES)));
  }
  return n;
}

BN_ULONG read_word_padded(const BIGNUM* bn, int i) {
  // Reads inside the allocation whatever i is: the last word from dmax on.
  const int last = bn->dmax - 1;
  const BN_ULONG* const where = &bn->words[i < last ? i : last];
  const BN_ULONG word = *where;
  // An all-ones mask when i < used, without a branch.
  const BN_ULONG in_range = static_cast<BN_ULONG>(0) -
                            (static_cast<BN_ULONG>(static_cast<unsigned>(i - bn->used)) >> 31 & 1);
  return word & in_range;
}

int BN_bn2bin_padded(uint8_t* out, size_t len, const BIGNUM* bn) {
  if (bn->used == 0) {
    for (size_t i = 0; i < len; i++) out[i] = 0;
    return 1;
  }
  // The size checks may return early: only the writing is kept free of
  // branches on the value's length.
  const size_t len_words = (len + BN_BYTES - 1) / BN_BYTES;
  if (static_cast<size_t>(bn->used) > len_words) return 0;
  if (len % BN_BYTES != 0) {
    const BN_ULONG l = read_word_padded(bn, static_cast<int>(len / BN_BYTES));
    if ((l >> (8 * (len % BN_BYTES))) != 0) return 0;
  }
  for (size_t i = 0; i < len; i++) {
    const BN_ULONG word = read_word_padded(bn, static_cast<int>(i / BN_BYTES));
    out[len - 1 - i] = static_cast<uint8_t>(word >> (8 * (i % BN_BYTES)));
  }
  return 1;
}

}  // extern "C"
