// uint128: an unsigned 128-bit integer with the full set of arithmetic,
// bitwise and shift operators, all modulo 2^128. It backs the CRC tables,
// IPv6 addresses and prefixes, GF(2^128) arithmetic and the time library.
//
//   uint128 x(1, 0);              // 2^64: (high word, low word)
//   x *= 10;
//   uint64 low = Uint128Low64(x);
//
// A plain value type: no locking, no allocation. Division or remainder by
// zero ends the process with a FATAL line naming the dividend.
#ifndef BASE_INT128_H_
#define BASE_INT128_H_

#include <iosfwd>

#include "base/integral_types.h"

// The two words of a uint128 as a plain aggregate, for static constants that
// must be usable before constructors run. High word first, as in the
// two-argument constructor.
struct uint128_pod {
  uint64 hi;
  uint64 lo;
};

// 2^128 - 1.
inline constexpr uint128_pod kuint128max = {0xFFFFFFFFFFFFFFFFull,
                                            0xFFFFFFFFFFFFFFFFull};

class uint128 {
 public:
  constexpr uint128() : lo_(0), hi_(0) {}
  constexpr uint128(uint64 top, uint64 bottom) : lo_(bottom), hi_(top) {}
  // Sign-extended: a negative int gives a high word of all ones, so
  // uint128(-1) is 2^128 - 1.
  constexpr uint128(int bottom)
      : lo_(static_cast<uint64>(static_cast<int64>(bottom))),
        hi_(bottom < 0 ? ~uint64{0} : 0) {}
  constexpr uint128(uint32 bottom) : lo_(bottom), hi_(0) {}
  constexpr uint128(uint64 bottom) : lo_(bottom), hi_(0) {}
  constexpr uint128(const uint128_pod& v) : lo_(v.lo), hi_(v.hi) {}

  void Initialize(uint64 top, uint64 bottom) {
    hi_ = top;
    lo_ = bottom;
  }

  uint128& operator+=(const uint128& b);
  uint128& operator-=(const uint128& b);
  uint128& operator*=(const uint128& b);
  uint128& operator/=(const uint128& b);
  uint128& operator%=(const uint128& b);
  uint128& operator&=(const uint128& b) {
    hi_ &= b.hi_;
    lo_ &= b.lo_;
    return *this;
  }
  uint128& operator|=(const uint128& b) {
    hi_ |= b.hi_;
    lo_ |= b.lo_;
    return *this;
  }
  uint128& operator^=(const uint128& b) {
    hi_ ^= b.hi_;
    lo_ ^= b.lo_;
    return *this;
  }
  // Shifts by amount bits, 0 <= amount; 128 or more gives 0.
  uint128& operator<<=(int amount);
  uint128& operator>>=(int amount);
  uint128& operator++() { return *this += uint128(1); }

  // Long division: the quotient and the remainder of dividend / divisor.
  // A zero divisor is fatal.
  static void DivModImpl(uint128 dividend, uint128 divisor,
                         uint128* quotient_ret, uint128* remainder_ret);

  friend constexpr uint64 Uint128Low64(const uint128& v) { return v.lo_; }
  friend constexpr uint64 Uint128High64(const uint128& v) { return v.hi_; }

 private:
  // Low word first: the in-memory order of the value's two halves.
  uint64 lo_;
  uint64 hi_;
};

// Index (0 to 63) of the highest set bit of n; n must not be 0.
int Fls64(uint64 n);
// Index (0 to 127) of the highest set bit of n; n must not be 0.
int Fls128(uint128 n);

// Writes the value in the stream's base (decimal, octal or hexadecimal),
// honouring its showbase, uppercase, width, fill and adjustment.
std::ostream& operator<<(std::ostream& o, const uint128& b);

inline bool operator==(const uint128& a, const uint128& b) {
  return Uint128Low64(a) == Uint128Low64(b) &&
         Uint128High64(a) == Uint128High64(b);
}
inline bool operator!=(const uint128& a, const uint128& b) { return !(a == b); }
inline bool operator<(const uint128& a, const uint128& b) {
  return Uint128High64(a) == Uint128High64(b)
             ? Uint128Low64(a) < Uint128Low64(b)
             : Uint128High64(a) < Uint128High64(b);
}
inline bool operator>(const uint128& a, const uint128& b) { return b < a; }
inline bool operator>=(const uint128& a, const uint128& b) {
  return Uint128High64(a) == Uint128High64(b)
             ? Uint128Low64(a) >= Uint128Low64(b)
             : Uint128High64(a) >= Uint128High64(b);
}
inline bool operator<=(const uint128& a, const uint128& b) { return b >= a; }

