#include "strings/human_readable.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/calendar.h"
#include "base/logging.h"
#include "base/macros.h"
#include "base/time/duration.h"
#include "strings/ascii_ctype.h"
#include "base/c_locale.h"

namespace {

double ParseDouble(const char* s, char** end) { return strtod_l(s, end, base::CLocale()); }

constexpr double kTwoTo63 = 9223372036854775808.0;

// Reads a number and at most one unit letter; the letter's multiplier
// comes from multiplier(), which gives 0 for a letter it does not know.
template <typename Multiplier>
bool ParseWithUnit(const std::string& str, Multiplier multiplier, double* value) {
  const char* s = str.c_str();
  char* end;
  const double d = ParseDouble(s, &end);
  if (end[0] != '\0' && end[1] != '\0') return false;
  const double m = multiplier(end[0]);
  if (m == 0) return false;
  *value = d * m;
  return true;
}

double ByteMultiplier(char c, bool with_zy) {
  switch (c) {
    case '\0':
    case 'B':
      return 1;
    case 'K':
    case 'k':
      return 0x1p10;
    case 'M':
      return 0x1p20;
    case 'G':
      return 0x1p30;
    case 'T':
      return 0x1p40;
    case 'P':
      return 0x1p50;
    case 'E':
      return 0x1p60;
    case 'Z':
      return with_zy ? 0x1p70 : 0;
    case 'Y':
      return with_zy ? 0x1p80 : 0;
    default:
      return 0;
  }
}

double CountMultiplier(char c) {
  switch (c) {
    case '\0':
      return 1;
    case 'k':
    case 'K':
      return 1e3;
    case 'M':
      return 1e6;
    case 'B':
      return 1e9;
    case 'T':
      return 1e12;
    default:
      return 0;
  }
}

struct Unit {
  const char* name;
  double seconds;
};

const Unit kUnits[] = {
    {"microsecond", 1e-6}, {"millisecond", 0.001}, {"second", 1},
    {"minute", 60},        {"hour", 3600},         {"day", 86400},
    {"week", 604800},      {"month", 2592000},     {"year", 31536000},
    {"microsec", 1e-6},    {"millisec", 0.001},    {"sec", 1},
    {"min", 60},           {"hr", 3600},           {"dy", 86400},
    {"wk", 604800},        {"mon", 2592000},       {"yr", 31536000},
    {"usecond", 1e-6},     {"usec", 1e-6},         {"msecond", 0.001},
    {"msec", 0.001},       {"us", 1e-6},           {"ms", 0.001},
    {"s", 1},              {"m", 60},              {"h", 3600},
    {"d", 86400},          {"w", 604800},          {"M", 2592000},
    {"y", 31536000},
};

}  // namespace

std::string HumanReadableNumBytes::ToString(int64 num_bytes) {
  if (num_bytes == kint64min) return "-8E";
  const char* neg = num_bytes < 0 ? "-" : "";
  int64 n = num_bytes < 0 ? -num_bytes : num_bytes;
  if (n <= 1023) return base::CLocalePrintf("%s%lldB", neg, static_cast<long long>(n));
  static const char units[] = "KMGTPE";
  const char* unit = units;
  while (n > 1048575) {
    n /= 1024;
    ++unit;
    CHECK(unit < units + arraysize(units));
  }
  return base::CLocalePrintf(unit == units ? "%s%.1f%c" : "%s%.2f%c", neg, static_cast<double>(n) / 1024.0,
                *unit);
}

std::string HumanReadableNumBytes::ToStringWithoutRounding(int64 num_bytes) {
  if (num_bytes == kint64min) return "-8E";
  const char* neg = num_bytes < 0 ? "-" : "";
  int64 n = num_bytes < 0 ? -num_bytes : num_bytes;
  static const char units[] = "BKMGTPE";
  int shifts = 0;
  while (n > 1023 && n % 1024 == 0 && shifts < 7) {
    n >>= 10;
    ++shifts;
  }
  return base::CLocalePrintf("%s%lld%c", neg, static_cast<long long>(n), units[shifts]);
}

std::string HumanReadableNumBytes::DoubleToString(double num_bytes) {
  const char* neg = num_bytes < 0 ? "-" : "";
  const double magnitude = fabs(num_bytes);
  double m = magnitude;
  int divisions = 0;
  while (m >= 1024 && divisions < 9) {
    m /= 1024;
    ++divisions;
  }
  if (divisions == 9) return base::CLocalePrintf("%s%g", neg, magnitude);
  static const char units[] = "BKMGTPEZY";
  return base::CLocalePrintf("%s%.2f%c", neg, m, units[divisions]);
}

bool HumanReadableNumBytes::ToInt64(const std::string& str, int64* num_bytes) {
  double d;
  if (!ParseWithUnit(str, [](char c) { return ByteMultiplier(c, false); }, &d)) return false;
  if (isnan(d)) return false;
  if (d > 0) {
    if (d + 0.5 >= kTwoTo63) return false;
    *num_bytes = static_cast<int64>(d + 0.5);
  } else {
    if (d - 0.5 < -kTwoTo63) return false;
    *num_bytes = static_cast<int64>(d - 0.5);
  }
  return true;
}

bool HumanReadableNumBytes::ToDouble(const std::string& str, double* num_bytes) {
  return ParseWithUnit(str, [](char c) { return ByteMultiplier(c, true); }, num_bytes);
}

bool HumanReadableNumBytes::LessThan(const std::string& a, const std::string& b) {
  int64 va = 0;
  int64 vb = 0;
  if (!ToInt64(a, &va)) va = 0;
  if (!ToInt64(b, &vb)) vb = 0;
  return va < vb;
}

