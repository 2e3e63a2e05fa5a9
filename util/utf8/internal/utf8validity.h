// Free-function forms of the UTF-8 validity checks, beside the state-table
// engine, for callers that test or repair text before trusting it:
//
//   if (!UTF8IsStructurallyValid(text)) {
//     std::string fixed(text.size(), '\0');
//     text = UTF8CoerceToStructurallyValid(text, &fixed[0], '?');
//   }
//
// Structurally valid text is well-formed UTF-8: no stray continuation
// bytes, no bad or truncated sequences, no overlong forms, nothing above
// U+10FFFF and no encoded surrogates. The richer UniLib interface
// (util/utf8/internal/unilib.h) builds on these. Pure functions; any thread.
#ifndef UTIL_UTF8_INTERNAL_UTF8VALIDITY_H_
#define UTIL_UTF8_INTERNAL_UTF8VALIDITY_H_

#include "base/integral_types.h"
#include "strings/stringpiece.h"

// Length of the longest structurally valid prefix; it ends at the start of
// the first offending character.
int UTF8SpnStructurallyValid(StringPiece str);
int UTF8SpnStructurallyValidCharStar(const char* src, int len);

// True when the whole text is structurally valid.
bool UTF8IsStructurallyValid(StringPiece str);

// Valid text: src itself, nothing written. Otherwise dst (room for
// src.size() bytes; it may be src's own buffer) receives a copy in which
// every offending byte is replace_char, and dst is returned.
const char* UTF8CoerceToStructurallyValid(StringPiece src, char* dst, char replace_char);

// Removes a partial character from each end of *str.
void UTF8TrimToChars(StringPiece* str);

// A usable code point for a numeric character reference: single bytes are
// repaired as the Windows-1252 code page reads them (controls and its
// unassigned positions become a space), non-characters, surrogates and
// values outside Unicode become U+FFFD.
int32 FixUnicodeValue(int32 c);

// True when every byte is Latin-1 text: TAB, LF, CR, 0x20-0x7E, 0xA0-0xFF
// (no form feed, unlike UniLib::IsValidLatin1).
bool IsValidLatin1(StringPiece str);
bool IsValidLatin1CharStar(const char* src, int len);

#endif  // UTIL_UTF8_INTERNAL_UTF8VALIDITY_H_
