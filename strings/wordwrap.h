// strings::WordWrap cuts text into lines of a width, breaking at the last
// whitespace before the width where there is one. Lines are views into the
// text; newlines end lines and are dropped; leading blanks of a line stay.
//
//   std::vector<StringPiece> lines;
//   strings::WordWrap("aaa bbb ccc", 5, &lines);   // "aaa", "bbb", "ccc"
//
// Pure function of its arguments; any thread.
#ifndef STRINGS_WORDWRAP_H_
#define STRINGS_WORDWRAP_H_

#include <vector>

#include "strings/stringpiece.h"

namespace strings {

// Appends the lines of text to *lines. width must be positive (CHECKed).
void WordWrap(StringPiece text, int width, std::vector<StringPiece>* lines);

}  // namespace strings

#endif  // STRINGS_WORDWRAP_H_