std::string HumanReadableInt::ToString(int64 value) {
  const char* neg = value < 0 ? "-" : "";
  uint64 mag = value < 0 ? uint64{0} - static_cast<uint64>(value) : static_cast<uint64>(value);
  if (mag <= 999) return base::CLocalePrintf("%s%llu", neg, static_cast<unsigned long long>(mag));
  if (mag < 1000000000000000ULL) {
    static const char units[] = "kMBT";
    const char* unit = units;
    while (mag > 999999) {
      mag /= 1000;
      ++unit;
      CHECK(unit < units + arraysize(units));
    }
    return base::CLocalePrintf("%s%.2f%c", neg, static_cast<double>(mag) / 1000.0, *unit);
  }
  return base::CLocalePrintf("%s%0.3G", neg, static_cast<double>(mag));
}

bool HumanReadableInt::ToInt64(const std::string& str, int64* value) {
  char* end;
  double d = ParseDouble(str.c_str(), &end);
  switch (*end) {
    case '\0':
      break;
    case 'k':
      d *= 1e3;
      break;
    case 'M':
      d *= 1e6;
      break;
    case 'B':
      d *= 1e9;
      break;
    case 'T':
      d *= 1e12;
      break;
    default:
      return false;
  }
  // NaN fails both comparisons and is refused with the out-of-range values.
  if (!(d >= -kTwoTo63 && d < kTwoTo63)) return false;
  *value = static_cast<int64>(d > 0 ? d + 0.5 : d - 0.5);
  return true;
}

std::string HumanReadableNum::ToString(int64 value) { return HumanReadableInt::ToString(value); }

std::string HumanReadableNum::DoubleToString(double value) {
  const char* neg = value < 0 ? "-" : "";
  double m = fabs(value);
  if (m < 1) return base::CLocalePrintf("%s%.3f", neg, m);
  if (m < 10) return base::CLocalePrintf("%s%.2f", neg, m);
  if (m < 100) return base::CLocalePrintf("%s%.1f", neg, m);
  if (m < 1000) return base::CLocalePrintf("%s%.0f", neg, m);
  if (m >= 1e15) return base::CLocalePrintf("%s%0.3G", neg, m);
  static const char units[] = "kMBT";
  const char* unit = units;
  while (m >= 1e6) {
    m /= 1000;
    ++unit;
    CHECK(unit < units + arraysize(units));
  }
  return base::CLocalePrintf("%s%.2f%c", neg, m / 1000, *unit);
}

bool HumanReadableNum::ToDouble(const std::string& str, double* value) {
  return ParseWithUnit(str, CountMultiplier, value);
}

std::string HumanReadableElapsedTime::ToShortString(double seconds) {
  std::string out;
  if (seconds < 0) {
    out = "-";
    seconds = -seconds;
  }
  if (seconds * 1e6 < 999.5) return out + base::CLocalePrintf("%0.3g us", seconds * 1e6);
  double ms = seconds * 1000;
  if (ms >= 0.995 && ms < 1) ms = 1;
  if (ms < 999.5) return out + base::CLocalePrintf("%0.3g ms", ms);
  if (seconds < 60) return out + base::CLocalePrintf("%0.3g s", seconds);
  const double minutes = seconds / 60;
  if (minutes < 60) return out + base::CLocalePrintf("%0.3g min", minutes);
  const double hours = minutes / 60;
  if (hours < 24) return out + base::CLocalePrintf("%0.3g h", hours);
  const double days = hours / 24;
  if (days < 30) return out + base::CLocalePrintf("%0.3g days", days);
  if (days < 365.2425) return out + base::CLocalePrintf("%0.3g months", days / 30.436875);
  return out + base::CLocalePrintf("%0.3g years", days / 365.2425);
}

std::string HumanReadableElapsedTime::ToShortString(base::Duration duration) {
  return ToShortString(base::FDivDuration(duration, base::Seconds(1)));
}

bool HumanReadableElapsedTime::ToDouble(const std::string& str, double* seconds) {
  const char* p = SkipLeadingWhitespace(str.c_str());
  double sign = 1;
  if (*p == '-' || *p == '+') {
    if (*p == '-') sign = -1;
    p = SkipLeadingWhitespace(p + 1);
  }
  if (*p == '\0') return false;
  double total = 0;
  while (*p != '\0') {
    if (*p == '-' || *p == '+') return false;
    char* end;
    const double number = ParseDouble(p, &end);
    if (end == p) return false;
    p = SkipLeadingWhitespace(end);
    const Unit* unit = nullptr;
    for (const Unit& u : kUnits) {
      if (strncmp(p, u.name, strlen(u.name)) == 0) {
        unit = &u;
        break;
      }
    }
    if (unit == nullptr) return false;
    total += number * unit->seconds;
    p += strlen(unit->name);
    if (*p == 's') ++p;
    p = SkipLeadingWhitespace(p);
  }
  *seconds = sign * total;
  return true;
}

std::string TimeIntervalString(double seconds) {
  // Values beyond the 32-bit range are held at its ends.
  int secs;
  if (!(seconds > -2147483649.0)) {
    secs = isnan(seconds) ? 0 : kint32min;
  } else if (seconds >= 2147483648.0) {
    secs = kint32max;
  } else {
    secs = static_cast<int>(seconds);
  }
  return TimeIntervalString(secs, 4);
}

const char* SkipLeadingWhitespace(const char* str) {
  while (ascii_isspace(*str)) ++str;
  return str;
}

char* SkipLeadingWhitespace(char* str) {
  while (ascii_isspace(*str)) ++str;
  return str;
}
