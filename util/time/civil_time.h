// Civil date-times without a time zone, at one of six granularities chosen
// by a tag: CivilTime<SecondTag> is a second, CivilTime<DayTag> a calendar
// day, CivilTime<MonthTag> a month, and so on. Values are always normalised
// (out-of-range fields given to a constructor are carried: 30 February is
// 1 or 2 March, month 13 is January of the next year) and aligned (fields
// finer than the tag are at their lowest). Any 64-bit year works.
//
//   util_time::internal::CivilTime<util_time::internal::DayTag> d(2016, 2, 28);
//   d += 2;                                     // 2016-03-01
//   util_time::Format(d)                        // "2016-03-01"
//   base::Time start = d.In(tz);                // the instant the day starts
//
// Text: Format writes, per granularity, 2015-02-03T04:05:06, 2015-02-03T04:05,
// 2015-02-03T04, 2015-02-03, 2015-02 or 2015; Parse reads exactly that
// layout and ParseCivilTime any of them. Plain values; thread-safe.
#ifndef UTIL_TIME_CIVIL_TIME_H_
#define UTIL_TIME_CIVIL_TIME_H_

#include <limits>
#include <string>
#include <type_traits>

#include "base/integral_types.h"
#include "base/time/time.h"
#include "base/time/time_zone.h"

namespace util_time {
namespace internal {

// Always normalised: month 1-12, day 1-length of the month, hour 0-23,
// minute 0-59, second 0-59.
struct Fields {
  int64 year;
  int8 month;
  int8 day;
  int8 hour;
  int8 minute;
  int8 second;
};

struct SecondTag {};
struct MinuteTag {};
struct HourTag {};
struct DayTag {};
struct MonthTag {};
struct YearTag {};

// Fields of any value carried into range.
Fields MakeFields(int64 year, int month, int day, int hour, int minute,
                  int second);
// The fields of t in tz.
Fields MakeFields(base::Time t, base::TimeZone tz);

// n units of the tag's granularity later (earlier for negative n).
Fields Step(SecondTag, const Fields& f, int n);
Fields Step(MinuteTag, const Fields& f, int n);
Fields Step(HourTag, const Fields& f, int n);
Fields Step(DayTag, const Fields& f, int n);
Fields Step(MonthTag, const Fields& f, int n);
Fields Step(YearTag, const Fields& f, int n);

// a - b in whole units of the tag.
int64 Difference(SecondTag, const Fields& a, const Fields& b);
int64 Difference(MinuteTag, const Fields& a, const Fields& b);
int64 Difference(HourTag, const Fields& a, const Fields& b);
int64 Difference(DayTag, const Fields& a, const Fields& b);
int64 Difference(MonthTag, const Fields& a, const Fields& b);
int64 Difference(YearTag, const Fields& a, const Fields& b);

// 1 = Monday .. 7 = Sunday.
int Weekday(const Fields& f);

// The instant the day of f starts in tz (see CivilTime<DayTag>::In).
base::Time DayStart(const Fields& f, base::TimeZone tz);

// The fields with those finer than Tag at their lowest.
template <typename Tag>
constexpr Fields Align(Fields f) {
  if constexpr (std::is_same_v<Tag, SecondTag>) return f;
  f.second = 0;
  if constexpr (std::is_same_v<Tag, MinuteTag>) return f;
  f.minute = 0;
  if constexpr (std::is_same_v<Tag, HourTag>) return f;
  f.hour = 0;
  if constexpr (std::is_same_v<Tag, DayTag>) return f;
  f.day = 1;
  if constexpr (std::is_same_v<Tag, MonthTag>) return f;
  f.month = 1;
  return f;
}

template <typename Tag>
class CivilTime {
 public:
  // 1970-01-01 00:00:00, aligned.
  CivilTime() : f_(Align<Tag>(Fields{1970, 1, 1, 0, 0, 0})) {}
  explicit CivilTime(int64 year, int month = 1, int day = 1, int hour = 0,
                     int minute = 0, int second = 0)
      : f_(Align<Tag>(MakeFields(year, month, day, hour, minute, second))) {}
  // Fields that are already normal.
  explicit CivilTime(const Fields& f) : f_(Align<Tag>(f)) {}
  // Another granularity: a coarser tag truncates, a finer one adds fields
  // at their lowest value.
  template <typename U>
    requires(!std::is_same_v<U, Tag>)
  explicit CivilTime(const CivilTime<U>& other)
      : f_(Align<Tag>(other.fields())) {}
  // The day of t in tz.
  CivilTime(base::Time t, base::TimeZone tz)
    requires std::is_same_v<Tag, DayTag>
      : f_(Align<Tag>(MakeFields(t, tz))) {}

  int64 Year() const { return f_.year; }
  int Month() const { return f_.month; }
  int Day() const { return f_.day; }
  int Hour() const { return f_.hour; }
  int Minute() const { return f_.minute; }
  int Second() const { return f_.second; }
  const Fields& fields() const { return f_; }

