#include "util/time/walltime.h"

#include <locale.h>
#include <math.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "base/c_locale.h"
#include "base/calendar.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "strings/si_prefix.h"
#include "util/time/time_util.h"

namespace {

// Whether floor(d) can be a time_t: finite and at most the largest double
// below 2^63 in magnitude.
bool RepresentableAsTimeT(double d) {
  constexpr double kLimit = 9007199254740991.0 * 1024.0;  // (2^53 - 1) * 2^10
  return !isnan(d) && !isinf(d) && fabs(d) <= kLimit;
}

std::string FormatTm(const char* format, const struct tm& tm) {
  char buffer[64];
  const size_t n = strftime_l(buffer, sizeof buffer, format, &tm, base::CLocale());
  return std::string(buffer, n);
}

constexpr double kSecondsPerMinute = 60;
constexpr double kSecondsPerHour = 3600;
constexpr double kSecondsPerDay = 86400;
constexpr double kSecondsPerMonth = 2629746;  // a twelfth of a year
constexpr double kSecondsPerYear = 31556952;  // 365.2425 days

const char* Plural(int n, const char* one, const char* many) { return n == 1 ? one : many; }

// The common span text of a non-negative span.
std::string PositiveTimeString(double secs) {
  CHECK_GE(secs, 0);
  if (secs > kSecondsPerYear) return base::CLocalePrintf("%.1f yrs", secs / kSecondsPerYear);
  if (secs > kSecondsPerMonth) {
    const int months = static_cast<int>(secs / kSecondsPerMonth);
    const int days = static_cast<int>((secs - months * kSecondsPerMonth) / kSecondsPerDay);
    return StringPrintf("%d %s and %d %s", months, Plural(months, "month", "months"), days,
                        Plural(days, "day", "days"));
  }
  if (secs > kSecondsPerDay) {
    const int days = static_cast<int>(secs / kSecondsPerDay);
    const int hours = static_cast<int>((secs - days * kSecondsPerDay) / kSecondsPerHour);
    return StringPrintf("%d %s %d %s", days, Plural(days, "day", "days"), hours,
                        Plural(hours, "hour", "hours"));
  }
  if (secs > kSecondsPerHour) {
    const int hours = static_cast<int>(secs / kSecondsPerHour);
    const int minutes = static_cast<int>((secs - hours * kSecondsPerHour) / kSecondsPerMinute);
    return StringPrintf("%d %s %d min", hours, Plural(hours, "hour", "hours"), minutes);
  }
  if (secs > kSecondsPerMinute) {
    const int minutes = static_cast<int>(secs / kSecondsPerMinute);
    const int seconds = static_cast<int>(secs - minutes * kSecondsPerMinute);
    return StringPrintf("%d min %d sec", minutes, seconds);
  }
  if (secs >= 1) return StringPrintf("%d sec", static_cast<int>(secs));
  return strings::si_prefix::ToDecimalStringFullySpecified(secs, 1.0, 1) + "sec";
}

// When then is, in words, relative to now's day; empty when either cannot
// be a time_t.
std::string ThenText(double now, double then) {
  if (!RepresentableAsTimeT(now) || !RepresentableAsTimeT(then)) return "";
  const time_t now_t = static_cast<time_t>(now);
  const time_t then_t = static_cast<time_t>(then);
  struct tm then_tm, now_tm;
  if (localtime_r(&then_t, &then_tm) == nullptr || localtime_r(&now_t, &now_tm) == nullptr) {
    return "";
  }
  switch (util_time::local()->SubtractDates(now_t, then_t)) {
    case 0:
      return FormatTm("today at %H:%M", then_tm);
    case -1:
      return FormatTm("tomorrow at %H:%M", then_tm);
    case 1:
      return FormatTm("yesterday at %H:%M", then_tm);
  }
  return FormatTm(now_tm.tm_year == then_tm.tm_year ? "%B %d at %H:%M" : "%B %d, %Y at %H:%M",
                  then_tm);
}

}  // namespace

