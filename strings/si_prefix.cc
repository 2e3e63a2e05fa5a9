#include "strings/si_prefix.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/c_locale.h"

namespace strings {
namespace si_prefix {

const char kSIUnits[] = "yzafpnum kMGTPEZY";
const char kMicroMu[] = "\xC2\xB5";
const char kGreekMu[] = "\xCE\xBC";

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

}  // namespace

void ToExponentAndMantissa(double value, double smallest_mantissa, int precision, double base,
                           std::string* mantissa, int* exponent) {
  if (value == 0 || !isfinite(value)) {
    *exponent = 0;
    *mantissa = base::CLocalePrintf("%.*f", precision, value);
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
    *mantissa = base::CLocalePrintf("%s%.*f", sign, precision, m);
  } else if (base == 1024) {
    *exponent = 0;
    *mantissa = base::CLocalePrintf("%.*f*2^%d", precision, value / FastPower(2, 10 * e), 10 * e);
  } else {
    *exponent = 0;
    *mantissa = base::CLocalePrintf("%s%.*fe%+d", sign, precision, m, 3 * e);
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

bool PrefixToExponent(const char* text, int* exponent) {
  if (strncmp(text, kMicroMu, 2) == 0 || strncmp(text, kGreekMu, 2) == 0) {
    *exponent = -2;
    return true;
  }
  static const char kLetters[] = "yzafpnumkKMGTPEZY";
  static const int kExponents[] = {-8, -7, -6, -5, -4, -3, -2, -1, 1, 1, 2, 3, 4, 5, 6, 7, 8};
  if (*text == '\0') return false;
  const char* hit = strchr(kLetters, *text);
  if (hit == nullptr) return false;
  *exponent = kExponents[hit - kLetters];
  return true;
}

double ExponentToMultiplier(int exponent, bool binary) {
  return FastPower(binary ? 1024 : 1000, exponent);
}

namespace {

std::string ToStringFullySpecified(double value, double smallest_mantissa, int precision,
                                   double base, bool iec) {
  std::string mantissa;
  int exponent;
  ToExponentAndMantissa(value, smallest_mantissa, precision, base, &mantissa, &exponent);
  return mantissa + ExponentToPrefix(exponent, iec);
}

}  // namespace

std::string ToDecimalStringFullySpecified(double value, double smallest_mantissa, int precision) {
  return ToStringFullySpecified(value, smallest_mantissa, precision, 1000, false);
}

std::string ToBinaryStringFullySpecified(double value, double smallest_mantissa, int precision) {
  return ToStringFullySpecified(value, smallest_mantissa, precision, 1024, false);
}

std::string ToIECBinaryStringFullySpecified(double value, double smallest_mantissa,
                                            int precision) {
  return ToStringFullySpecified(value, smallest_mantissa, precision, 1024, true);
}

void Parse(const char* text, double* value, int* exponent, bool* binary, const char** end) {
  *exponent = 0;
  *binary = false;
  char* number_end;
  *value = strtod_l(text, &number_end, base::CLocale());
  const char* p = number_end;
  if (p != text && *p != '\0' && PrefixToExponent(p, exponent)) {
    const bool mu = strncmp(p, kMicroMu, 2) == 0 || strncmp(p, kGreekMu, 2) == 0;
    p += mu ? 2 : 1;
    if (*p == 'i') {
      *binary = true;
      ++p;
    }
  }
  if (end != nullptr) *end = p;
}

double ParseDecimalDouble(const char* text, const char** end) {
  double value;
  int exponent;
  bool binary;
  const char* parsed_end;
  Parse(text, &value, &exponent, &binary, &parsed_end);
  if (binary) --parsed_end;
  if (end != nullptr) *end = parsed_end;
  return value * ExponentToMultiplier(exponent, false);
}

double ParseBinaryDouble(const char* text, const char** end) {
  double value;
  int exponent;
  bool binary;
  Parse(text, &value, &exponent, &binary, end);
  return value * ExponentToMultiplier(exponent, true);
}

double ParseDouble(const char* text, const char** end) {
  double value;
  int exponent;
  bool binary;
  Parse(text, &value, &exponent, &binary, end);
  return value * ExponentToMultiplier(exponent, binary);
}

bool LessThan(const std::string& a, const std::string& b) {
  const char* a_end;
  const char* b_end;
  const double va = ParseDouble(a.c_str(), &a_end);
  const double vb = ParseDouble(b.c_str(), &b_end);
  if (isnan(va) || isnan(vb)) return false;
  if (va != vb) return va < vb;
  return strcmp(a_end, b_end) < 0;
}

}  // namespace si_prefix
}  // namespace strings
