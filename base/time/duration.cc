#include "base/time/duration.h"

#include <cmath>
#include <limits>

#include "base/int128.h"
#include "base/raw_logging.h"

namespace base {

namespace {

using internal::GetRepHi;
using internal::GetRepLo;
using internal::IsInfiniteDuration;
using internal::kTicksPerSecond;
using internal::MakeDuration;

constexpr int64 kint64Max = std::numeric_limits<int64>::max();
constexpr int64 kint64Min = std::numeric_limits<int64>::min();

constexpr Duration NegInfinity() {
  return MakeDuration(kint64Min, internal::kInfiniteRepLo);
}

// The infinity whose sign is negative exactly when negative is true.
constexpr Duration SignedInfinity(bool negative) {
  return negative ? NegInfinity() : InfiniteDuration();
}

// |r| as an unsigned 128-bit value; |INT64_MIN| = 2^63 is exact.
uint128 MakeU128(int64 r) {
  const uint64 magnitude =
      r < 0 ? uint64{0} - static_cast<uint64>(r) : static_cast<uint64>(r);
  return uint128(magnitude);
}

// |d| in ticks.
uint128 MakeU128Ticks(Duration d) {
  const int64 hi = GetRepHi(d);
  const uint32 lo = GetRepLo(d);
  if (hi < 0) {
    return uint128(static_cast<uint64>(~hi)) * uint128(kTicksPerSecond) +
           uint128(kTicksPerSecond - lo);
  }
  return uint128(static_cast<uint64>(hi)) * uint128(kTicksPerSecond) +
         uint128(lo);
}

// The duration of u ticks, negated when negative; beyond the finite range
// the infinity of that sign.
Duration MakeRepFromU128(uint128 u, bool negative) {
  uint64 hi;
  uint64 lo;
  if (Uint128High64(u) != 0) {
    // The ticks of kMaxRep and of kMinRep (2^63 seconds).
    const uint128 kMaxRepTicks =
        uint128(static_cast<uint64>(kint64Max)) * uint128(kTicksPerSecond) +
        uint128(kTicksPerSecond - 1);
    const uint128 kMinRepTicks =
        uint128(uint64{1} << 63) * uint128(kTicksPerSecond);
    if (!negative) {
      if (u > kMaxRepTicks) return InfiniteDuration();
    } else {
      if (u > kMinRepTicks) return NegInfinity();
      if (u == kMinRepTicks) return MakeDuration(kint64Min, 0);
    }
    uint128 q;
    uint128 r;
    uint128::DivModImpl(u, uint128(kTicksPerSecond), &q, &r);
    hi = Uint128Low64(q);
    lo = Uint128Low64(r);
  } else {
    hi = Uint128Low64(u) / kTicksPerSecond;
    lo = Uint128Low64(u) % kTicksPerSecond;
  }
  if (negative) {
    hi = uint64{0} - hi;
    if (lo != 0) {
      hi -= 1;
      lo = kTicksPerSecond - lo;
    }
  }
  return MakeDuration(static_cast<int64>(hi), static_cast<uint32>(lo));
}

// a * b, saturating at 2^128 - 1. b always comes from an int64.
uint128 SafeMultiply(uint128 a, uint128 b) {
  RAW_DCHECK(Uint128High64(b) == 0, "multiplier wider than 64 bits");
  if (Uint128High64(a) == 0) {
    if (Uint128Low64(a) < (uint64{1} << 32) &&
        Uint128Low64(b) < (uint64{1} << 32)) {
      return uint128(Uint128Low64(a) * Uint128Low64(b));
    }
    return a * b;
  }
  if (b == uint128()) return b;
  if (a > uint128(kuint128max) / b) return uint128(kuint128max);
  return a * b;
}

// Exact integer scaling of d by r (multiplication) or truncating division
// of d by r.
template <bool kMultiply>
Duration ScaleFixed(Duration d, int64 r) {
  const bool negative = (GetRepHi(d) < 0) != (r < 0);
  if (IsInfiniteDuration(d) || (!kMultiply && r == 0)) {
    return SignedInfinity(negative);
  }
  const uint128 m = MakeU128Ticks(d);
  const uint128 k = MakeU128(r);
  const uint128 u = kMultiply ? SafeMultiply(m, k) : m / k;
  return MakeRepFromU128(u, negative);
}

// Halves away from zero.
double Round(double x) { return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5); }

// Scaling by a double: the seconds and the ticks are scaled separately and
// their fractions recombined, so a finite result keeps tick precision where
// a double can carry it.
template <bool kMultiply>
Duration ScaleDouble(Duration d, double r) {
  const bool negative = std::signbit(r) != (GetRepHi(d) < 0);
  // A NaN factor saturates like an infinite one: no finite result is
  // meaningful and converting NaN to an integer is undefined.
  if (IsInfiniteDuration(d) || std::isnan(r) ||
      (kMultiply ? std::isinf(r) : r == 0.0)) {
    return SignedInfinity(negative);
  }
  const double hi_d = kMultiply ? static_cast<double>(GetRepHi(d)) * r
                                : static_cast<double>(GetRepHi(d)) / r;
  double lo_d = kMultiply ? static_cast<double>(GetRepLo(d)) * r
                          : static_cast<double>(GetRepLo(d)) / r;
  double hi_i = 0;
  const double hi_f = std::modf(hi_d, &hi_i);
  lo_d = lo_d / kTicksPerSecond + hi_f;
  double lo_i = 0;
  const double lo_f = std::modf(lo_d, &lo_i);
  int64 lo64 = static_cast<int64>(Round(lo_f * kTicksPerSecond));

  const double s = hi_i + lo_i;
  // An overflowing factor can make the two parts opposite infinities.
  if (std::isnan(s)) return SignedInfinity(negative);
  constexpr double kTwo63 = 9223372036854775808.0;
  if (s >= kTwo63) return InfiniteDuration();
  if (s <= -kTwo63) return NegInfinity();
  int64 hi = static_cast<int64>(s);

  Duration inf;
  if (!internal::SafeAddRepHi(hi, lo64 / kTicksPerSecond, &hi, &inf)) {
    return inf;
  }
  lo64 %= kTicksPerSecond;
  if (lo64 < 0) {
    hi -= 1;
    lo64 += kTicksPerSecond;
  }
  return MakeDuration(hi, static_cast<uint32>(lo64));
}

// Exact quotients for the common units and whole seconds, without 128-bit
// arithmetic. False when the slow path must decide.
bool IDivFastPath(Duration num, Duration den, int64* q, Duration* rem) {
  if (IsInfiniteDuration(num) || IsInfiniteDuration(den)) return false;
  const int64 num_hi = GetRepHi(num);
  const uint32 num_lo = GetRepLo(num);
  const int64 den_hi = GetRepHi(den);
  const uint32 den_lo = GetRepLo(den);

  if (den_hi == 0) {
    int64 per_second = 0;
    switch (den_lo) {
      case 4:  // 1 ns
        per_second = 1000000000;
        break;
      case 400:  // 100 ns
        per_second = 10000000;
        break;
      case 4000:  // 1 us
        per_second = 1000000;
        break;
      case 4000000:  // 1 ms
        per_second = 1000;
        break;
      default:
        return false;
    }
    if (num_hi < 0 || num_hi >= (kint64Max - kTicksPerSecond) / per_second) {
      return false;
    }
    *q = num_hi * per_second + num_lo / den_lo;
    *rem = MakeDuration(0, num_lo % den_lo);
    return true;
  }

  if (den_hi > 0 && den_lo == 0) {
    if (num_hi >= 0) {
      if (den_hi == 1) {
        *q = num_hi;
        *rem = MakeDuration(0, num_lo);
        return true;
      }
      *q = num_hi / den_hi;
      *rem = MakeDuration(num_hi % den_hi, num_lo);
      return true;
    }
    const int64 h = num_lo != 0 ? num_hi + 1 : num_hi;
    *q = h / den_hi;
    *rem = MakeDuration(h % den_hi - (num_lo != 0 ? 1 : 0), num_lo);
    return true;
  }
  return false;
}

}  // namespace