bool WallTime_Parse_Timezone(const char* text, const char* format, const struct tm* defaults,
                             bool local, double* out) {
  struct tm tm;
  if (defaults != nullptr) {
    tm = *defaults;
  } else {
    memset(&tm, 0, sizeof tm);
  }
  const char* rest = gstrptime(text, format, &tm);
  if (rest == nullptr) return false;
  double fraction = 0;
  const size_t format_length = strlen(format);
  if (rest[0] == '.' && format_length >= 2 && strcmp(format + format_length - 2, "%S") == 0) {
    // A number and nothing after it (read in the "C" locale).
    char* end;
    const double value = strtod_l(rest, &end, base::CLocale());
    if (end != rest && *end == '\0') {
      fraction = value;
      rest = end;
    }
  }
  if (*rest != '\0') return false;
  tm.tm_isdst = -1;
  const time_t seconds = local ? gmktime(&tm) : mkgmtime_timet(&tm);
  if (seconds == -1) return false;
  *out = static_cast<double>(seconds) + fraction;
  return true;
}

bool WallTime_Parse(const char* text, const char* format, double* out, const struct tm* defaults) {
  return WallTime_Parse_Timezone(text, format, defaults, true, out);
}

bool WallTime_ParseNumeric_Timezone(const char* text, const struct tm* defaults, bool local,
                                    double* out) {
  static const char* const kFormats[] = {
      "%m/%d%n%H:%M",      "%m/%d-%H:%M",       "%m/%d%n%H:%M:%S",   "%m/%d-%H:%M:%S",
      "%Y/%m/%d%n%H:%M",   "%Y-%m-%d%n%H:%M",   "%Y/%m/%d-%H:%M",    "%Y/%m/%d%n%H:%M:%S",
      "%Y/%m/%d-%H:%M:%S", "%Y-%m-%d%n%H:%M:%S", "%m/%d",             "%Y/%m/%d",
      "%Y-%m-%d",          "%H:%M",             "%H:%M:%S",
  };
  for (const char* format : kFormats) {
    if (WallTime_Parse_Timezone(text, format, defaults, local, out)) return true;
  }
  return false;
}

bool WallTime_ParseNumeric(const char* text, double* out, const struct tm* defaults) {
  return WallTime_ParseNumeric_Timezone(text, defaults, true, out);
}

bool MatchFormat(const char* text, const char* format) {
  struct tm tm;
  memset(&tm, 0, sizeof tm);
  const char* rest = gstrptime(text, format, &tm);
  return rest != nullptr && *rest == '\0';
}

bool WallTime_Parse_W3CDateTime(const char* text, double* out) {
  if (text == nullptr || *text == '\0') {
    *out = 0;
    return false;
  }
  const std::string s(text);
  std::string date_time = s;
  std::string zone;
  if (s.find('T') != std::string::npos) {
    size_t at = std::string::npos;
    for (char c : {'Z', '-', '+'}) {
      const size_t p = s.rfind(c);
      if (p != std::string::npos && (at == std::string::npos || p > at)) at = p;
    }
    if (at == std::string::npos) return false;
    if (s[at] == '-' && s.find('T', at) != std::string::npos) return false;
    date_time = s.substr(0, at);
    zone = s.substr(at);
  }
  if (zone.empty()) {
    if (MatchFormat(date_time.c_str(), "%Y")) {
      date_time += "-01-01";
    } else if (MatchFormat(date_time.c_str(), "%Y-%m")) {
      date_time += "-01";
    }
    if (date_time.size() != 10) return false;
    return WallTime_Parse_Timezone(date_time.c_str(), "%Y-%m-%d", nullptr, false, out);
  }
  const size_t dot = date_time.rfind('.');
  const size_t whole = dot == std::string::npos ? date_time.size() : dot;
  double value;
  if (whole == 19) {
    if (!WallTime_Parse_Timezone(date_time.c_str(), "%Y-%m-%dT%H:%M:%S", nullptr, false, &value)) {
      return false;
    }
  } else if (whole == 16) {
    if (!WallTime_Parse_Timezone(date_time.c_str(), "%Y-%m-%dT%H:%M", nullptr, false, &value)) {
      return false;
    }
  } else {
    return false;
  }
  if (zone == "Z") {
    *out = value;
    return true;
  }
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digit(zone[1]) ||
      !digit(zone[2]) || zone[3] != ':' || !digit(zone[4]) || !digit(zone[5])) {
    return false;
  }
  const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
  const int minutes = (zone[4] - '0') * 10 + (zone[5] - '0');
  if (hours > 23 || minutes > 59) return false;
  const int offset = (hours * 3600 + minutes * 60) * (zone[0] == '-' ? -1 : 1);
  *out = value - offset;
  return true;
}

