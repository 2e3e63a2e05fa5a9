// The short forms in which status pages, logs and flag values show
// quantities: byte counts with binary units (512B, 1.5K, 12.00M), plain
// counts with decimal units (1.23k, 4.50M), elapsed times (1.5 ms, 3 min,
// 2 days) and the days:hours:minutes:seconds form of an interval.
//
//   HumanReadableNumBytes::ToString(1536);           // "1.5K"
//   int64 n;
//   HumanReadableNumBytes::ToInt64("2k", &n);        // 2048
//   double s;
//   HumanReadableElapsedTime::ToDouble("1h30m", &s);  // 5400
//
// Texts do not depend on the process locale. Parsers return false and
// leave their output unchanged on failure. Stateless; any thread.
#ifndef STRINGS_HUMAN_READABLE_H_
#define STRINGS_HUMAN_READABLE_H_

#include <string>

#include "base/integral_types.h"

namespace base {
class Duration;
}  // namespace base

// Byte counts, K = 1024.
class HumanReadableNumBytes {
 public:
  // "1023B", "1.5K", "12.00M"; the most negative value gives "-8E".
  static std::string ToString(int64 num_bytes);
  // Exact: "2K", but "1536B".
  static std::string ToStringWithoutRounding(int64 num_bytes);
  // Two decimals and the unit: "512.00B", "1.50K".
  static std::string DoubleToString(double num_bytes);
  // A number and at most one unit letter of BKMGTPE (k too), rounded half
  // away from zero.
  static bool ToInt64(const std::string& str, int64* num_bytes);
  // As ToInt64, also with Z and Y, without rounding.
  static bool ToDouble(const std::string& str, double* num_bytes);
  // Compares as ToInt64 reads them, a text that fails counting as 0.
  static bool LessThan(const std::string& a, const std::string& b);
};

// Plain counts, k = 1000.
class HumanReadableInt {
 public:
  // "999", "1.23k", "1000.00k", "1.00M", "1E+15".
  static std::string ToString(int64 value);
  // A number and an optional k, M, B or T; text after the unit is ignored.
  static bool ToInt64(const std::string& str, int64* value);
};

class HumanReadableNum {
 public:
  static std::string ToString(int64 value);
  static std::string DoubleToString(double value);
  // A number and at most one of k, K, M, B or T.
  static bool ToDouble(const std::string& str, double* value);
};

class HumanReadableElapsedTime {
 public:
  // Three significant digits and a unit from us to years.
  static std::string ToShortString(double seconds);
  static std::string ToShortString(base::Duration duration);
  // A sum of numbers with units ("1h 30m", "2 days"), optionally signed.
  static bool ToDouble(const std::string& str, double* seconds);
};

// "[-]d:hh:mm:ss" of the seconds truncated toward zero.
std::string TimeIntervalString(double seconds);

// The first byte that is not ASCII whitespace.
const char* SkipLeadingWhitespace(const char* str);
char* SkipLeadingWhitespace(char* str);

#endif  // STRINGS_HUMAN_READABLE_H_
