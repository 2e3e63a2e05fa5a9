// Digit-aware ordering: texts compare bytewise, except that runs of digits
// compare by numeric value, so "file9" sorts before "file10".
//
//   std::sort(names.begin(), names.end(), AutoDigitLessThan);
//
// Pure functions; any thread.
#ifndef STRINGS_AUTO_DIGIT_H_
#define STRINGS_AUTO_DIGIT_H_

#include "strings/stringpiece.h"

// Negative, zero or positive. Leading zeros do not count, except that with
// strict, equal numbers with more leading zeros are smaller ("a01" < "a1").
int AutoDigitStrCmp(StringPiece a, StringPiece b, bool strict);
int AutoDigitStrCmpZ(const char* a, const char* b, bool strict);
bool AutoDigitLessThan(StringPiece a, StringPiece b);
bool StrictAutoDigitLessThan(StringPiece a, StringPiece b);

#endif  // STRINGS_AUTO_DIGIT_H_
