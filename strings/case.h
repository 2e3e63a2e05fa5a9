// ASCII case conversion and classification of whole strings. Only the
// letters A-Z and a-z are touched; every other byte, and every byte of 0x80
// and above, is copied unchanged. Nothing here depends on the locale.
//
//   LowerString(&header_name);
//   if (CaseCompare(a, b) < 0) ...
//
// Pure functions of their arguments; any thread.
#ifndef STRINGS_CASE_H_
#define STRINGS_CASE_H_

#include <string>

#include "strings/stringpiece.h"

// In place: the C-string forms stop at the terminating NUL, the string
// forms convert every byte (embedded NULs included).
void LowerString(char* s);
void UpperString(char* s);
void LowerString(std::string* s);
void UpperString(std::string* s);

// Bounded converting copy: at most n bytes are written, the output is NUL-
// terminated whenever n > 0, and nothing is written for n <= 0.
void LowerStringToBuf(const char* s, char* buf, int n);
void UpperStringToBuf(const char* s, char* buf, int n);

namespace strings {
std::string ToLower(StringPiece s);
std::string ToUpper(StringPiece s);
}  // namespace strings

// Uppercases, in place, the first byte and every byte that directly follows
// a byte of delimiters.
void TitlecaseString(std::string* s, StringPiece delimiters);

// What the ASCII letters of a string look like.
enum CapsType {
  kCapsLower = 0,    // every letter lowercase
  kCapsUpper = 1,    // every letter uppercase
  kCapsFirst = 2,    // first uppercase, all later ones lowercase (2+ letters)
  kCapsMixed = 3,    // any other mix
  kCapsNoAlpha = 4,  // no ASCII letter at all
};
CapsType GetCapitalization(StringPiece s);

// Three-way comparison ignoring ASCII case: the first differing pair of
// lower-cased bytes decides (their difference is returned); on an equal
// common prefix the shorter string is smaller (-1 / 1).
int CaseCompare(StringPiece a, StringPiece b);

#endif  // STRINGS_CASE_H_