namespace internal {

int64 IDivDuration(bool satq, Duration num, Duration den, Duration* rem) {
  int64 q = 0;
  if (IDivFastPath(num, den, &q, rem)) return q;

  const bool num_neg = num < Duration();
  const bool den_neg = den < Duration();
  const bool quotient_neg = num_neg != den_neg;

  if (IsInfiniteDuration(num) || den == Duration()) {
    *rem = SignedInfinity(num_neg);
    return quotient_neg ? kint64Min : kint64Max;
  }
  if (IsInfiniteDuration(den)) {
    *rem = num;
    return 0;
  }

  const uint128 a = MakeU128Ticks(num);
  const uint128 b = MakeU128Ticks(den);
  uint128 quotient = a / b;
  if (satq && quotient > uint128(static_cast<uint64>(kint64Max))) {
    quotient = quotient_neg ? uint128(uint64{1} << 63)
                            : uint128(static_cast<uint64>(kint64Max));
  }
  *rem = MakeRepFromU128(a - quotient * b, num_neg);
  const uint64 low = Uint128Low64(quotient);
  if (!quotient_neg || low == 0) return static_cast<int64>(low);
  return static_cast<int64>(uint64{0} - low);
}

}  // namespace internal

Duration& Duration::operator*=(int64 r) { return *this = ScaleFixed<true>(*this, r); }
Duration& Duration::operator/=(int64 r) { return *this = ScaleFixed<false>(*this, r); }
Duration& Duration::operator*=(double r) { return *this = ScaleDouble<true>(*this, r); }
Duration& Duration::operator/=(double r) { return *this = ScaleDouble<false>(*this, r); }

