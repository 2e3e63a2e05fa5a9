// Reading numbers and truth values out of text.
//
// - Strict whole-text parsers (safe_strto32 and relatives, safe_strtod,
//   safe_strtob): the entire text, less surrounding ASCII whitespace, must
//   be the value. Failure is told by the result and by the value left in
//   the output: 0 after a sign or base error, the partial value before an
//   invalid character, the type's limit after overflow.
// - Thin wrappers over the C library's conversions, clamped to 32 bits.
// - Leading-value parsers that read a number at the start of a C string
//   and fall back to the caller's default.
// - Fixed-format readers: hexadecimal fingerprints and 128-bit values,
//   binary-magnitude suffixes.
//
//   int32 port;
//   if (!safe_strto32(text, &port)) return false;
//
// Nothing here depends on the process locale. Pure functions; any thread.
#ifndef STRINGS_NUMBERS_H_
#define STRINGS_NUMBERS_H_

#include <stddef.h>

#include <string>

#include "base/integral_types.h"
#include "strings/stringpiece.h"

class uint128;

// Whole-text integer parsers. base is 0 (C prefixes: 0x hexadecimal, 0
// octal, else decimal) or 2 to 36; base 16 accepts an optional 0x. The
// unsigned forms refuse any minus sign, "-0" included.
bool safe_strto32_base(StringPiece text, int32* value, int base);
bool safe_strto64_base(StringPiece text, int64* value, int base);
bool safe_strtou32_base(StringPiece text, uint32* value, int base);
bool safe_strtou64_base(StringPiece text, uint64* value, int base);
bool safe_strtosize_t_base(StringPiece text, size_t* value, int base);

inline bool safe_strto32(StringPiece text, int32* value) {
  return safe_strto32_base(text, value, 10);
}
inline bool safe_strto64(StringPiece text, int64* value) {
  return safe_strto64_base(text, value, 10);
}
inline bool safe_strtou32(StringPiece text, uint32* value) {
  return safe_strtou32_base(text, value, 10);
}
inline bool safe_strtou64(StringPiece text, uint64* value) {
  return safe_strtou64_base(text, value, 10);
}

// Decimal whole-text parse; *out receives the parser's value whatever the
// result.
inline bool SimpleAtoi(StringPiece s, int32* out) {
  int32 v;
  const bool ok = safe_strto32(s, &v);
  *out = v;
  return ok;
}
inline bool SimpleAtoi(StringPiece s, uint32* out) {
  uint32 v;
  const bool ok = safe_strtou32(s, &v);
  *out = v;
  return ok;
}
inline bool SimpleAtoi(StringPiece s, int64* out) {
  int64 v;
  const bool ok = safe_strto64(s, &v);
  *out = v;
  return ok;
}

// Whole-text floating-point parsers: whatever the C library's conversion
// accepts (exponents, inf, nan, hexadecimal forms), with surrounding
// whitespace. The converted value is stored even on failure; range errors
// are not reported (1e999 gives infinity and true).
bool safe_strtof(StringPiece str, float* value);
bool safe_strtod(StringPiece str, double* value);

// "true", "t", "yes", "y", "1" and "false", "f", "no", "n", "0", in any
// ASCII case and without surrounding whitespace. Anything else returns
// false and leaves *value alone. value must not be null.
bool safe_strtob(StringPiece str, bool* value);

// The C library's conversions. strto32 and strtou32 clamp to 32 bits,
// setting errno to ERANGE (strtou32 also for negative texts, which strtoul
// wraps); the caller's errno is kept when the conversion raised no error.
int32 strto32(const char* nptr, char** endptr, int base);
uint32 strtou32(const char* nptr, char** endptr, int base);
int64 strto64(const char* nptr, char** endptr, int base);
uint64 strtou64(const char* nptr, char** endptr, int base);

inline int32 atoi32(const char* s) { return strto32(s, nullptr, 10); }
inline int32 atoi32(const std::string& s) { return atoi32(s.c_str()); }
inline int64 atoi64(const char* s) { return strto64(s, nullptr, 10); }

// A decimal number optionally followed by K, M, G or T (either case; 2^10,
// 2^20, 2^30, 2^40), times that multiplier. Any other character after the
// number ends the process with "Invalid mnemonic: ...".
uint64 atoi_kmgt(const char* s);

// Leading-value parsers: the number at the start of str (after the leading
// whitespace the C library skips), or deflt when none starts it. Text after
// the number is ignored.
int32 ParseLeadingInt32Value(const char* str, int32 deflt);    // base 0
int32 ParseLeadingDec32Value(const char* str, int32 deflt);    // base 10
// Above 4294967295 or below -4294967295 gives 4294967295; anything else is
// truncated to 32 bits (so -1 gives 4294967295).
uint32 ParseLeadingUInt32Value(const char* str, uint32 deflt);  // base 0
uint32 ParseLeadingUDec32Value(const char* str, uint32 deflt);  // base 10
int64 ParseLeadingInt64Value(const char* str, int64 deflt);     // base 0
int64 ParseLeadingDec64Value(const char* str, int64 deflt);     // base 10
uint64 ParseLeadingUInt64Value(const char* str, uint64 deflt);  // base 0
uint64 ParseLeadingUDec64Value(const char* str, uint64 deflt);  // base 10
uint64 ParseLeadingHex64Value(const char* str, uint64 deflt);   // base 16
// deflt also when the conversion reports a range error.
double ParseLeadingDoubleValue(const char* str, double deflt);
// After leading whitespace, the longest run of letters and digits: "0",
// "n", "N", "no", "false" give false; "1", "y", "Y", "yes", "true" give
// true (the words in any case); any other run gives deflt.
bool ParseLeadingBoolValue(StringPiece str, bool deflt);

// Removes a run of leading "0" characters, keeping one when the string is
// nothing else: 0012 becomes 12, 000 becomes 0, 0x1 becomes x1.
void ConsumeStrayLeadingZeroes(std::string* str);

// Exactly 16 hexadecimal digits into a 64-bit fingerprint; any other text
// returns false and leaves *fp alone.
bool StringToFp(StringPiece s, uint64* fp);

// 1 to 32 hexadecimal digits; the last 16 are the low half. *value is 0
// after a failure.
bool HexStringToUint128(StringPiece s, uint128* value);

// True when each of the first len bytes is a hexadecimal digit (and for
// len <= 0).
bool HexDigitsPrefix(const char* buffer, ptrdiff_t len);

#endif  // STRINGS_NUMBERS_H_
