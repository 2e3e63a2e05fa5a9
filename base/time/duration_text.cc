#include "base/time/duration_text.h"

#include <errno.h>
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "base/c_locale.h"
#include "base/raw_logging.h"

namespace base {

namespace {

// How a number is shown in a unit: its abbreviation and, for the fractional
// units, the decimals that show every quarter nanosecond exactly.
struct DisplayUnit {
  const char* abbr;
  int prec;
  double pow10;
};
constexpr DisplayUnit kDisplayNano = {"ns", 2, 1e2};
constexpr DisplayUnit kDisplayMicro = {"us", 5, 1e5};
constexpr DisplayUnit kDisplayMilli = {"ms", 8, 1e8};
constexpr DisplayUnit kDisplaySec = {"s", 11, 1e11};
constexpr DisplayUnit kDisplayMin = {"m", -1, 0.0};
constexpr DisplayUnit kDisplayHour = {"h", -1, 0.0};

// Writes the decimal digits of v right to left ending at *end, at least
// width of them (zero-filled); returns the first digit.
char* Format64(char* end, int width, uint64 v) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
    --width;
  } while (v != 0 || width > 0);
  return end;
}

// Halves away from zero.
double Round(double x) {
  return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
}

void AppendNumberUnit(std::string* out, int64 n, DisplayUnit unit) {
  if (n == 0) return;
  char buf[24];
  char* const end = buf + sizeof(buf);
  char* const begin = Format64(end, 0, static_cast<uint64>(n));
  out->append(begin, end);
  out->append(unit.abbr);
}

void AppendNumberUnit(std::string* out, double n, DisplayUnit unit) {
  const int prec = std::min(15, unit.prec);
  double int_part = 0;
  const double frac_part = std::modf(n, &int_part);
  const int64 frac = static_cast<int64>(Round(frac_part * unit.pow10));
  if (int_part == 0 && frac == 0) return;
  char buf[48];
  char* const end = buf + sizeof(buf);
  char* last = end;
  char* begin = end;
  if (frac != 0) {
    begin = Format64(end, prec, static_cast<uint64>(frac));
    while (last[-1] == '0') --last;
    *--begin = '.';
  }
  begin = Format64(begin, 0, static_cast<uint64>(int_part));
  out->append(begin, last);
  out->append(unit.abbr);
}

// Reads a non-negative number at *start and advances past it.
bool ConsumeDurationNumber(const char** start, double* number) {
  const char* const begin = *start;
  // strtod would skip white space; the text form has none.
  if (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')) return false;
  char* end = nullptr;
  errno = 0;
  *number = strtod_l(begin, &end, base::CLocale());
  if (errno != 0 || end == begin || *number < 0 || std::isnan(*number)) {
    return false;
  }
  *start = end;
  return true;
}

// Reads a unit at *start, before end, and advances past it.
bool ConsumeDurationUnit(const char** start, const char* end, Duration* unit) {
  const char* const p = *start;
  struct {
    const char* text;
    size_t length;
    Duration unit;
  } const kUnits[] = {
      {"ns", 2, Nanoseconds(1)}, {"us", 2, Microseconds(1)},
      {"ms", 2, Milliseconds(1)}, {"s", 1, Seconds(1)},
      {"m", 1, Minutes(1)},       {"h", 1, Hours(1)},
  };
  for (const auto& u : kUnits) {
    if (static_cast<size_t>(end - p) >= u.length &&
        std::char_traits<char>::compare(p, u.text, u.length) == 0) {
      *unit = u.unit;
      *start = p + u.length;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string FormatDuration(Duration d) {
  // The one finite duration whose negation is not finite.
  if (d == Seconds(std::numeric_limits<int64>::min())) {
    return "-2562047788015215h30m8s";
  }
  std::string s;
  if (d < ZeroDuration()) {
    s.push_back('-');
    d = -d;
  }
  if (d == InfiniteDuration()) {
    s.append("inf");
  } else if (d < Seconds(1)) {
    if (d < Microseconds(1)) {
      AppendNumberUnit(&s, FDivDuration(d, Nanoseconds(1)), kDisplayNano);
    } else if (d < Milliseconds(1)) {
      AppendNumberUnit(&s, FDivDuration(d, Microseconds(1)), kDisplayMicro);
    } else {
      AppendNumberUnit(&s, FDivDuration(d, Milliseconds(1)), kDisplayMilli);
    }
  } else {
    AppendNumberUnit(&s, IDivDuration(d, Hours(1), &d), kDisplayHour);
    AppendNumberUnit(&s, IDivDuration(d, Minutes(1), &d), kDisplayMin);
    AppendNumberUnit(&s, FDivDuration(d, Seconds(1)), kDisplaySec);
  }
  if (s.empty() || s == "-") s = "0";
  return s;
}

bool ParseDuration(const std::string& text, Duration* d) {
  const char* p = text.c_str();
  const char* const end = p + text.size();
  double sign = 1;
  if (*p == '-' || *p == '+') {
    sign = *p == '-' ? -1 : 1;
    ++p;
  }
  if (p == end) return false;
  const std::string rest(p, end);
  if (rest == "0") {
    *d = ZeroDuration();
    return true;
  }
  if (rest == "inf") {
    *d = sign * InfiniteDuration();
    return true;
  }
  Duration total;
  while (p != end) {
    double number = 0;
    Duration unit;
    if (!ConsumeDurationNumber(&p, &number) ||
        !ConsumeDurationUnit(&p, end, &unit)) {
      return false;
    }
    total += unit * (sign * number);
  }
  *d = total;
  return true;
}

bool ParseFlag(const std::string& text, Duration* d, std::string* /*error*/) {
  return ParseDuration(text, d);
}

std::string UnparseFlag(Duration d) { return FormatDuration(d); }

std::ostream& operator<<(std::ostream& os, Duration d) {
  return os << FormatDuration(d);
}

}  // namespace base
