// base::Duration: a signed length of time with quarter-nanosecond
// resolution and a finite range of about +-2.9e11 years, plus two infinite
// values that absorb every overflow. Timeouts, sleeps, intervals and rates
// throughout the library are Durations.
//
//   base::Duration timeout = base::Milliseconds(250);
//   timeout *= 2;                                    // 500 ms
//   int64 us = base::ToInt64Microseconds(timeout);   // 500000
//   if (timeout > base::Seconds(1)) ...
//
// No operation fails or allocates: a result outside the finite range is the
// infinite duration of the right sign. Conversions to integer counts
// truncate toward zero and saturate at the int64 limits. A plain value type,
// safe to copy between threads; the text forms live in duration_text.h.
#ifndef BASE_TIME_DURATION_H_
#define BASE_TIME_DURATION_H_

#include <sys/time.h>
#include <time.h>

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>

#include "base/integral_types.h"

namespace base {

class Duration;

namespace internal {
constexpr Duration MakeDuration(int64 hi, uint32 lo);
constexpr int64 GetRepHi(Duration d);
constexpr uint32 GetRepLo(Duration d);
constexpr bool IsInfiniteDuration(Duration d);
// Quotient of num / den, truncated toward zero, with the remainder stored
// in *rem. With satq the quotient saturates at the int64 limits (and the
// remainder is taken from the saturated quotient); without it the
// remainder is always exact.
int64 IDivDuration(bool satq, Duration num, Duration den, Duration* rem);
}  // namespace internal

// A plain record for constant initialisation; Duration(DurationPod) applies
// the factory of the unit to the amount.
struct DurationPod {
  enum Unit {
    kNanoseconds = 0,
    kMicroseconds = 1,
    kMilliseconds = 2,
    kSeconds = 3,
    kMinutes = 4,
    kHours = 5,
    kInfinite = 6,  // -inf for a negative amount, +inf otherwise
  };
  int64 amount;
  int unit;
};

// A signed length of time: whole seconds (rep_hi, the floor of the value)
// plus 0..3999999999 quarter-nanosecond ticks (rep_lo). rep_lo 0xFFFFFFFF
// marks the infinities.
class Duration {
 public:
  constexpr Duration() : rep_hi_(0), rep_lo_(0) {}
  constexpr Duration(DurationPod pod);  // NOLINT: implicit for constants

  constexpr Duration& operator+=(Duration rhs);
  constexpr Duration& operator-=(Duration rhs);

  Duration& operator*=(int64 r);
  Duration& operator*=(double r);
  Duration& operator/=(int64 r);
  Duration& operator/=(double r);
  template <std::integral T>
  Duration& operator*=(T r) {
    return *this *= static_cast<int64>(r);
  }
  template <std::integral T>
  Duration& operator/=(T r) {
    return *this /= static_cast<int64>(r);
  }
  Duration& operator%=(Duration rhs);

 private:
  friend constexpr Duration internal::MakeDuration(int64 hi, uint32 lo);
  friend constexpr int64 internal::GetRepHi(Duration d);
  friend constexpr uint32 internal::GetRepLo(Duration d);

  constexpr Duration(int64 hi, uint32 lo) : rep_hi_(hi), rep_lo_(lo) {}

