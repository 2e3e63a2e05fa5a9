#include "base/calendar.h"

#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <limits>

#include "base/c_locale.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/time/time.h"
#include "base/time/time_zone.h"

namespace {

// The Julian day number of 1970-01-01.
constexpr int kJulianOfUnixEpoch = 2440588;

// a / b rounded up (b > 0): the truncating quotient, plus one when it falls
// short of a.
int64 DivideRoundUp(int64 a, int64 b) {
  CHECK_GT(b, 0);
  int64 q = a / b;
  if (q * b < a) ++q;
  return q;
}

// Unix seconds of s, or -1 outside [0, limit].
int64 WithinLimit(int64 s, int64 limit) { return s < 0 || s > limit ? -1 : s; }

int64 UTCSeconds(int year, int month, int day, int hour, int minute, int second) {
  return base::ToUnixSeconds(
      base::FromDateTime(year, month, day, hour, minute, second, base::UTCTimeZone()));
}

}  // namespace

bool IfLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int GetDaysInMonth(int year, int month) {
  static const int days_in_month[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IfLeapYear(year)) return 29;
  return days_in_month[month - 1];
}

bool IfDayExists(int year, int month, int day) {
  return day > 0 && day <= GetDaysInMonth(year, month);
}

int YMDToJulian(int year, int month, int day) {
  static const int month_day[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12) LOG(FATAL) << "month out of range: " << month;
  // Years counted from March on, so that a leap day belongs to the year
  // before it.
  const int64 y = year;
  const int64 y_march = month <= 2 ? y : y + 1;
  const int64 julian = month_day[month - 1] + day + 365 * y + DivideRoundUp(y_march, 4) -
                       DivideRoundUp(y_march, 100) + DivideRoundUp(y_march, 400) - 1 + 1721060;
  return static_cast<int>(julian);
}

void JulianToYMD(int julian, int* year, int* month, int* day) {
  int64 l = static_cast<int64>(julian) + 68569;
  const int64 n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const int64 i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const int64 k = 80 * l / 2447;
  *day = static_cast<int>(l - 2447 * k / 80);
  l = k / 11;
  *month = static_cast<int>(k + 2 - 12 * l);
  *year = static_cast<int>(100 * (n - 49) + i + l);
}

int64 JulianToSeconds(int julian) {
  return (static_cast<int64>(julian) - kJulianOfUnixEpoch) * 86400;
}

int SecondsToJulian(int64 secs) { return static_cast<int>(secs / 86400 + kJulianOfUnixEpoch); }

int64 YMDToSeconds(int year, int month, int day) {
  return YMDHMSToSeconds(year, month, day, 0, 0, 0);
}

int64 YMDHMSToSeconds(int year, int month, int day, int hour, int minute, int second) {
  return WithinLimit(UTCSeconds(year, month, day, hour, minute, second), INT32_MAX);
}

time_t YMDToTimet(int year, int month, int day) { return YMDHMSToTimet(year, month, day, 0, 0, 0); }

time_t YMDHMSToTimet(int year, int month, int day, int hour, int minute, int second) {
  return WithinLimit(UTCSeconds(year, month, day, hour, minute, second),
                     std::numeric_limits<time_t>::max());
}

time_t mkgmtime(const struct tm* tm) {
  return WithinLimit(base::ToUnixSeconds(base::FromTM(*tm, base::UTCTimeZone())), INT32_MAX);
}

time_t mkgmtime_timet(const struct tm* tm) {
  return WithinLimit(base::ToUnixSeconds(base::FromTM(*tm, base::UTCTimeZone())),
                     std::numeric_limits<time_t>::max());
}

time_t gmktime(struct tm* tm) {
  const time_t t = mktime(tm);
  return t < 0 ? -1 : t;
}

namespace internal {

void GetNthNextDayUsingJulian(int n, int* year, int* month, int* day) {
  JulianToYMD(YMDToJulian(*year, *month, *day) + n, year, month, day);
}

void GetNthNextDayCarefully(int n, int* year, int* month, int* day) {
  *day += n;
  while (*day > GetDaysInMonth(*year, *month)) {
    *day -= GetDaysInMonth(*year, *month);
    if (++*month > 12) {
      *month = 1;
      ++*year;
    }
  }
}

void GetNthPreviousDayCarefully(int n, int* year, int* month, int* day) {
  *day -= n;
  while (*day <= 0) {
    if (--*month < 1) {
      *month = 12;
      --*year;
    }
    *day += GetDaysInMonth(*year, *month);
  }
}

}  // namespace internal

bool GetNthNextDay(int n, int* year, int* month, int* day) {
  if (!IfDayExists(*year, *month, *day)) return false;
  if (n >= 160 || n <= -160 || *year <= 0 || *year - 1 + n / 300 < 0) {
    // The day count must stay a Julian day number.
    const int64 target = static_cast<int64>(YMDToJulian(*year, *month, *day)) + n;
    if (target < INT_MIN || target > INT_MAX) return false;
    internal::GetNthNextDayUsingJulian(n, year, month, day);
  } else if (n >= 0) {
    internal::GetNthNextDayCarefully(n, year, month, day);
  } else {
    internal::GetNthPreviousDayCarefully(-n, year, month, day);
  }
  return true;
}

