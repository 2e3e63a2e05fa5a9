// base::Time: an instant, independent of any time zone, with the resolution
// and range of a base::Duration and two infinite instants (InfinitePast(),
// InfiniteFuture()). Deadlines, timestamps, log times and clock readings are
// Times.
//
//   base::Time deadline = base::Now() + base::Seconds(5);
//   if (base::Now() >= deadline) ...
//   int64 ms = base::ToUnixMillis(deadline);
//
// Arithmetic saturates to the infinite instants; conversions to integer
// counts floor toward the infinite past (unlike the duration conversions,
// which truncate toward zero). Breaking an instant down in a zone and
// building one from civil fields need base/time/time_zone.h for the
// TimeZone argument. A plain value type, safe to copy between threads.
#ifndef BASE_TIME_TIME_H_
#define BASE_TIME_TIME_H_

#include <sys/time.h>
#include <time.h>

#include <cstdint>
#include <iosfwd>
#include <limits>

#include "base/integral_types.h"
#include "base/time/duration.h"

namespace base {

class Time;
class TimeZone;

namespace internal {
constexpr Time FromUnixDuration(Duration d);
constexpr Duration ToUnixDuration(Time t);
}  // namespace internal

class Time {
 public:
  // The civil form of an instant in a zone.
  struct Breakdown {
    int64 year = 0;
    int month = 0;    // 1..12
    int day = 0;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..59
    // The part below one second; the infinite rep itself for the infinite
    // instants.
    Duration subsecond;
    int weekday = 0;  // 1 = Monday .. 7 = Sunday
    int yearday = 0;  // 1..366
    int offset = 0;   // seconds east of UTC
    bool is_dst = false;
    const char* zone_abbr = nullptr;  // owned by the zone, lives as long
  };

  // The Unix epoch.
  constexpr Time() = default;

  constexpr Time& operator+=(Duration d) {
    rep_ += d;
    return *this;
  }
  constexpr Time& operator-=(Duration d) {
    rep_ -= d;
    return *this;
  }

  // The civil fields of this instant in tz (UTC for a null handle).
  Breakdown In(TimeZone tz) const;

 private:
  friend constexpr Time internal::FromUnixDuration(Duration d);
  friend constexpr Duration internal::ToUnixDuration(Time t);
  constexpr explicit Time(Duration rep) : rep_(rep) {}

  Duration rep_;  // since the Unix epoch
};

// The result of looking civil fields up in a zone. For a civil time that
// occurs once, pre == trans == post; for one skipped by a forward jump or
// repeated by a backward one, see base/time/time_zone.h.
struct TimeConversion {
  enum Kind { UNIQUE, SKIPPED, REPEATED };
  Time pre;
  Time trans;
  Time post;
  Kind kind = UNIQUE;
  bool normalized = false;  // some field was out of range and was carried
};

namespace internal {
constexpr Time FromUnixDuration(Duration d) { return Time(d); }
constexpr Duration ToUnixDuration(Time t) { return t.rep_; }

// Seconds since the epoch of civil UTC fields, any field out of range
// carried arithmetically (month 13 is January of the next year, second
// 86400 the next day).
int64 ConvertUTC(int64 year, int month, int day, int hour, int minute,
                 int second);
}  // namespace internal

constexpr Time UnixEpoch() { return Time(); }
// 0001-01-01 00:00:00 UTC.
constexpr Time UniversalEpoch() {
  return internal::FromUnixDuration(-Hours(17259888));
}
constexpr Time InfiniteFuture() {
  return internal::FromUnixDuration(InfiniteDuration());
}
constexpr Time InfinitePast() {
  return internal::FromUnixDuration(-InfiniteDuration());
}

constexpr Time operator+(Time t, Duration d) { return t += d; }
constexpr Time operator+(Duration d, Time t) { return t += d; }
constexpr Time operator-(Time t, Duration d) { return t -= d; }
constexpr Duration operator-(Time a, Time b) {
  return internal::ToUnixDuration(a) - internal::ToUnixDuration(b);
}

constexpr bool operator==(Time a, Time b) {
  return internal::ToUnixDuration(a) == internal::ToUnixDuration(b);
}
constexpr bool operator!=(Time a, Time b) { return !(a == b); }
constexpr bool operator<(Time a, Time b) {
  return internal::ToUnixDuration(a) < internal::ToUnixDuration(b);
}
constexpr bool operator>(Time a, Time b) { return b < a; }
constexpr bool operator<=(Time a, Time b) { return !(b < a); }
constexpr bool operator>=(Time a, Time b) { return !(a < b); }

// The current instant (see base/current_time.h).
Time Now();

// Writes FormatTime(t) (base/time/time_text.h): RFC 3339 in the local zone.
std::ostream& operator<<(std::ostream& os, Time t);

// From counts since the Unix epoch.
constexpr Time FromUnixNanos(int64 ns) {
  return internal::FromUnixDuration(Nanoseconds(ns));
}
constexpr Time FromUnixMicros(int64 us) {
  return internal::FromUnixDuration(Microseconds(us));
}
constexpr Time FromUnixMillis(int64 ms) {
  return internal::FromUnixDuration(Milliseconds(ms));
}
constexpr Time FromUnixSeconds(int64 s) {
  return internal::FromUnixDuration(Seconds(s));
}
constexpr Time FromTimeT(time_t t) {
  return internal::FromUnixDuration(Seconds(static_cast<int64>(t)));
}
Time TimeFromTimespec(timespec ts);
Time TimeFromTimeval(timeval tv);
// Milliseconds since the epoch as a double.
Time FromUDate(double udate);
// Seconds since the epoch as a double.
Time FromWallTime(double walltime);
// Hundreds of nanoseconds since UniversalEpoch().
Time FromUniversal(int64 universal);

// To counts since the Unix epoch, floored toward the infinite past and
// saturating at the int64 limits.
int64 ToUnixNanos(Time t);
int64 ToUnixMicros(Time t);
int64 ToUnixMillis(Time t);
constexpr int64 ToUnixSeconds(Time t) {
  return internal::GetRepHi(internal::ToUnixDuration(t));
}
time_t ToTimeT(Time t);
timespec ToTimespec(Time t);
timeval ToTimeval(Time t);
double ToUDate(Time t);
double ToWallTime(Time t);
int64 ToUniversal(Time t);

// Civil time. These need base/time/time_zone.h for the zone argument.
//
// A struct tm of t in tz: tm_year clamped to the int range, tm_wday 0 for
// Sunday, tm_gmtoff and tm_zone (owned by the zone) filled in.
struct tm ToTM(Time t, TimeZone tz);
// The instant of the tm's civil fields in tz (out-of-range fields carried);
// where they occur twice or not at all, tm_isdst != 0 picks the instant
// under the offset before the change and 0 the one after. tm_wday, tm_yday,
// tm_gmtoff and tm_zone are ignored.
Time FromTM(const struct tm& tm, TimeZone tz);
// The instant of the civil fields in tz; where they occur twice or not at
// all, the one under the offset before the change (TimeConversion::pre).
Time FromDateTime(int64 year, int month, int day, int hour, int minute,
                  int second, TimeZone tz);
// The full look-up of civil fields in tz (see base/time/time_zone_impl.h).
TimeConversion ConvertDateTime(int64 year, int month, int day, int hour,
                               int minute, int second, TimeZone tz);

}  // namespace base

#endif  // BASE_TIME_TIME_H_