inline uint128 operator~(const uint128& v) {
  return uint128(~Uint128High64(v), ~Uint128Low64(v));
}
inline uint128 operator&(const uint128& a, const uint128& b) {
  return uint128(Uint128High64(a) & Uint128High64(b),
                 Uint128Low64(a) & Uint128Low64(b));
}
inline uint128 operator|(const uint128& a, const uint128& b) {
  return uint128(Uint128High64(a) | Uint128High64(b),
                 Uint128Low64(a) | Uint128Low64(b));
}
inline uint128 operator^(const uint128& a, const uint128& b) {
  return uint128(Uint128High64(a) ^ Uint128High64(b),
                 Uint128Low64(a) ^ Uint128Low64(b));
}

inline uint128 operator<<(const uint128& v, int amount) {
  uint128 r = v;
  r <<= amount;
  return r;
}
inline uint128 operator>>(const uint128& v, int amount) {
  uint128 r = v;
  r >>= amount;
  return r;
}

inline uint128 operator+(const uint128& a, const uint128& b) {
  return uint128(a) += b;
}
inline uint128 operator-(const uint128& a, const uint128& b) {
  return uint128(a) -= b;
}
inline uint128 operator*(const uint128& a, const uint128& b) {
  return uint128(a) *= b;
}
inline uint128 operator/(const uint128& a, const uint128& b) {
  return uint128(a) /= b;
}
inline uint128 operator%(const uint128& a, const uint128& b) {
  return uint128(a) %= b;
}
// 2^128 - v: the two's-complement negation.
inline uint128 operator-(const uint128& v) { return uint128() - v; }

inline uint128& uint128::operator<<=(int amount) {
  if (amount >= 64) {
    hi_ = amount < 128 ? lo_ << (amount - 64) : 0;
    lo_ = 0;
  } else if (amount > 0) {
    hi_ = (hi_ << amount) | (lo_ >> (64 - amount));
    lo_ <<= amount;
  }
  return *this;
}

inline uint128& uint128::operator>>=(int amount) {
  if (amount >= 64) {
    lo_ = amount < 128 ? hi_ >> (amount - 64) : 0;
    hi_ = 0;
  } else if (amount > 0) {
    lo_ = (lo_ >> amount) | (hi_ << (64 - amount));
    hi_ >>= amount;
  }
  return *this;
}

inline uint128& uint128::operator+=(const uint128& b) {
  hi_ += b.hi_;
  uint64 old_lo = lo_;
  lo_ += b.lo_;
  if (lo_ < old_lo) ++hi_;
  return *this;
}

inline uint128& uint128::operator-=(const uint128& b) {
  hi_ -= b.hi_;
  if (lo_ < b.lo_) --hi_;
  lo_ -= b.lo_;
  return *this;
}

// Schoolbook product on 32-bit limbs; the partial products that land at or
// above 2^128 are never formed.
inline uint128& uint128::operator*=(const uint128& b) {
  const uint64 a3 = hi_ >> 32, a2 = hi_ & 0xFFFFFFFF;
  const uint64 a1 = lo_ >> 32, a0 = lo_ & 0xFFFFFFFF;
  const uint64 b3 = b.hi_ >> 32, b2 = b.hi_ & 0xFFFFFFFF;
  const uint64 b1 = b.lo_ >> 32, b0 = b.lo_ & 0xFFFFFFFF;
  uint128 result(((a3 * b0 + a2 * b1 + a1 * b2 + a0 * b3) << 32) +
                     (a2 * b0 + a1 * b1 + a0 * b2),
                 0);
  result += uint128(a1 * b0) << 32;
  result += uint128(a0 * b1) << 32;
  result += uint128(a0 * b0);
  return *this = result;
}

inline uint128& uint128::operator/=(const uint128& b) {
  uint128 quotient, remainder;
  DivModImpl(*this, b, &quotient, &remainder);
  return *this = quotient;
}

inline uint128& uint128::operator%=(const uint128& b) {
  uint128 quotient, remainder;
  DivModImpl(*this, b, &quotient, &remainder);
  return *this = remainder;
}

#endif  // BASE_INT128_H_