  int64 rep_hi_;
  uint32 rep_lo_;
};

namespace internal {

inline constexpr uint32 kTicksPerSecond = 4000000000u;
inline constexpr uint32 kTicksPerNanosecond = 4;
inline constexpr uint32 kInfiniteRepLo = 0xFFFFFFFFu;

constexpr Duration MakeDuration(int64 hi, uint32 lo) {
  return Duration(hi, lo);
}
constexpr int64 GetRepHi(Duration d) { return d.rep_hi_; }
constexpr uint32 GetRepLo(Duration d) { return d.rep_lo_; }
constexpr bool IsInfiniteDuration(Duration d) {
  return GetRepLo(d) == kInfiniteRepLo;
}

// n units of (ticks_per_unit / 4) ns each, for units that divide a second.
constexpr Duration FromSubsecondUnits(int64 n, int64 units_per_second,
                                      int64 ticks_per_unit) {
  int64 hi = n / units_per_second;
  int64 ticks = (n % units_per_second) * ticks_per_unit;
  if (ticks < 0) {
    hi -= 1;
    ticks += kTicksPerSecond;
  }
  return MakeDuration(hi, static_cast<uint32>(ticks));
}

// hi1 + hi2 when it fits; otherwise false with *inf set to the infinity of
// the overflow's sign.
constexpr bool SafeAddRepHi(int64 a, int64 b, int64* sum, Duration* inf);

}  // namespace internal

constexpr Duration ZeroDuration() { return Duration(); }
constexpr Duration InfiniteDuration() {
  return internal::MakeDuration(std::numeric_limits<int64>::max(),
                                internal::kInfiniteRepLo);
}

// Factories from integer counts. Minutes and Hours saturate to the
// infinities; the others cannot overflow.
constexpr Duration Nanoseconds(int64 n) {
  return internal::FromSubsecondUnits(n, 1000000000, 4);
}
constexpr Duration Microseconds(int64 n) {
  return internal::FromSubsecondUnits(n, 1000000, 4000);
}
constexpr Duration Milliseconds(int64 n) {
  return internal::FromSubsecondUnits(n, 1000, 4000000);
}
constexpr Duration Seconds(int64 n) { return internal::MakeDuration(n, 0); }
constexpr Duration Minutes(int64 n) {
  constexpr int64 kMax = std::numeric_limits<int64>::max() / 60;
  return n > kMax    ? InfiniteDuration()
         : n < -kMax ? internal::MakeDuration(
                           std::numeric_limits<int64>::min(),
                           internal::kInfiniteRepLo)
                     : internal::MakeDuration(n * 60, 0);
}
constexpr Duration Hours(int64 n) {
  constexpr int64 kMax = std::numeric_limits<int64>::max() / 3600;
  return n > kMax    ? InfiniteDuration()
         : n < -kMax ? internal::MakeDuration(
                           std::numeric_limits<int64>::min(),
                           internal::kInfiniteRepLo)
                     : internal::MakeDuration(n * 3600, 0);
}
template <std::integral T>
constexpr Duration Nanoseconds(T n) {
  return Nanoseconds(static_cast<int64>(n));
}
template <std::integral T>
constexpr Duration Microseconds(T n) {
  return Microseconds(static_cast<int64>(n));
}
template <std::integral T>
constexpr Duration Milliseconds(T n) {
  return Milliseconds(static_cast<int64>(n));
}
template <std::integral T>
constexpr Duration Seconds(T n) {
  return Seconds(static_cast<int64>(n));
}
template <std::integral T>
constexpr Duration Minutes(T n) {
  return Minutes(static_cast<int64>(n));
}
template <std::integral T>
constexpr Duration Hours(T n) {
  return Hours(static_cast<int64>(n));
}
// Seconds(1) * x and Milliseconds(1) * x with the double scaling rules.
Duration Seconds(double x);
Duration Milliseconds(double x);

// A nanosecond (microsecond) field outside [0, 1e9) ([0, 1e6)) is carried
// into the seconds.
Duration DurationFromTimespec(timespec ts);
Duration DurationFromTimeval(timeval tv);

// Order. -inf sorts below every other value although its rep_lo is the
// largest; +inf sorts above kMaxRep without a special case.
constexpr bool operator==(Duration a, Duration b) {
  return internal::GetRepHi(a) == internal::GetRepHi(b) &&
         internal::GetRepLo(a) == internal::GetRepLo(b);
}
constexpr bool operator!=(Duration a, Duration b) { return !(a == b); }
constexpr bool operator<(Duration a, Duration b) {
  using internal::GetRepHi;
  using internal::GetRepLo;
  if (GetRepHi(a) != GetRepHi(b)) return GetRepHi(a) < GetRepHi(b);
  if (GetRepHi(a) == std::numeric_limits<int64>::min()) {
    // Adding one wraps -inf's rep_lo to 0, below every finite rep_lo + 1.
    return static_cast<uint32>(GetRepLo(a) + 1) <
           static_cast<uint32>(GetRepLo(b) + 1);
  }
  return GetRepLo(a) < GetRepLo(b);
}
constexpr bool operator>(Duration a, Duration b) { return b < a; }
constexpr bool operator<=(Duration a, Duration b) { return !(b < a); }
constexpr bool operator>=(Duration a, Duration b) { return !(a < b); }

namespace internal {

constexpr bool SafeAddRepHi(int64 a, int64 b, int64* sum, Duration* inf) {
  if (a > 0 && b > 0 && a > std::numeric_limits<int64>::max() - b) {
    *inf = InfiniteDuration();
    return false;
  }
  if (a < 0 && b < 0 && a < std::numeric_limits<int64>::min() - b) {
    *inf = MakeDuration(std::numeric_limits<int64>::min(), kInfiniteRepLo);
    return false;
  }
  *sum = a + b;
  return true;
}

constexpr bool SafeSubRepHi(int64 a, int64 b, int64* diff, Duration* inf) {
  if (a >= 0 && b < 0 && a > b + std::numeric_limits<int64>::max()) {
    *inf = InfiniteDuration();
    return false;
  }
  if (a < 0 && b >= 0 && a < b + std::numeric_limits<int64>::min()) {
    *inf = MakeDuration(std::numeric_limits<int64>::min(), kInfiniteRepLo);
    return false;
  }
  *diff = a - b;
  return true;
}

}  // namespace internal

constexpr Duration& Duration::operator+=(Duration rhs) {
  if (rhs == Duration()) return *this;
  if (internal::IsInfiniteDuration(*this)) return *this;  // left wins
  if (internal::IsInfiniteDuration(rhs)) return *this = rhs;
  uint32 lo = rep_lo_;
  int64 carry = 0;
  if (lo >= internal::kTicksPerSecond - rhs.rep_lo_) {
    carry = 1;
    lo -= internal::kTicksPerSecond;
  }
  int64 hi = 0;
  if (!internal::SafeAddRepHi(rep_hi_, rhs.rep_hi_, &hi, this)) return *this;
  if (carry != 0 && !internal::SafeAddRepHi(hi, carry, &hi, this)) {
    return *this;
  }
  rep_hi_ = hi;
  rep_lo_ = lo + rhs.rep_lo_;
  return *this;
}

constexpr Duration& Duration::operator-=(Duration rhs) {
  if (rhs == Duration()) return *this;
  if (internal::IsInfiniteDuration(*this)) return *this;  // left wins
  if (internal::IsInfiniteDuration(rhs)) {
    return *this = rhs.rep_hi_ >= 0
                       ? Duration(std::numeric_limits<int64>::min(),
                                  internal::kInfiniteRepLo)
                       : InfiniteDuration();
  }
  int64 borrow = 0;
  int64 rhs_hi = rhs.rep_hi_;
  if (rep_hi_ == 0 && rhs_hi == std::numeric_limits<int64>::min()) {
    // 0 - INT64_MIN does not fit: take it as INT64_MAX plus a carry.
    borrow = 1;
    rhs_hi = std::numeric_limits<int64>::min() + 1;
  }
  uint32 lo = rep_lo_;
  if (lo < rhs.rep_lo_) {
    borrow -= 1;
    lo += internal::kTicksPerSecond;
  }
  int64 hi = 0;
  if (!internal::SafeSubRepHi(rep_hi_, rhs_hi, &hi, this)) return *this;
  if (borrow != 0 && !internal::SafeAddRepHi(hi, borrow, &hi, this)) {
    return *this;
  }
  rep_hi_ = hi;
  rep_lo_ = lo - rhs.rep_lo_;
  return *this;
}

constexpr Duration::Duration(DurationPod pod) : rep_hi_(0), rep_lo_(0) {
  switch (pod.unit) {
    case DurationPod::kNanoseconds:
      *this = Nanoseconds(pod.amount);
      break;
    case DurationPod::kMicroseconds:
      *this = Microseconds(pod.amount);
      break;
    case DurationPod::kMilliseconds:
      *this = Milliseconds(pod.amount);
      break;
    case DurationPod::kSeconds:
      *this = Seconds(pod.amount);
      break;
    case DurationPod::kMinutes:
      *this = Minutes(pod.amount);
      break;
    case DurationPod::kHours:
      *this = Hours(pod.amount);
      break;
    case DurationPod::kInfinite:
      *this = pod.amount < 0 ? Duration(std::numeric_limits<int64>::min(),
                                        internal::kInfiniteRepLo)
                             : InfiniteDuration();
      break;
    default:
      break;  // no meaning; stays zero
  }
}

constexpr Duration operator+(Duration a, Duration b) { return a += b; }
constexpr Duration operator-(Duration a, Duration b) { return a -= b; }
// Zero minus d: -kMinRep is +inf, the one finite value without a finite
// negation.
constexpr Duration operator-(Duration d) { return Duration() - d; }

template <std::integral T>
Duration operator*(Duration d, T r) {
  return d *= r;
}
template <std::integral T>
Duration operator*(T r, Duration d) {
  return d *= r;
}
inline Duration operator*(Duration d, double r) { return d *= r; }
inline Duration operator*(double r, Duration d) { return d *= r; }
template <std::integral T>
Duration operator/(Duration d, T r) {
  return d /= r;
}
inline Duration operator/(Duration d, double r) { return d /= r; }

// Quotient of two durations, truncated toward zero and saturating.
inline int64 operator/(Duration num, Duration den) {
  Duration rem;
  return internal::IDivDuration(true, num, den, &rem);
}
// Remainder with the sign of num; always exact.
inline Duration operator%(Duration num, Duration den) { return num %= den; }

inline int64 IDivDuration(Duration num, Duration den, Duration* rem) {
  return internal::IDivDuration(true, num, den, rem);
}
// num / den in double; 0 / 0 and x / 0 are infinite, finite / inf is 0.
double FDivDuration(Duration num, Duration den);

// |d|; the absolute value of the smallest finite duration is +inf.
constexpr Duration AbsDuration(Duration d) { return d < Duration() ? -d : d; }
// Rounding to a multiple of unit: toward zero, toward -inf, toward +inf.
Duration Trunc(Duration d, Duration unit);
Duration Floor(Duration d, Duration unit);
Duration Ceil(Duration d, Duration unit);

// Integer counts, truncated toward zero; the infinities and values beyond
// the range give INT64_MAX or INT64_MIN.
int64 ToInt64Nanoseconds(Duration d);
int64 ToInt64Microseconds(Duration d);
int64 ToInt64Milliseconds(Duration d);
int64 ToInt64Seconds(Duration d);
int64 ToInt64Minutes(Duration d);
int64 ToInt64Hours(Duration d);

// Doubles; the infinities give +-inf.
double ToDoubleNanoseconds(Duration d);
double ToDoubleMicroseconds(Duration d);
double ToDoubleMilliseconds(Duration d);
double ToDoubleSeconds(Duration d);
double ToDoubleMinutes(Duration d);
double ToDoubleHours(Duration d);

// The system structures, rounded toward zero. +inf gives the largest
// seconds value with 999999999 ns (999999 us), -inf the smallest with 0.
timespec ToTimespec(Duration d);
timeval ToTimeval(Duration d);

// Writes FormatDuration(d) (base/time/duration_text.h).
std::ostream& operator<<(std::ostream& os, Duration d);

}  // namespace base

#endif  // BASE_TIME_DURATION_H_
