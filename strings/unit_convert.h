// Engineering units: an int64 written in the largest unit that keeps the
// mantissa readable, and numbers read back with a K, M, G, T or P suffix.
//
//   strings::BinaryEng(1536);                       // "1.50K"
//   strings::DecimalEng(-3000000);                  // "-3M"
//   strings::ParseSuffixedDouble("4k", 0);          // 4096
//
// Pure functions; any thread.
#ifndef STRINGS_UNIT_CONVERT_H_
#define STRINGS_UNIT_CONVERT_H_

#include <string>

#include "base/integral_types.h"

namespace strings {

// Tries count units in order: the multiplier of unit i is exponents[i]
// itself when base is 0, 1 << exponents[i] when base is 2, else
// base^exponents[i]. A value that is an exact multiple prints as an integer,
// else the first unit it reaches smallest_mantissa of (or 10^-precision)
// prints with precision decimals. precision must be at most 37 (CHECKed).
std::string UnitConvert(int64 value, const int64* exponents, int64 base,
                        const char* const* suffixes, int count,
                        double smallest_mantissa, unsigned precision);
// E, P, T, G, M, K in powers of 2 (60 ... 10) or of 10 (18 ... 3).
std::string BinaryEng(int64 value, double smallest_mantissa, unsigned precision);
std::string DecimalEng(int64 value, double smallest_mantissa, unsigned precision);
// Smallest mantissa 1 and precision 2.
std::string BinaryEng(int64 value);
std::string DecimalEng(int64 value);

// A number and an optional suffix letter K, M, G, T or P of either case,
// scaled by powers of 1024 or of 1000; default_value when no number is
// read. Any other following byte leaves the number unscaled.
double ParseSuffixedDouble(const char* text, double default_value);
double ParseDecimalSuffixedDouble(const char* text, double default_value);

}  // namespace strings

// a^b through the very fast base-2 logarithm and exponential, rounded to
// single precision. a > 0 and |log2(a) * b| <= 1023.
double vfpowd(double a, double b);

#endif  // STRINGS_UNIT_CONVERT_H_
