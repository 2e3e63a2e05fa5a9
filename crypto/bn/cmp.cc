// Comparison of numbers and of word arrays.
#include "crypto/bn/bn.h"

#include "crypto/bn/internal.h"

extern "C" {

int BN_ucmp(const BIGNUM* a, const BIGNUM* b) {
  if (a->used != b->used) return a->used - b->used;
  for (int i = a->used - 1; i >= 0; i--) {
    const BN_ULONG t1 = a->words[i];
    const BN_ULONG t2 = b->words[i];
    if (t1 != t2) return t1 > t2 ? 1 : -1;
  }
  return 0;
}

int BN_cmp(const BIGNUM* a, const BIGNUM* b) {
  if (a == nullptr || b == nullptr) {
    if (a != nullptr) return -1;
    if (b != nullptr) return 1;
    return 0;
  }
  if (a->negative != b->negative) return a->negative ? -1 : 1;
  // Larger magnitudes are smaller among negative numbers.
  const int gt = a->negative ? -1 : 1;
  const int lt = -gt;
  if (a->used > b->used) return gt;
  if (a->used < b->used) return lt;
  for (int i = a->used - 1; i >= 0; i--) {
    const BN_ULONG t1 = a->words[i];
    const BN_ULONG t2 = b->words[i];
    if (t1 > t2) return gt;
    if (t1 < t2) return lt;
  }
  return 0;
}

int bn_cmp_words(const BN_ULONG* a, const BN_ULONG* b, int n) {
  if (n <= 0) return 0;
  BN_ULONG aa = a[n - 1];
  BN_ULONG bb = b[n - 1];
  if (aa != bb) return aa > bb ? 1 : -1;
  for (int i = n - 2; i >= 0; i--) {
    aa = a[i];
    bb = b[i];
    if (aa != bb) return aa > bb ? 1 : -1;
  }
  return 0;
}

int bn_cmp_part_words(const BN_ULONG* a, const BN_ULONG* b, int cl, int dl) {
  const int n = cl - 1;
  if (dl < 0) {
    for (int i = dl; i < 0; i++) {
      if (b[n - i] != 0) return -1;  // b is longer and not zero there
    }
  }
  if (dl > 0) {
    for (int i = dl; i > 0; i--) {
      if (a[n + i] != 0) return 1;
    }
  }
  return bn_cmp_words(a, b, cl);
}

}  // extern "C"
