#include "base/time/time.h"

#include <algorithm>
#include <limits>

#include "base/current_time.h"
#include "base/time/time_zone.h"
#include "base/time/time_zone_impl.h"

namespace base {

namespace {

using internal::FromUnixDuration;
using internal::GetRepHi;
using internal::GetRepLo;
using internal::ToUnixDuration;

// floor(d / unit) for a positive unit, saturating at the int64 limits.
int64 FloorToUnit(Duration d, Duration unit) {
  Duration rem;
  const int64 q = IDivDuration(d, unit, &rem);
  if (q > 0 || rem >= ZeroDuration()) return q;
  return q == std::numeric_limits<int64>::min() ? q : q - 1;
}

// a + b in 64-bit arithmetic modulo 2^64: ConvertUTC's callers keep the
// year within range, and beyond it the result must still be defined.
int64 Wrap(int64 a, int64 b) {
  return static_cast<int64>(static_cast<uint64>(a) + static_cast<uint64>(b));
}

// Floor division for the leap-day counts of ConvertUTC.
int64 FloorDiv(int64 n, int64 divisor) {
  return n < 0 ? Wrap(n, 1 - divisor) / divisor : n / divisor;
}

}  // namespace

Time Now() {
  const int64 n = GetCurrentTimeNanos();
  if (n >= 0) {
    return FromUnixDuration(internal::MakeDuration(
        n / 1000000000, static_cast<uint32>(n % 1000000000) * 4));
  }
  return FromUnixNanos(n);
}

Time TimeFromTimespec(timespec ts) {
  return FromUnixDuration(DurationFromTimespec(ts));
}
Time TimeFromTimeval(timeval tv) {
  return FromUnixDuration(DurationFromTimeval(tv));
}
Time FromUDate(double udate) { return FromUnixDuration(Milliseconds(udate)); }
Time FromWallTime(double walltime) {
  return FromUnixDuration(Seconds(walltime));
}
Time FromUniversal(int64 universal) {
  return UniversalEpoch() + 100 * Nanoseconds(universal);
}

int64 ToUnixNanos(Time t) {
  const Duration d = ToUnixDuration(t);
  if (GetRepHi(d) >= 0 && GetRepHi(d) >> 33 == 0) {
    return GetRepHi(d) * 1000000000 + GetRepLo(d) / 4;
  }
  return FloorToUnit(d, Nanoseconds(1));
}

int64 ToUnixMicros(Time t) {
  const Duration d = ToUnixDuration(t);
  if (GetRepHi(d) >= 0 && GetRepHi(d) >> 43 == 0) {
    return GetRepHi(d) * 1000000 + GetRepLo(d) / 4000;
  }
  return FloorToUnit(d, Microseconds(1));
}

int64 ToUnixMillis(Time t) {
  const Duration d = ToUnixDuration(t);
  if (GetRepHi(d) >= 0 && GetRepHi(d) >> 53 == 0) {
    return GetRepHi(d) * 1000 + GetRepLo(d) / 4000000;
  }
  return FloorToUnit(d, Milliseconds(1));
}

timespec ToTimespec(Time t) {
  timespec ts;
  if (t == InfiniteFuture()) {
    ts.tv_sec = std::numeric_limits<time_t>::max();
    ts.tv_nsec = 999999999;
  } else if (t == InfinitePast()) {
    ts.tv_sec = std::numeric_limits<time_t>::min();
    ts.tv_nsec = 0;
  } else {
    const Duration d = ToUnixDuration(t);
    ts.tv_sec = GetRepHi(d);
    ts.tv_nsec = static_cast<long>(GetRepLo(d) / 4);
  }
  return ts;
}

timeval ToTimeval(Time t) {
  const timespec ts = ToTimespec(t);
  timeval tv;
  tv.tv_sec = ts.tv_sec;
  tv.tv_usec = static_cast<suseconds_t>(ts.tv_nsec / 1000);
  return tv;
}

time_t ToTimeT(Time t) { return ToTimespec(t).tv_sec; }

double ToUDate(Time t) {
  return FDivDuration(ToUnixDuration(t), Milliseconds(1));
}
double ToWallTime(Time t) { return FDivDuration(ToUnixDuration(t), Seconds(1)); }

int64 ToUniversal(Time t) {
  return FloorToUnit(t - UniversalEpoch(), Nanoseconds(100));
}

Time::Breakdown Time::In(TimeZone tz) const {
  return internal::TimeZoneImpl::Get(tz)->LocalTime(*this);
}

struct tm ToTM(Time t, TimeZone tz) {
  const Time::Breakdown b = t.In(tz);
  struct tm tm = {};
  tm.tm_sec = b.second;
  tm.tm_min = b.minute;
  tm.tm_hour = b.hour;
  tm.tm_mday = b.day;
  tm.tm_mon = b.month - 1;
  // tm_year + 1900 is the year; keep it within an int.
  const int64 year = std::clamp<int64>(
      b.year, int64{std::numeric_limits<int>::min()} + 1900,
      std::numeric_limits<int>::max());
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_wday = b.weekday % 7;
  tm.tm_yday = b.yearday - 1;
  tm.tm_isdst = b.is_dst ? 1 : 0;
  tm.tm_gmtoff = b.offset;
  tm.tm_zone = b.zone_abbr;
  return tm;
}

Time FromTM(const struct tm& tm, TimeZone tz) {
  int64 year = int64{tm.tm_year} + 1900;
  int month = tm.tm_mon;
  if (month == std::numeric_limits<int>::max()) {  // so month + 1 fits
    month -= 12;
    year += 1;
  }
  month += 1;
  if (internal::TimeZoneImpl::IsUTC(tz)) {
    return FromUnixSeconds(internal::ConvertUTC(year, month, tm.tm_mday,
                                                tm.tm_hour, tm.tm_min,
                                                tm.tm_sec));
  }
  const TimeConversion c = ConvertDateTime(year, month, tm.tm_mday, tm.tm_hour,
                                           tm.tm_min, tm.tm_sec, tz);
  return tm.tm_isdst != 0 ? c.pre : c.post;
}

Time FromDateTime(int64 year, int month, int day, int hour, int minute,
                  int second, TimeZone tz) {
  // Within these years ConvertUTC stays inside 64 bits.
  if (internal::TimeZoneImpl::IsUTC(tz) && year >= -292091936940 &&
      year <= 292091940881) {
    return FromUnixSeconds(
        internal::ConvertUTC(year, month, day, hour, minute, second));
  }
  return ConvertDateTime(year, month, day, hour, minute, second, tz).pre;
}

TimeConversion ConvertDateTime(int64 year, int month, int day, int hour,
                               int minute, int second, TimeZone tz) {
  return internal::TimeZoneImpl::Get(tz)->TimeLocal(year, month, day, hour,
                                                    minute, second);
}

namespace internal {

int64 ConvertUTC(int64 year, int month, int day, int hour, int minute,
                 int second) {
  static constexpr int kMonthOffsets[12] = {0,   31,  59,  90,  120, 151,
                                            181, 212, 243, 273, 304, 334};
  constexpr int kint32min = std::numeric_limits<int>::min();
  if (month == kint32min) {  // so that month - 1 cannot overflow
    month += 12;
    year = Wrap(year, -1);
  }
  year = Wrap(year, -1970);
  if (day == kint32min) {  // 146097 days are exactly 400 years
    day += 146097;
    year = Wrap(year, -400);
  }
  day -= 1;
  month -= 1;
  year = Wrap(year, month / 12);
  month %= 12;
  if (month < 0) {
    month += 12;
    year = Wrap(year, -1);
  }
  uint64 days = static_cast<uint64>(year) * 365 + kMonthOffsets[month] +
                static_cast<uint64>(static_cast<int64>(day));
  if (month < 2) year = Wrap(year, -1);
  // The Gregorian leap days between 1970 and the date.
  days += static_cast<uint64>(FloorDiv(Wrap(year, 2), 4)) -
          static_cast<uint64>(FloorDiv(Wrap(year, 70), 100)) +
          static_cast<uint64>(FloorDiv(Wrap(year, 370), 400));
  const uint64 seconds =
      ((days * 24 + static_cast<uint64>(static_cast<int64>(hour))) * 60 +
       static_cast<uint64>(static_cast<int64>(minute))) *
          60 +
      static_cast<uint64>(static_cast<int64>(second));
  return static_cast<int64>(seconds);
}

}  // namespace internal

}  // namespace base
