#include "strings/si_prefix.h"

#include <locale.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>

#include "base/stringprintf.h"

namespace strings {
namespace si_prefix {

const char kSIUnits[] = "yzafpnum kMGTPEZY";
const char kMicroMu[] = "\xC2\xB5";

namespace {

const char* const kPositiveSIUnits = kSIUnits + 8;

// base^n by repeated squaring; 1 / base^-n for negative n.
double FastPower(double base, int n) {
  const bool negative = n < 0;
  unsigned m = negative ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  double result = 1.0;
  double square = base;
  while (m != 0) {
    if (m & 1) result *= square;
    square *= square;
    m >>= 1;
  }
  return negative ? 1.0 / result : result;
}

// printf into a new string under the "C" locale, whatever the process has
// set (a JVM may have chosen a comma as the decimal separator).
std::string CLocalePrintf(const char* format, ...) ATTRIBUTE_PRINTF(1, 2);
std::string CLocalePrintf(const char* format, ...) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const locale_t previous = uselocale(c_locale);
  std::string result;
  va_list ap;
  va_start(ap, format);
  StringAppendV(&result, format, ap);
  va_end(ap);
  uselocale(previous);
  return result;
}

}  // namespace

void ToExponentAndMantissa(double value, double smallest_mantissa, int precision, double base,
                           std::string* mantissa, int* exponent) {
  if (value == 0 || !isfinite(value)) {
    *exponent = 0;
    *mantissa = CLocalePrintf("%.*f", precision, value);
    return;
  }
  const int64_t whole_base = static_cast<int64_t>(base);
  const double log_base =
      whole_base == 1000 ? log2(1000.0) : whole_base == 1024 ? 10.0 : log2(base);
  const double magnitude = fabs(value);
  const double x =
      log2((1 + FastPower(10, -(precision + 4))) * magnitude / smallest_mantissa) / log_base;
  int e = static_cast<int>(x);
  if (x < 0) --e;
  const double m = magnitude / FastPower(base, e);
  const char* sign = signbit(value) ? "-" : "";
  if (e >= -8 && e <= 8) {
    *exponent = e;
    *mantissa = CLocalePrintf("%s%.*f", sign, precision, m);
  } else if (base == 1024) {
    *exponent = 0;
    *mantissa = CLocalePrintf("%.*f*2^%d", precision, value / FastPower(2, 10 * e), 10 * e);
  } else {
    *exponent = 0;
    *mantissa = CLocalePrintf("%s%.*fe%+d", sign, precision, m, 3 * e);
  }
}

std::string ExponentToPrefix(int exponent, bool iec) {
  std::string prefix;
  if (exponent == -2) {
    prefix = kMicroMu;
  } else if (exponent == 1 && iec) {
    prefix = "K";
  } else if (exponent != 0 && exponent >= -8 && exponent <= 8) {
    prefix = std::string(1, kPositiveSIUnits[exponent]);
  }
  if (iec && !prefix.empty()) prefix += "i";
  return prefix;
}

std::string ToDecimalStringFullySpecified(double value, double smallest_mantissa, int precision) {
  std::string mantissa;
  int exponent;
  ToExponentAndMantissa(value, smallest_mantissa, precision, 1000, &mantissa, &exponent);
  return mantissa + ExponentToPrefix(exponent, false);
}

}  // namespace si_prefix
}  // namespace strings
