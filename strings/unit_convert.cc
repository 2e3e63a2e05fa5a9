#include "strings/unit_convert.h"

#include <stdlib.h>

#include <algorithm>

#include "base/logging.h"
#include "base/c_locale.h"
#include "util/math/fastmath.h"

namespace strings {
namespace {

uint64 IntPower(uint64 base, int64 exponent) {
  uint64 result = 1;
  uint64 square = base;
  for (uint64 e = static_cast<uint64>(exponent); e != 0; e >>= 1) {
    if (e & 1) result *= square;
    square *= square;
  }
  return result;
}

const int64 kSHIFT[] = {60, 50, 40, 30, 20, 10, 0};
const int64 kEXP[] = {18, 15, 12, 9, 6, 3, 0};
const char* const kSUFF[] = {"E", "P", "T", "G", "M", "K", ""};

double ParseSuffixed(const char* text, double default_value, double base) {
  char* end;
  const double number = strtod_l(text, &end, base::CLocale());
  if (end == text) return default_value;
  char c = *end;
  if (c == '\0') return number;
  if (c > 'a') c = static_cast<char>(c - 32);
  switch (c) {
    case 'K':
      return number * base;
    case 'M':
      return number * base * base;
    case 'G':
      return number * base * base * base;
    case 'T':
      return number * base * base * base * base;
    case 'P':
      return number * base * base * base * base * base;
    default:
      return number;
  }
}

}  // namespace

std::string UnitConvert(int64 value, const int64* exponents, int64 base,
                        const char* const* suffixes, int count,
                        double smallest_mantissa, unsigned precision) {
  CHECK_LE(precision, 37);
  if (value == 0) return base::CLocalePrintf("0%s", suffixes[count - 1]);
  const char* sign = value < 0 ? "-" : "";
  const uint64 magnitude =
      value < 0 ? uint64{0} - static_cast<uint64>(value) : static_cast<uint64>(value);
  const double threshold =
      std::max(smallest_mantissa, 1 / vfpowd(10, static_cast<double>(precision)));
  for (int i = 0; i < count; ++i) {
    uint64 multiplier;
    if (base == 0) {
      multiplier = static_cast<uint64>(exponents[i]);
    } else if (base == 2) {
      multiplier = uint64{1} << exponents[i];
    } else {
      multiplier = IntPower(static_cast<uint64>(base), exponents[i]);
    }
    if (multiplier == 0) continue;  // a unit of nothing cannot divide
    if (magnitude % multiplier == 0) {
      return base::CLocalePrintf("%s%llu%s", sign,
                           static_cast<unsigned long long>(magnitude / multiplier), suffixes[i]);
    }
    if (static_cast<double>(magnitude) >= threshold * static_cast<double>(multiplier)) {
      return base::CLocalePrintf("%s%.*f%s", sign, static_cast<int>(precision),
                           static_cast<double>(magnitude) / static_cast<double>(multiplier),
                           suffixes[i]);
    }
  }
  LOG(ERROR) << " strings::UnitConvert(" << magnitude << ") failed to format\n";
  return base::CLocalePrintf("%s%llu", sign, static_cast<unsigned long long>(magnitude));
}

std::string BinaryEng(int64 value, double smallest_mantissa, unsigned precision) {
  return UnitConvert(value, kSHIFT, 2, kSUFF, 7, smallest_mantissa, precision);
}

std::string DecimalEng(int64 value, double smallest_mantissa, unsigned precision) {
  return UnitConvert(value, kEXP, 10, kSUFF, 7, smallest_mantissa, precision);
}

std::string BinaryEng(int64 value) { return BinaryEng(value, 1.0, 2); }

std::string DecimalEng(int64 value) { return DecimalEng(value, 1.0, 2); }

double ParseSuffixedDouble(const char* text, double default_value) {
  return ParseSuffixed(text, default_value, 1024);
}

double ParseDecimalSuffixedDouble(const char* text, double default_value) {
  return ParseSuffixed(text, default_value, 1000);
}

}  // namespace strings

double vfpowd(double a, double b) {
  return static_cast<float>(vfexp2d(vflog2d(a) * b));
}
