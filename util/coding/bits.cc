#include "util/coding/bits.h"

#include <assert.h>

// clang-format off
const uint8 Bits::num_bits[256] = {
  0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
  1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
  1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
  2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
  1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
  2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
  2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
  3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6, 6, 7,
  1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
  2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
  2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
  3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6, 6, 7,
  2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
  3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6, 6, 7,
  3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6, 6, 7,
  4, 5, 5, 6, 5, 6, 6, 7, 5, 6, 6, 7, 6, 7, 7, 8,
};
// clang-format on

int Bits::Count(const void* m, int num_bytes) {
  const uint8* s = static_cast<const uint8*>(m);
  int nbits = 0;
  for (int i = 0; i < num_bytes; ++i) nbits += num_bits[s[i]];
  return nbits;
}

int Bits::Difference(const void* m1, const void* m2, int num_bytes) {
  const uint8* s1 = static_cast<const uint8*>(m1);
  const uint8* s2 = static_cast<const uint8*>(m2);
  int nbits = 0;
  for (int i = 0; i < num_bytes; ++i) nbits += num_bits[s1[i] ^ s2[i]];
  return nbits;
}

int Bits::CappedDifference(const void* m1, const void* m2, int num_bytes,
                           int cap) {
  const uint8* s1 = static_cast<const uint8*>(m1);
  const uint8* s2 = static_cast<const uint8*>(m2);
  int nbits = 0;
  for (int i = 0; i < num_bytes && nbits <= cap; ++i) {
    nbits += num_bits[s1[i] ^ s2[i]];
  }
  return nbits;
}

int Bits::Log2Floor_Portable(uint32 n) {
  if (n == 0) return -1;
  int log = 0;
  uint32 value = n;
  for (int i = 4; i >= 0; --i) {
    int shift = 1 << i;
    uint32 x = value >> shift;
    if (x != 0) {
      value = x;
      log += shift;
    }
  }
  assert(value == 1);
  return log;
}

int Bits::FindLSBSetNonZero_Portable(uint32 n) {
  int rc = 31;
  for (int i = 4, shift = 1 << 4; i >= 0; --i) {
    const uint32 x = n << shift;
    if (x != 0) {
      n = x;
      rc -= shift;
    }
    shift >>= 1;
  }
  return rc;
}

int Bits::CountLeadingZeros32_Portable(uint32 n) {
  if (n == 0) return 32;
  int count = 1;
  if ((n >> 16) == 0) {
    count += 16;
    n <<= 16;
  }
  if ((n >> 24) == 0) {
    count += 8;
    n <<= 8;
  }
  if ((n >> 28) == 0) {
    count += 4;
    n <<= 4;
  }
  if ((n >> 30) == 0) {
    count += 2;
    n <<= 2;
  }
  return count - static_cast<int>(n >> 31);
}
