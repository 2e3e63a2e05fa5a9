// uint128: an unsigned 128-bit integer of two 64-bit words, with arithmetic
// modulo 2^128. Used where a 64-bit intermediate would overflow (duration
// scaling and division, civil-second counts of far-away years).
//
//   uint128 ticks = uint128(seconds) * 4000000000u + lo;
//   uint64 hi = Uint128High64(ticks);
//
// A plain value type; no locking, no allocation.
#ifndef BASE_INT128_H_
#define BASE_INT128_H_

#include "base/integral_types.h"

// Two words for static constants, high word first (the order of the
// two-word constructor).
struct uint128_pod {
  uint64 hi;
  uint64 lo;
};

// 2^128 - 1.
inline constexpr uint128_pod kuint128max = {~uint64{0}, ~uint64{0}};

class uint128 {
 public:
  constexpr uint128() : lo_(0), hi_(0) {}
  constexpr uint128(uint64 top, uint64 bottom) : lo_(bottom), hi_(top) {}
  // A negative int is sign-extended.
  constexpr uint128(int bottom)  // NOLINT: implicit by design
      : lo_(static_cast<uint64>(static_cast<int64>(bottom))),
        hi_(bottom < 0 ? ~uint64{0} : 0) {}
  constexpr uint128(uint32 bottom) : lo_(bottom), hi_(0) {}  // NOLINT
  constexpr uint128(uint64 bottom) : lo_(bottom), hi_(0) {}  // NOLINT
  constexpr uint128(const uint128_pod& v) : lo_(v.lo), hi_(v.hi) {}  // NOLINT

  void Initialize(uint64 top, uint64 bottom) {
    hi_ = top;
    lo_ = bottom;
  }

  uint128& operator+=(const uint128& b) {
    const uint64 old_lo = lo_;
    lo_ += b.lo_;
    hi_ += b.hi_ + (lo_ < old_lo ? 1 : 0);
    return *this;
  }
  uint128& operator-=(const uint128& b) {
    hi_ -= b.hi_ + (lo_ < b.lo_ ? 1 : 0);
    lo_ -= b.lo_;
    return *this;
  }
  uint128& operator*=(const uint128& b) {
    const unsigned __int128 p = Native() * b.Native();
    lo_ = static_cast<uint64>(p);
    hi_ = static_cast<uint64>(p >> 64);
    return *this;
  }
  // Division and remainder by zero end the process with the dividend's
  // words in the message.
  uint128& operator/=(const uint128& b);
  uint128& operator%=(const uint128& b);
  uint128& operator<<=(int k) {
    if (k >= 128) {
      lo_ = hi_ = 0;
    } else if (k >= 64) {
      hi_ = lo_ << (k - 64);
      lo_ = 0;
    } else if (k > 0) {
      hi_ = (hi_ << k) | (lo_ >> (64 - k));
      lo_ <<= k;
    }
    return *this;
  }
  uint128& operator>>=(int k) {
    if (k >= 128) {
      lo_ = hi_ = 0;
    } else if (k >= 64) {
      lo_ = hi_ >> (k - 64);
      hi_ = 0;
    } else if (k > 0) {
      lo_ = (lo_ >> k) | (hi_ << (64 - k));
      hi_ >>= k;
    }
    return *this;
  }
  uint128& operator&=(const uint128& b) {
    lo_ &= b.lo_;
    hi_ &= b.hi_;
    return *this;
  }
  uint128& operator|=(const uint128& b) {
    lo_ |= b.lo_;
    hi_ |= b.hi_;
    return *this;
  }
  uint128& operator^=(const uint128& b) {
    lo_ ^= b.lo_;
    hi_ ^= b.hi_;
    return *this;
  }
  uint128& operator++() { return *this += uint128(uint64{1}); }

  friend constexpr uint64 Uint128Low64(const uint128& v) { return v.lo_; }
  friend constexpr uint64 Uint128High64(const uint128& v) { return v.hi_; }

  // Quotient and remainder of dividend / divisor; a zero divisor is fatal.
  static void DivModImpl(uint128 dividend, uint128 divisor,
                         uint128* quotient_ret, uint128* remainder_ret);

 private:
  constexpr unsigned __int128 Native() const {
    return (static_cast<unsigned __int128>(hi_) << 64) | lo_;
  }

  uint64 lo_;
  uint64 hi_;
};

constexpr bool operator==(const uint128& a, const uint128& b) {
  return Uint128Low64(a) == Uint128Low64(b) &&
         Uint128High64(a) == Uint128High64(b);
}
constexpr bool operator!=(const uint128& a, const uint128& b) {
  return !(a == b);
}
constexpr bool operator<(const uint128& a, const uint128& b) {
  return Uint128High64(a) != Uint128High64(b)
             ? Uint128High64(a) < Uint128High64(b)
             : Uint128Low64(a) < Uint128Low64(b);
}
constexpr bool operator>(const uint128& a, const uint128& b) { return b < a; }
constexpr bool operator<=(const uint128& a, const uint128& b) {
  return !(b < a);
}
constexpr bool operator>=(const uint128& a, const uint128& b) {
  return !(a < b);
}

constexpr uint128 operator~(const uint128& v) {
  return uint128(~Uint128High64(v), ~Uint128Low64(v));
}
constexpr uint128 operator&(const uint128& a, const uint128& b) {
  return uint128(Uint128High64(a) & Uint128High64(b),
                 Uint128Low64(a) & Uint128Low64(b));
}
constexpr uint128 operator|(const uint128& a, const uint128& b) {
  return uint128(Uint128High64(a) | Uint128High64(b),
                 Uint128Low64(a) | Uint128Low64(b));
}
constexpr uint128 operator^(const uint128& a, const uint128& b) {
  return uint128(Uint128High64(a) ^ Uint128High64(b),
                 Uint128Low64(a) ^ Uint128Low64(b));
}
inline uint128 operator+(uint128 a, const uint128& b) { return a += b; }
inline uint128 operator-(uint128 a, const uint128& b) { return a -= b; }
inline uint128 operator*(uint128 a, const uint128& b) { return a *= b; }
inline uint128 operator/(uint128 a, const uint128& b) { return a /= b; }
inline uint128 operator%(uint128 a, const uint128& b) { return a %= b; }
inline uint128 operator<<(uint128 v, int k) { return v <<= k; }
inline uint128 operator>>(uint128 v, int k) { return v >>= k; }
inline uint128 operator-(const uint128& v) { return uint128() - v; }

#endif  // BASE_INT128_H_
