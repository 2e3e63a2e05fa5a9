// MaskOfLength<T>(k): the value of type T with its low k bits set, for the
// unsigned 32-bit, 64-bit and 128-bit types. Computed as (2 << (k - 1)) - 1
// in T, so that k equal to T's width gives all ones; 1 <= k <= width.
#ifndef UTIL_HASH_MASK_OF_LENGTH_H_
#define UTIL_HASH_MASK_OF_LENGTH_H_

template <typename T>
constexpr T MaskOfLength(int k) {
  return (T(2) << (k - 1)) - T(1);
}

#endif  // UTIL_HASH_MASK_OF_LENGTH_H_
