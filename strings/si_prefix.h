// Numbers written with metric prefixes: a value split into a mantissa and a
// power-of-1000 exponent named by its SI letter.
//
//   strings::si_prefix::ToDecimalStringFullySpecified(0.25, 1.0, 1)  // "250.0m"
//   strings::si_prefix::ToDecimalStringFullySpecified(1500, 1.0, 1)  // "1.5k"
//
// The micro prefix is written as the micro sign (U+00B5, UTF-8). Text does
// not depend on the process locale. Pure functions; any thread.
#ifndef STRINGS_SI_PREFIX_H_
#define STRINGS_SI_PREFIX_H_

#include <string>

namespace strings {
namespace si_prefix {

// The prefix letters for exponents -8 to 8 ("u" standing for micro).
extern const char kSIUnits[];
// The UTF-8 micro sign, which output uses for exponent -2.
extern const char kMicroMu[];

// Splits value into a mantissa from about smallest_mantissa up to
// smallest_mantissa * base, written with precision decimals, and the power
// of base. Zero and non-finite values give exponent 0; exponents beyond
// +-8 are folded into the text ("1.0e+30", or "x*2^n" for base 1024) with
// exponent 0.
void ToExponentAndMantissa(double value, double smallest_mantissa, int precision, double base,
                           std::string* mantissa, int* exponent);

// The prefix of exponent (empty for 0 and outside -8..8); with iec, the
// binary form ("Ki" for 1).
std::string ExponentToPrefix(int exponent, bool iec);

// The mantissa in powers of 1000 followed directly by its SI prefix.
std::string ToDecimalStringFullySpecified(double value, double smallest_mantissa, int precision);

}  // namespace si_prefix
}  // namespace strings

#endif  // STRINGS_SI_PREFIX_H_
