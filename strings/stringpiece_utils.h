// Clean-up and comparison of StringPiece views: dropping whitespace and
// prefixes from a view, consuming leading digits, and comparisons that
// ignore ASCII case. Whitespace is the ASCII class (bytes 9-13 and 32);
// case folding touches A-Z only.
//
//   StringPiece line = ...;
//   strings::RemoveWhitespaceContext(&line);
//   if (strings::StartsWithIgnoreCase(line, "content-type:")) ...
//
// Pure functions; any thread.
#ifndef STRINGS_STRINGPIECE_UTILS_H_
#define STRINGS_STRINGPIECE_UTILS_H_

#include <stddef.h>

#include "base/integral_types.h"
#include "strings/stringpiece.h"

namespace strings {

// Each drops the bytes from *s and returns how many it dropped.
stringpiece_ssize_type RemoveLeadingWhitespace(StringPiece* s);
stringpiece_ssize_type RemoveTrailingWhitespace(StringPiece* s);
stringpiece_ssize_type RemoveWhitespaceContext(StringPiece* s);
// Everything up to and including the first c; the whole view when c is
// absent.
stringpiece_ssize_type RemoveUntil(StringPiece* s, char c);

// Parses the leading decimal digits of *s. False, with *s and *value
// untouched, when there is no digit or the value overflows 64 bits;
// otherwise drops the digits, stores the value and returns true.
bool ConsumeLeadingDigits(StringPiece* s, uint64* value);

// When *s starts with prefix (ignoring ASCII case for the second), drops it
// and returns true; otherwise returns false with *s unchanged.
bool ConsumePrefix(StringPiece* s, StringPiece prefix);
bool ConsumeCasePrefix(StringPiece* s, StringPiece prefix);

bool EqualIgnoreCase(StringPiece a, StringPiece b);
bool StartsWithIgnoreCase(StringPiece text, StringPiece prefix);
bool EndsWithIgnoreCase(StringPiece text, StringPiece suffix);
// The first position of needle in haystack ignoring case, or npos; an
// empty needle is found at 0.
StringPiece::size_type FindIgnoreCase(StringPiece haystack,
                                      StringPiece needle);

// A view into a of the longest common prefix of a and b; an empty view with
// no data when either is empty.
StringPiece FindLongestCommonPrefix(StringPiece a, StringPiece b);

// Parse text (copied into a NUL-terminated string) with strto32 / strto64
// in the given base. A non-null consumed receives the number of characters
// the parser used (0 when nothing was parsed).
int32 ParseInt32Prefix(StringPiece text, size_t* consumed, int base);
int64 ParseInt64Prefix(StringPiece text, size_t* consumed, int base);

// A hash of views that agrees with EqualIgnoreCase: h = 5 * h + lowered
// byte.
struct StringPieceCaseHash {
  size_t operator()(StringPiece sp) const;
};

}  // namespace strings

// True when str ends with suffix (always for an empty suffix).
inline bool HasSuffixString(StringPiece str, StringPiece suffix) {
  return str.ends_with(suffix);
}

#endif  // STRINGS_STRINGPIECE_UTILS_H_