bool WallTime_Split_Timezone(double t, bool local, struct tm* out, double* subsecond) {
  memset(out, 0, sizeof *out);
  *subsecond = 0;
  const double seconds = floor(t);
  if (!RepresentableAsTimeT(seconds)) return false;
  const time_t tt = static_cast<time_t>(seconds);
  if ((local ? localtime_r(&tt, out) : gmtime_r(&tt, out)) == nullptr) return false;
  *subsecond = t - seconds;
  return true;
}

bool WallTime_Split(double t, struct tm* out, double* subsecond) {
  return WallTime_Split_Timezone(t, true, out, subsecond);
}

const char* WallTime_PrintFormat_Timezone(double t, const char* format, bool local,
                                          WallTime_PrintBuffer* buffer, int* usec) {
  struct tm tm;
  double subsecond;
  if (WallTime_Split_Timezone(t, local, &tm, &subsecond)) {
    if (usec != nullptr) {
      *usec = std::clamp(static_cast<int>(1000000 * subsecond + 0.5), 0, 999999);
    }
    if (strftime_l(*buffer, sizeof *buffer, format, &tm, base::CLocale()) == 0) (*buffer)[0] = '\0';
  } else {
    const std::string text = base::CLocalePrintf("Invalid time: %f", t);
    snprintf(*buffer, sizeof *buffer, "%s", text.c_str());
  }
  return *buffer;
}

const char* WallTime_Print_Timezone(double t, bool local, WallTime_PrintBuffer* buffer) {
  struct tm tm;
  double subsecond;
  // A time that cannot be split prints as the zeroed fields.
  WallTime_Split_Timezone(t, local, &tm, &subsecond);
  const int ms = std::clamp(static_cast<int>(1000 * subsecond + 0.5), 0, 999);
  // Wide enough for any year; the buffer keeps the first 31 characters.
  char text[96];
  snprintf(text, sizeof text, "%04d/%02d/%02d-%02d:%02d:%02d.%03d", tm.tm_year + 1900,
           tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  snprintf(*buffer, sizeof *buffer, "%.31s", text);
  return *buffer;
}

const char* WallTime_Print(double t, WallTime_PrintBuffer* buffer) {
  return WallTime_Print_Timezone(t, true, buffer);
}

std::string WallTime_ToString_Timezone(double t, bool local) {
  WallTime_PrintBuffer buffer;
  return WallTime_Print_Timezone(t, local, &buffer);
}

std::string WallTime_ToString(double t) { return WallTime_ToString_Timezone(t, true); }

std::string WallTime_DeltaTimeString(double secs) {
  return secs < 0 ? "-" + PositiveTimeString(-secs) : PositiveTimeString(secs);
}

std::string WallTime_ElapsedTimeString(double secs) {
  return secs < 0 ? PositiveTimeString(-secs) + " ago" : "in " + PositiveTimeString(secs);
}

std::string WallTime_NowAndThen(double now, double then) {
  if (then == 0) return "never";
  return ThenText(now, then) + " (" + WallTime_ElapsedTimeString(then - now) + ")";
}
