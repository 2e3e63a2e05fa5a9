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
// The UTF-8 Greek small mu, which input accepts as well.
extern const char kGreekMu[];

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

// The exponent of the prefix at the start of text (either micro sign, or
// one of "yzafpnumkKMGTPEZY"); false, with *exponent unchanged, otherwise.
bool PrefixToExponent(const char* text, int* exponent);
// 1024^exponent when binary, else 1000^exponent.
double ExponentToMultiplier(int exponent, bool binary);

// The mantissa followed directly by its prefix: in powers of 1000 with SI
// letters, in powers of 1024 with the same letters, or in powers of 1024
// with IEC prefixes ("Ki", "Mi", ...).
std::string ToDecimalStringFullySpecified(double value, double smallest_mantissa, int precision);
std::string ToBinaryStringFullySpecified(double value, double smallest_mantissa, int precision);
std::string ToIECBinaryStringFullySpecified(double value, double smallest_mantissa,
                                            int precision);

// Reads a number, an optional prefix and an optional "i" (binary): the
// value, the prefix's exponent (0 without one) and whether "i" followed.
// *end (when end is not null) receives the position after what was read.
void Parse(const char* text, double* value, int* exponent, bool* binary, const char** end);
// The value scaled by 1000^exponent; a following "i" is left unread.
double ParseDecimalDouble(const char* text, const char** end);
// The value scaled by 1024^exponent, "i" or not.
double ParseBinaryDouble(const char* text, const char** end);
// 1024^exponent after an "i", else 1000^exponent: "2k" is 2000, "2Ki" 2048.
double ParseDouble(const char* text, const char** end);
// By the values ParseDouble reads (false when either is NaN); equal values
// compare the rest of the texts.
bool LessThan(const std::string& a, const std::string& b);

}  // namespace si_prefix
}  // namespace strings

#endif  // STRINGS_SI_PREFIX_H_
