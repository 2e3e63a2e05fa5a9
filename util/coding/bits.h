// Bit operations on machine words and byte arrays: bit counts, base-2
// logarithms, leading and trailing zeros, bit reversal and a test for a
// small byte inside a word; and the rotation RotateRight.
//
//   int width = Bits::Log2Floor(n) + 1;
//
// All pure functions. The NonZero functions require a non-zero argument:
// for 0 their result is unspecified. The _Portable forms give the same
// results as the instruction forms without special instructions.
#ifndef UTIL_CODING_BITS_H_
#define UTIL_CODING_BITS_H_

#include "base/int128.h"
#include "base/integral_types.h"
#include "util/hash/mask_of_length.h"

class Bits {
 public:
  Bits() = delete;

  // num_bits[i] is the number of set bits of i.
  static const uint8 num_bits[256];

  // Number of set bits of a 32-bit value.
  static int CountOnes(uint32 n) {
    n -= ((n >> 1) & 0x55555555);
    n = ((n >> 2) & 0x33333333) + (n & 0x33333333);
    return static_cast<int>((((n + (n >> 4)) & 0x0F0F0F0F) * 0x01010101) >> 24);
  }

  // Number of set bits in the num_bytes bytes at m.
  static int Count(const void* m, int num_bytes);
  // Number of differing bits between the num_bytes bytes at m1 and at m2.
  static int Difference(const void* m1, const void* m2, int num_bytes);
  // Difference, but the scan stops after the byte at which the running sum
  // first exceeds cap; the result is that sum, which may exceed cap.
  static int CappedDifference(const void* m1, const void* m2, int num_bytes,
                              int cap);

  // Index of the highest set bit; -1 for 0.
  static int Log2Floor(uint32 n) { return n == 0 ? -1 : Log2FloorNonZero(n); }
  static int Log2Floor64(uint64 n) {
    return n == 0 ? -1 : Log2FloorNonZero64(n);
  }
  static int Log2Floor128(uint128 n) {
    if (Uint128High64(n) != 0) {
      return Log2FloorNonZero64(Uint128High64(n)) + 64;
    }
    return Log2Floor64(Uint128Low64(n));
  }
  static int Log2FloorNonZero(uint32 n) { return 31 ^ __builtin_clz(n); }
  static int Log2FloorNonZero64(uint64 n) { return 63 ^ __builtin_clzll(n); }
  static int FindMSBSetNonZero(uint32 n) { return Log2FloorNonZero(n); }
  static int FindMSBSetNonZero64(uint64 n) { return Log2FloorNonZero64(n); }
  static int Log2Floor_Portable(uint32 n);

  // Log2Floor, plus 1 unless n is a power of two or 0: so 0 gives -1 and 1
  // gives 0.
  static int Log2Ceiling(uint32 n) {
    return Log2Floor(n) + ((n & (n - 1)) == 0 ? 0 : 1);
  }
  static int Log2Ceiling64(uint64 n) {
    return Log2Floor64(n) + ((n & (n - 1)) == 0 ? 0 : 1);
  }
  static int Log2Ceiling128(uint128 n) {
    return Log2Floor128(n) + ((n & (n - 1)) == 0 ? 0 : 1);
  }

  // Index of the lowest set bit.
  static int FindLSBSetNonZero(uint32 n) { return __builtin_ctz(n); }
  static int FindLSBSetNonZero64(uint64 n) { return __builtin_ctzll(n); }
  static int FindLSBSetNonZero128(uint128 n) {
    if (Uint128Low64(n) != 0) return FindLSBSetNonZero64(Uint128Low64(n));
    return FindLSBSetNonZero64(Uint128High64(n)) + 64;
  }
  // An argument of 0 gives 31.
  static int FindLSBSetNonZero_Portable(uint32 n);

  // Number of leading zero bits: 32 and 64 for 0.
  static int CountLeadingZeros32(uint32 n) {
    return n == 0 ? 32 : __builtin_clz(n);
  }
  static int CountLeadingZeros64(uint64 n) {
    return n == 0 ? 64 : __builtin_clzll(n);
  }
  static int CountLeadingZeros32_Portable(uint32 n);
  static int CountLeadingZeros64_Portable(uint64 n) {
    uint32 high = static_cast<uint32>(n >> 32);
    return high != 0 ? CountLeadingZeros32_Portable(high)
                     : 32 + CountLeadingZeros32_Portable(static_cast<uint32>(n));
  }

  // n with its 32 bits in reverse order.
  static uint32 ReverseBits32(uint32 n) {
    n = ((n >> 1) & 0x55555555) | ((n & 0x55555555) << 1);
    n = ((n >> 2) & 0x33333333) | ((n & 0x33333333) << 2);
    n = ((n >> 4) & 0x0F0F0F0F) | ((n & 0x0F0F0F0F) << 4);
    return __builtin_bswap32(n);
  }

  // True if and only if some byte of the word x is less than the byte m.
  // Tests all bytes at once, without branching on the data.
  template <typename T>
  static bool BytesContainByteLessThan(T x, uint8 m);
};

template <>
inline bool Bits::BytesContainByteLessThan<unsigned long>(unsigned long x,
                                                          uint8 m) {
  constexpr unsigned long kLow = 0x0101010101010101ul;
  constexpr unsigned long kHigh = 0x8080808080808080ul;
  if (m <= 128) return ((x - kLow * m) & ~x & kHigh) != 0;
  return (((x - kLow * m) | (x ^ kHigh)) & kHigh) != 0;
}

// (value << (width - amount)) | ((value >> amount) & MaskOfLength(width -
// amount)), for T an unsigned 32-bit, 64-bit or 128-bit type and
// 0 < amount < width <= T's width. Bits at and above width are not cleared:
// callers mask the result to width bits. With width equal to T's width it
// is an ordinary rotation right.
template <typename T>
inline T RotateRight(T value, int width, int amount) {
  return (value << (width - amount)) |
         ((value >> amount) & MaskOfLength<T>(width - amount));
}

// The index of the lowest zero bit of w (the number of its trailing one
// bits), or 64 when every bit is set.
inline int find_rightmost_zero_index(uint64 w) {
  return ~w == 0 ? 64 : __builtin_ctzll(~w);
}

#endif  // UTIL_CODING_BITS_H_