  // 1 = Monday .. 7 = Sunday.
  int Weekday() const
    requires std::is_same_v<Tag, DayTag>
  {
    return internal::Weekday(f_);
  }

  CivilTime& operator+=(int n)
    requires std::is_same_v<Tag, DayTag>
  {
    f_ = Step(Tag(), f_, n);
    return *this;
  }
  CivilTime& operator-=(int n)
    requires std::is_same_v<Tag, DayTag>
  {
    if (n == std::numeric_limits<int>::min()) {  // -n does not fit an int
      f_ = Step(Tag(), f_, std::numeric_limits<int>::max());
      f_ = Step(Tag(), f_, 1);
    } else {
      f_ = Step(Tag(), f_, -n);
    }
    return *this;
  }

  // The instant the day starts in tz: where midnight is skipped, the
  // instant the clocks jumped; where it repeats, its first occurrence.
  base::Time In(base::TimeZone tz) const
    requires std::is_same_v<Tag, DayTag>
  {
    return DayStart(f_, tz);
  }

 private:
  Fields f_;
};

template <typename Tag>
  requires std::is_same_v<Tag, DayTag>
CivilTime<Tag> operator+(CivilTime<Tag> c, int n) {
  return c += n;
}
template <typename Tag>
  requires std::is_same_v<Tag, DayTag>
CivilTime<Tag> operator-(CivilTime<Tag> c, int n) {
  return c -= n;
}
// a - b in days.
template <typename Tag>
  requires std::is_same_v<Tag, DayTag>
int64 operator-(const CivilTime<Tag>& a, const CivilTime<Tag>& b) {
  return Difference(Tag(), a.fields(), b.fields());
}

// Chronological order.
template <typename Tag>
bool operator<(const CivilTime<Tag>& a, const CivilTime<Tag>& b) {
  const Fields& x = a.fields();
  const Fields& y = b.fields();
  if (x.year != y.year) return x.year < y.year;
  if (x.month != y.month) return x.month < y.month;
  if (x.day != y.day) return x.day < y.day;
  if (x.hour != y.hour) return x.hour < y.hour;
  if (x.minute != y.minute) return x.minute < y.minute;
  return x.second < y.second;
}
template <typename Tag>
bool operator==(const CivilTime<Tag>& a, const CivilTime<Tag>& b) {
  return !(a < b) && !(b < a);
}
template <typename Tag>
bool operator!=(const CivilTime<Tag>& a, const CivilTime<Tag>& b) {
  return !(a == b);
}
template <typename Tag>
bool operator>(const CivilTime<Tag>& a, const CivilTime<Tag>& b) {
  return b < a;
}
template <typename Tag>
bool operator<=(const CivilTime<Tag>& a, const CivilTime<Tag>& b) {
  return !(b < a);
}
template <typename Tag>
bool operator>=(const CivilTime<Tag>& a, const CivilTime<Tag>& b) {
  return !(a < b);
}

}  // namespace internal

// The text of a civil time: the decimal year, then "-%m-%dT%H:%M:%S" cut to
// the granularity ("2015-02-03T04:05:06" ... "2015").
template <typename Tag>
std::string Format(const internal::CivilTime<Tag>& c);
// Exactly the layout of the granularity, any 64-bit year; false leaves *c
// unchanged.
template <typename Tag>
bool Parse(const std::string& text, internal::CivilTime<Tag>* c);
// The first layout that reads: the value's own, then those of day, second,
// hour, month, minute and year, converted to the value's granularity.
template <typename Tag>
bool ParseCivilTime(const std::string& text, internal::CivilTime<Tag>* c);

// The first day strictly after (before) d with the weekday (1 = Monday ..
// 7 = Sunday; 0 is also Sunday).
internal::CivilTime<internal::DayTag> NextWeekday(
    internal::CivilTime<internal::DayTag> d, int weekday);
internal::CivilTime<internal::DayTag> PrevWeekday(
    internal::CivilTime<internal::DayTag> d, int weekday);

// Decimal forms whose digits read year, month, day[, hour, minute,
// second] (a negative year makes the number negative), and packed forms
// (year << 26 | month << 22 | day << 17 | hour << 12 | minute << 6 |
// second; day form year << 9 | month << 5 | day) that sort chronologically.
// The From forms return false, leaving *c unchanged, when a field is out of
// range.
int64 ToCompactInt(const internal::CivilTime<internal::SecondTag>& c);
int64 ToCompactInt(const internal::CivilTime<internal::DayTag>& c);
bool FromCompactInt(int64 v, internal::CivilTime<internal::SecondTag>* c);
bool FromCompactInt(int64 v, internal::CivilTime<internal::DayTag>* c);
int64 ToCompactIntPacked(const internal::CivilTime<internal::SecondTag>& c);
int64 ToCompactIntPacked(const internal::CivilTime<internal::DayTag>& c);
bool FromCompactIntPacked(int64 v, internal::CivilTime<internal::SecondTag>* c);
bool FromCompactIntPacked(int64 v, internal::CivilTime<internal::DayTag>* c);

}  // namespace util_time

#endif  // UTIL_TIME_CIVIL_TIME_H_
