#include "util/time/civil_time.h"

#include <string>

#include "base/time/date_time.h"
#include "base/time/time_text.h"

namespace util_time {
namespace internal {

namespace {

// 64-bit arithmetic modulo 2^64: results beyond the range of a year or a
// count have no meaning, but must not be undefined.
int64 Add(int64 a, int64 b) {
  return static_cast<int64>(static_cast<uint64>(a) + static_cast<uint64>(b));
}
int64 Sub(int64 a, int64 b) {
  return static_cast<int64>(static_cast<uint64>(a) - static_cast<uint64>(b));
}
int64 Mul(int64 a, int64 b) {
  return static_cast<int64>(static_cast<uint64>(a) * static_cast<uint64>(b));
}

// A year in 2001-2799 at the same place in the 400-year cycle, so that the
// calendar work can be done on it in 64 bits.
int64 NormalizeYear(int64 year) { return year % 400 + 2400; }

}  // namespace

Fields MakeFields(int64 year, int month, int day, int hour, int minute,
                  int second) {
  if (month >= 1 && month <= 12 && day >= 1 && day <= 28 && hour >= 0 &&
      hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
      second <= 59) {
    return Fields{year,
                  static_cast<int8>(month),
                  static_cast<int8>(day),
                  static_cast<int8>(hour),
                  static_cast<int8>(minute),
                  static_cast<int8>(second)};
  }
  const int64 folded = NormalizeYear(year);
  const base::Time t =
      base::FromDateTime(folded, month, day, hour, minute, second, base::TimeZone());
  Fields f = MakeFields(t, base::TimeZone());
  f.year = Add(year, Sub(f.year, folded));
  return f;
}

Fields MakeFields(base::Time t, base::TimeZone tz) {
  const base::Time::Breakdown b = t.In(tz);
  return Fields{b.year,
                static_cast<int8>(b.month),
                static_cast<int8>(b.day),
                static_cast<int8>(b.hour),
                static_cast<int8>(b.minute),
                static_cast<int8>(b.second)};
}

// Each step splits n so that no 32-bit field sum can overflow; MakeFields
// carries the rest.
Fields Step(SecondTag, const Fields& f, int n) {
  return MakeFields(f.year, f.month, f.day, f.hour, f.minute + n / 60,
                    f.second + n % 60);
}
Fields Step(MinuteTag, const Fields& f, int n) {
  return MakeFields(f.year, f.month, f.day, f.hour + n / 60, f.minute + n % 60,
                    f.second);
}
Fields Step(HourTag, const Fields& f, int n) {
  return MakeFields(f.year, f.month, f.day + n / 24, f.hour + n % 24, f.minute,
                    f.second);
}
Fields Step(DayTag, const Fields& f, int n) {
  return MakeFields(Add(f.year, int64{n / 146097} * 400), f.month,
                    f.day + n % 146097, f.hour, f.minute, f.second);
}
Fields Step(MonthTag, const Fields& f, int n) {
  return MakeFields(Add(f.year, n / 12), f.month + n % 12, f.day, f.hour,
                    f.minute, f.second);
}
Fields Step(YearTag, const Fields& f, int n) {
  return MakeFields(Add(f.year, n), f.month, f.day, f.hour, f.minute, f.second);
}

namespace {

// Days from (y2, m2, d2) to (y1, m1, d1), counting whole 400-year cycles
// separately so that no intermediate leaves 64 bits.
int64 DayDifference(int64 y1, int m1, int d1, int64 y2, int m2, int d2) {
  const int64 r1 = y1 % 400;
  const int64 r2 = y2 % 400;
  int64 days = base::internal::DayOrdinal(r1, m1, d1) -
               base::internal::DayOrdinal(r2, m2, d2);
  int64 cycles = Sub(Sub(y1, r1), Sub(y2, r2));  // a multiple of 400
  if (cycles > 0 && days < 0) {
    days += 292194;  // 800 years
    cycles -= 800;
  } else if (cycles < 0 && days > 0) {
    days -= 292194;
    cycles += 800;
  }
  return Add(days, Mul(cycles / 400, 146097));
}

}  // namespace

int64 Difference(YearTag, const Fields& a, const Fields& b) {
  return Sub(a.year, b.year);
}
int64 Difference(MonthTag, const Fields& a, const Fields& b) {
  return Add(Mul(Difference(YearTag(), a, b), 12), a.month - b.month);
}
int64 Difference(DayTag, const Fields& a, const Fields& b) {
  return DayDifference(a.year, a.month, a.day, b.year, b.month, b.day);
}
int64 Difference(HourTag, const Fields& a, const Fields& b) {
  return Add(Mul(Difference(DayTag(), a, b), 24), a.hour - b.hour);
}
int64 Difference(MinuteTag, const Fields& a, const Fields& b) {
  return Add(Mul(Difference(HourTag(), a, b), 60), a.minute - b.minute);
}
int64 Difference(SecondTag, const Fields& a, const Fields& b) {
  return Add(Mul(Difference(MinuteTag(), a, b), 60), a.second - b.second);
}

int Weekday(const Fields& f) {
  // 1970-01-01, day 0, was a Thursday; the folded year keeps the count
  // positive.
  const int64 days =
      base::internal::DayOrdinal(NormalizeYear(f.year), f.month, f.day);
  return static_cast<int>((days + 3) % 7) + 1;
}

base::Time DayStart(const Fields& f, base::TimeZone tz) {
  const base::TimeConversion c =
      base::ConvertDateTime(f.year, f.month, f.day, 0, 0, 0, tz);
  return c.kind == base::TimeConversion::SKIPPED ? c.trans : c.pre;
}

}  // namespace internal

namespace {

using internal::CivilTime;
using internal::DayTag;
using internal::HourTag;
using internal::MinuteTag;
using internal::MonthTag;
using internal::SecondTag;
using internal::YearTag;

// The text after the year, written and read.
template <typename Tag>
struct Layout;
template <>
struct Layout<SecondTag> {
  static constexpr const char* kFormat = "-%m-%dT%H:%M:%S";
  static constexpr const char* kParse = "%Y-%m-%dT%H:%M:%S";
};
template <>
struct Layout<MinuteTag> {
  static constexpr const char* kFormat = "-%m-%dT%H:%M";
  static constexpr const char* kParse = "%Y-%m-%dT%H:%M";
};
template <>
struct Layout<HourTag> {
  static constexpr const char* kFormat = "-%m-%dT%H";
  static constexpr const char* kParse = "%Y-%m-%dT%H";
};
template <>
struct Layout<DayTag> {
  static constexpr const char* kFormat = "-%m-%d";
  static constexpr const char* kParse = "%Y-%m-%d";
};
template <>
struct Layout<MonthTag> {
  static constexpr const char* kFormat = "-%m";
  static constexpr const char* kParse = "%Y-%m";
};
template <>
struct Layout<YearTag> {
  static constexpr const char* kFormat = "";
  static constexpr const char* kParse = "%Y";
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads a decimal year as strtoll does (leading white space, a sign,
// saturating at the int64 limits), without regard to the locale. Returns
// the position after its digits, or null when there are none.
const char* ReadYear(const char* p, int64* year) {
  while (IsSpace(*p)) ++p;
  const bool neg = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* const digits = p;
  uint64 magnitude = 0;
  bool saturated = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const uint64 d = static_cast<uint64>(*p - '0');
    if (magnitude > (~uint64{0} - d) / 10) {
      saturated = true;
    } else {
      magnitude = magnitude * 10 + d;
    }
  }
  if (p == digits) return nullptr;
  const uint64 kMax = static_cast<uint64>(std::numeric_limits<int64>::max());
  if (neg) {
    *year = saturated || magnitude > kMax + 1
                ? std::numeric_limits<int64>::min()
                : static_cast<int64>(uint64{0} - magnitude);
  } else {
    *year = saturated || magnitude > kMax ? std::numeric_limits<int64>::max()
                                          : static_cast<int64>(magnitude);
  }
  return p;
}

template <typename Tag>
bool ParseFormat(const std::string& text, CivilTime<Tag>* c) {
  int64 year = 0;
  const char* const rest = ReadYear(text.c_str(), &year);
  if (rest == nullptr) return false;
  // The year is read here, any size; the rest at a folded year.
  const std::string folded =
      std::to_string(year % 400 + 2400) +
      text.substr(static_cast<size_t>(rest - text.c_str()));
  base::Time t;
  if (!base::ParseTime(Layout<Tag>::kParse, folded, base::TimeZone(), &t,
                       nullptr)) {
    return false;
  }
  const base::Time::Breakdown b = t.In(base::TimeZone());
  *c = CivilTime<Tag>(year, b.month, b.day, b.hour, b.minute, b.second);
  return true;
}

template <typename U, typename T>
bool ParseAs(const std::string& text, CivilTime<T>* c) {
  CivilTime<U> u;
  if (!ParseFormat(text, &u)) return false;
  *c = CivilTime<T>(u);
  return true;
}

// Encode(v, k): the magnitude shifted left by k, the sign kept; Decode is
// its inverse (also on values with fields below bit k).
int64 Encode(int64 v, int k) {
  if (v >= 0) return static_cast<int64>(static_cast<uint64>(v) << k);
  return static_cast<int64>(uint64{0} - ((uint64{0} - static_cast<uint64>(v)) << k));
}
int64 Decode(int64 v, int k) {
  if (v >= 0) return v >> k;
  return ~((~v) >> k);
}

template <typename Tag>
bool StoreIfNormal(int64 year, int month, int day, int hour, int minute,
                   int second, CivilTime<Tag>* c) {
  const CivilTime<Tag> candidate(year, month, day, hour, minute, second);
  if (candidate.Year() != year || candidate.Month() != month ||
      candidate.Day() != day || candidate.Hour() != hour ||
      candidate.Minute() != minute || candidate.Second() != second) {
    return false;
  }
  *c = candidate;
  return true;
}

}  // namespace

template <typename Tag>
std::string Format(const CivilTime<Tag>& c) {
  // Aligned: the fields finer than Tag are at their lowest.
  const internal::Fields& f = c.fields();
  const base::Time t =
      base::FromDateTime(f.year % 400 + 2400, f.month, f.day, f.hour, f.minute,
                         f.second, base::TimeZone());
  return std::to_string(f.year) +
         base::FormatTime(Layout<Tag>::kFormat, t, base::TimeZone());
}

template <typename Tag>
bool Parse(const std::string& text, CivilTime<Tag>* c) {
  return ParseFormat(text, c);
}

template <typename Tag>
bool ParseCivilTime(const std::string& text, CivilTime<Tag>* c) {
  return ParseFormat(text, c) || ParseAs<DayTag>(text, c) ||
         ParseAs<SecondTag>(text, c) || ParseAs<HourTag>(text, c) ||
         ParseAs<MonthTag>(text, c) || ParseAs<MinuteTag>(text, c) ||
         ParseAs<YearTag>(text, c);
}

#define UTIL_TIME_INSTANTIATE(Tag)                                      \
  template std::string Format(const CivilTime<Tag>& c);                 \
  template bool Parse(const std::string& text, CivilTime<Tag>* c);      \
  template bool ParseCivilTime(const std::string& text, CivilTime<Tag>* c);
UTIL_TIME_INSTANTIATE(SecondTag)
UTIL_TIME_INSTANTIATE(MinuteTag)
UTIL_TIME_INSTANTIATE(HourTag)
UTIL_TIME_INSTANTIATE(DayTag)
UTIL_TIME_INSTANTIATE(MonthTag)
UTIL_TIME_INSTANTIATE(YearTag)
#undef UTIL_TIME_INSTANTIATE

CivilTime<DayTag> NextWeekday(CivilTime<DayTag> d, int weekday) {
  return d + ((weekday % 7 - d.Weekday() + 13) % 7 + 1);
}

CivilTime<DayTag> PrevWeekday(CivilTime<DayTag> d, int weekday) {
  return d - ((d.Weekday() - weekday % 7 + 6) % 7 + 1);
}

int64 ToCompactInt(const CivilTime<SecondTag>& c) {
  const int64 sign = c.Year() < 0 ? -1 : 1;
  const int64 rest = int64{c.Month()} * 100000000 + int64{c.Day()} * 1000000 +
                     int64{c.Hour()} * 10000 + c.Minute() * 100 + c.Second();
  return internal::Add(internal::Mul(c.Year(), 10000000000), sign * rest);
}

int64 ToCompactInt(const CivilTime<DayTag>& c) {
  const int64 sign = c.Year() < 0 ? -1 : 1;
  return internal::Add(internal::Mul(c.Year(), 10000),
                       sign * (c.Month() * 100 + c.Day()));
}

bool FromCompactInt(int64 v, CivilTime<SecondTag>* c) {
  const uint64 a = v < 0 ? uint64{0} - static_cast<uint64>(v)
                         : static_cast<uint64>(v);
  const int64 year_magnitude = static_cast<int64>(a / 10000000000);
  const int64 year = v < 0 ? -year_magnitude : year_magnitude;
  return StoreIfNormal(year, static_cast<int>(a / 100000000 % 100),
                       static_cast<int>(a / 1000000 % 100),
                       static_cast<int>(a / 10000 % 100),
                       static_cast<int>(a / 100 % 100),
                       static_cast<int>(a % 100), c);
}

bool FromCompactInt(int64 v, CivilTime<DayTag>* c) {
  const uint64 a = v < 0 ? uint64{0} - static_cast<uint64>(v)
                         : static_cast<uint64>(v);
  const int64 year_magnitude = static_cast<int64>(a / 10000);
  const int64 year = v < 0 ? -year_magnitude : year_magnitude;
  return StoreIfNormal(year, static_cast<int>(a / 100 % 100),
                       static_cast<int>(a % 100), 0, 0, 0, c);
}

int64 ToCompactIntPacked(const CivilTime<SecondTag>& c) {
  return Encode(c.Year(), 26) + (int64{c.Month()} << 22) +
         (int64{c.Day()} << 17) + (int64{c.Hour()} << 12) +
         (int64{c.Minute()} << 6) + c.Second();
}

int64 ToCompactIntPacked(const CivilTime<DayTag>& c) {
  return Encode(c.Year(), 9) + (int64{c.Month()} << 5) + c.Day();
}

bool FromCompactIntPacked(int64 v, CivilTime<SecondTag>* c) {
  const uint64 u = static_cast<uint64>(v);
  return StoreIfNormal(Decode(v, 26), static_cast<int>(u >> 22 & 0xF),
                       static_cast<int>(u >> 17 & 0x1F),
                       static_cast<int>(u >> 12 & 0x1F),
                       static_cast<int>(u >> 6 & 0x3F),
                       static_cast<int>(u & 0x3F), c);
}

bool FromCompactIntPacked(int64 v, CivilTime<DayTag>* c) {
  const uint64 u = static_cast<uint64>(v);
  return StoreIfNormal(Decode(v, 9), static_cast<int>(u >> 5 & 0xF),
                       static_cast<int>(u & 0x1F), 0, 0, 0, c);
}

}  // namespace util_time