Duration& Duration::operator%=(Duration rhs) {
  internal::IDivDuration(false, *this, rhs, this);
  return *this;
}

Duration Seconds(double x) { return Seconds(1) * x; }
Duration Milliseconds(double x) { return Milliseconds(1) * x; }

Duration DurationFromTimespec(timespec ts) {
  if (ts.tv_nsec >= 0 && ts.tv_nsec < 1000000000) {
    return MakeDuration(ts.tv_sec, static_cast<uint32>(ts.tv_nsec) * 4);
  }
  return Seconds(ts.tv_sec) + Nanoseconds(ts.tv_nsec);
}

Duration DurationFromTimeval(timeval tv) {
  if (tv.tv_usec >= 0 && tv.tv_usec < 1000000) {
    return MakeDuration(tv.tv_sec, static_cast<uint32>(tv.tv_usec) * 4000);
  }
  return Seconds(tv.tv_sec) + Microseconds(tv.tv_usec);
}

double FDivDuration(Duration num, Duration den) {
  if (!IsInfiniteDuration(num) && den != Duration()) {
    if (IsInfiniteDuration(den)) return 0.0;
    const double n = static_cast<double>(GetRepHi(num)) * kTicksPerSecond +
                     static_cast<double>(GetRepLo(num));
    const double d = static_cast<double>(GetRepHi(den)) * kTicksPerSecond +
                     static_cast<double>(GetRepLo(den));
    return n / d;
  }
  return (num < Duration()) == (den < Duration())
             ? std::numeric_limits<double>::infinity()
             : -std::numeric_limits<double>::infinity();
}

Duration Trunc(Duration d, Duration unit) { return d - (d % unit); }

Duration Floor(Duration d, Duration unit) {
  const Duration t = Trunc(d, unit);
  return t <= d ? t : t - AbsDuration(unit);
}

Duration Ceil(Duration d, Duration unit) {
  const Duration t = Trunc(d, unit);
  return t >= d ? t : t + AbsDuration(unit);
}

int64 ToInt64Nanoseconds(Duration d) { return d / Nanoseconds(1); }
int64 ToInt64Microseconds(Duration d) { return d / Microseconds(1); }
int64 ToInt64Milliseconds(Duration d) { return d / Milliseconds(1); }
int64 ToInt64Seconds(Duration d) { return d / Seconds(1); }
int64 ToInt64Minutes(Duration d) { return d / Minutes(1); }
int64 ToInt64Hours(Duration d) { return d / Hours(1); }

double ToDoubleNanoseconds(Duration d) { return FDivDuration(d, Nanoseconds(1)); }
double ToDoubleMicroseconds(Duration d) { return FDivDuration(d, Microseconds(1)); }
double ToDoubleMilliseconds(Duration d) { return FDivDuration(d, Milliseconds(1)); }
double ToDoubleSeconds(Duration d) { return FDivDuration(d, Seconds(1)); }
double ToDoubleMinutes(Duration d) { return FDivDuration(d, Minutes(1)); }
double ToDoubleHours(Duration d) { return FDivDuration(d, Hours(1)); }

timespec ToTimespec(Duration d) {
  timespec ts;
  if (IsInfiniteDuration(d)) {
    if (GetRepHi(d) >= 0) {
      ts.tv_sec = std::numeric_limits<time_t>::max();
      ts.tv_nsec = 999999999;
    } else {
      ts.tv_sec = std::numeric_limits<time_t>::min();
      ts.tv_nsec = 0;
    }
    return ts;
  }
  const int64 hi = GetRepHi(d);
  const uint64 lo = GetRepLo(d);
  if (hi >= 0) {
    ts.tv_sec = hi;
    ts.tv_nsec = static_cast<long>(lo / 4);
    return ts;
  }
  // Round the nanoseconds of a negative value toward zero.
  const uint64 rounded = lo + 3;
  if (rounded >= kTicksPerSecond) {
    ts.tv_sec = hi + 1;
    ts.tv_nsec = static_cast<long>((rounded - kTicksPerSecond) / 4);
  } else {
    ts.tv_sec = hi;
    ts.tv_nsec = static_cast<long>(rounded / 4);
  }
  return ts;
}

timeval ToTimeval(Duration d) {
  timespec ts = ToTimespec(d);
  if (ts.tv_sec < 0) {
    // Round toward zero here too.
    ts.tv_nsec += 999;
    if (ts.tv_nsec >= 1000000000) {
      ts.tv_sec += 1;
      ts.tv_nsec -= 1000000000;
    }
  }
  timeval tv;
  tv.tv_sec = ts.tv_sec;
  tv.tv_usec = static_cast<suseconds_t>(ts.tv_nsec / 1000);
  return tv;
}

}  // namespace base