bool Iso8601DateToJulian(const char* text, int* julian) {
  int year, month, day;
  char extra;
  if (sscanf(text, "%d-%d-%d%c", &year, &month, &day, &extra) != 3) return false;
  if (!IfDayExists(year, month, day)) return false;
  *julian = YMDToJulian(year, month, day);
  return true;
}

bool Iso8601DateRangeToJulian(const char* text, int* first, int* last) {
  const char* dots = strstr(text, "..");
  if (dots == nullptr) return false;
  int year, month, day;
  if (dots == text) {
    *first = INT32_MIN;
  } else {
    if (sscanf(text, "%d-%d-%d", &year, &month, &day) != 3) return false;
    if (!IfDayExists(year, month, day)) return false;
    *first = YMDToJulian(year, month, day);
  }
  const char* rest = dots + 2;
  if (*rest == '\0') {
    *last = INT32_MAX;
  } else {
    char extra;
    if (sscanf(rest, "%d-%d-%d%c", &year, &month, &day, &extra) != 3) return false;
    if (!IfDayExists(year, month, day)) return false;
    *last = YMDToJulian(year, month, day);
  }
  return *last >= *first;
}

char* gstrptime(const char* text, const char* format, struct tm* tm) {
  return strptime_l(text, format, tm, base::CLocale());
}

bool rfc_strptime(const char* text, struct tm* tm) {
  static const char* const kFormats[] = {
      "%a, %e %b %Y %H:%M:%S",  // RFC 822 / 1123
      "%a, %e-%b-%y %H:%M:%S",  // RFC 850
      "%a %b %e %H:%M:%S %Y",   // asctime()
      "%a, %b %e %H:%M:%S %Y",
  };
  memset(tm, 0, sizeof(*tm));
  for (const char* format : kFormats) {
    if (gstrptime(text, format, tm) != nullptr) return true;
  }
  return false;
}

namespace {

// |secs| split into days, hours, minutes and seconds.
struct Fields {
  uint64 days;
  unsigned hours, minutes, seconds;
};
Fields Split(uint64 secs) {
  return Fields{secs / 86400, static_cast<unsigned>(secs / 3600 % 24),
                static_cast<unsigned>(secs / 60 % 60), static_cast<unsigned>(secs % 60)};
}

uint64 Magnitude(int64 v) { return v < 0 ? 0 - static_cast<uint64>(v) : static_cast<uint64>(v); }

}  // namespace

std::string TimeIntervalString(int secs) {
  const Fields f = Split(Magnitude(secs));
  return StringPrintf("%s%d:%02d:%02d:%02d", secs < 0 ? "-" : "", static_cast<int>(f.days),
                      f.hours, f.minutes, f.seconds);
}

std::string TimeIntervalString(int secs, int min_fields) {
  const char* sign = secs < 0 ? "-" : "";
  const Fields f = Split(Magnitude(secs));
  const int days = static_cast<int>(f.days);
  if (days > 0 || min_fields > 3) {
    return StringPrintf("%s%d:%02d:%02d:%02d", sign, days, f.hours, f.minutes, f.seconds);
  }
  if (f.hours > 0 || min_fields > 2) {
    return StringPrintf("%s%d:%02d:%02d", sign, f.hours, f.minutes, f.seconds);
  }
  if (f.minutes > 0 || min_fields > 1) return StringPrintf("%s%d:%02d", sign, f.minutes, f.seconds);
  return StringPrintf("%s%d", sign, f.seconds);
}

std::string TimeIntervalStringSubsecond(int64 value, int min_fields, int power) {
  static const uint64 kPowersOf10[] = {1,      10,      100,      1000,      10000,
                                       100000, 1000000, 10000000, 100000000, 1000000000};
  CHECK(power >= 0 && power <= 9);
  std::string result = value < 0 ? "-" : "";
  const uint64 magnitude = Magnitude(value);
  const uint64 fraction = magnitude % kPowersOf10[power];
  const Fields f = Split(magnitude / kPowersOf10[power]);
  if (f.days > 0 || min_fields > 3) {
    StringAppendF(&result, "%llu:%02u:%02u:%02u", static_cast<unsigned long long>(f.days), f.hours,
                  f.minutes, f.seconds);
  } else if (f.hours > 0 || min_fields > 2) {
    StringAppendF(&result, "%u:%02u:%02u", f.hours, f.minutes, f.seconds);
  } else if (f.minutes > 0 || min_fields > 1) {
    StringAppendF(&result, "%u:%02u", f.minutes, f.seconds);
  } else {
    StringAppendF(&result, "%u", f.seconds);
  }
  if (power > 0) StringAppendF(&result, ".%0*u", power, static_cast<unsigned>(fraction));
  return result;
}

std::string MakeIntervalString(int secs) {
  auto plural = [](int n) { return n == 1 ? ' ' : 's'; };
  if (secs < 60) return StringPrintf("%d sec%c", secs, plural(secs));
  if (secs < 3600) {
    const int minutes = secs / 60, seconds = secs % 60;
    return StringPrintf("%d min%c %d sec%c", minutes, plural(minutes), seconds, plural(seconds));
  }
  if (secs < 86400) {
    const int hours = secs / 3600, minutes = secs / 60 % 60;
    return StringPrintf("%d hour%c %d min%c", hours, plural(hours), minutes, plural(minutes));
  }
  const int days = secs / 86400, hours = secs / 3600 % 24;
  return StringPrintf("%d day%c %d hour%c", days, plural(days), hours, plural(hours));
}
