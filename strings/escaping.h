// C-style escaping: arbitrary bytes shown as text that is safe to print or
// to put in a quoted literal (log and error messages, debug dumps), and
// such text turned back into bytes.
//
//   LOG(ERROR) << "bad key \"" << strings::CEscape(key) << "\"";
//   std::string raw, error;
//   if (!strings::CUnescape(literal, &raw, &error)) return Fail(error);
//
// Two unescapers exist side by side and differ in how they treat errors:
// the older one (UnescapeCEscapeSequences, UnescapeCEscapeString) reports
// each problem and carries on with a best-effort result; the newer one
// (CUnescape, CUnescapeForNullTerminatedString) stops at the first problem
// and returns false with one message. Both work in place when the output is
// the input's own buffer.
//
// Pure functions of their arguments; any thread.
#ifndef STRINGS_ESCAPING_H_
#define STRINGS_ESCAPING_H_

#include <stddef.h>

#include <string>
#include <vector>

#include "base/macros.h"
#include "strings/ascii_ctype.h"
#include "strings/stringpiece.h"

namespace strings {

class CharSet;

namespace escaping_internal {
// Out of line so that this header stays light; each fails the CHECK that
// its caller's precondition names.
[[noreturn]] void HexDigitCheckFailed(char c);
[[noreturn]] void DigitValueCheckFailed(int i);
}  // namespace escaping_internal

// The value 0-15 of a hexadecimal digit; anything else fails the CHECK
// "ascii_isxdigit(c)".
inline int hex_digit_to_int(char c) {
  if (PREDICT_FALSE(!ascii_isxdigit(c))) {
    escaping_internal::HexDigitCheckFailed(c);
  }
  int x = static_cast<unsigned char>(c);
  if (x > '9') x += 9;
  return x & 0xf;
}

// '0'-'9', 'a'-'f' (int_to_hex_digit: 'A'-'F') for 0-15; anything else
// fails the CHECK "(i >= 0) && (i <= 15)".
inline char int_to_lower_hex_digit(int i) {
  if (PREDICT_FALSE(!((i >= 0) && (i <= 15)))) {
    escaping_internal::DigitValueCheckFailed(i);
  }
  return static_cast<char>(i + (i > 9 ? 87 : 48));
}
inline char int_to_hex_digit(int i) {
  if (PREDICT_FALSE(!((i >= 0) && (i <= 15)))) {
    escaping_internal::DigitValueCheckFailed(i);
  }
  return static_cast<char>(i + (i > 9 ? 55 : 48));
}

// Escaping. Tab, newline, carriage return, the double and single quote and
// the backslash get their two-byte escapes; other bytes outside 0x20-0x7e
// become three octal digits (CEscape) or "\x" and two hexadecimal digits
// (CHexEscape, which also escapes a hexadecimal digit that directly follows
// such an escape). The Utf8Safe forms copy bytes of 0x80 and above as they
// are.
std::string CEscape(StringPiece src);
void CEscapeAndAppend(StringPiece src, std::string* dest);
std::string CHexEscape(StringPiece src);
std::string Utf8SafeCEscape(StringPiece src);
std::string Utf8SafeCHexEscape(StringPiece src);
// The routine behind CHexEscape (true, false), Utf8SafeCEscape (false,
// true) and Utf8SafeCHexEscape (true, true).
std::string CEscapeInternal(StringPiece src, bool use_hex, bool utf8_safe);
// The length CEscape(src) would have.
size_t CEscapedLength(StringPiece src);

// The older unescaper. Unescapes the NUL-terminated source into dest (room
// for strlen(source) + 1 bytes; may be source itself), writes a NUL and
// returns the number of bytes before it. Each problem is appended to
// *errors as one message, or logged at ERROR when errors is null; scanning
// goes on (a value above 0xff keeps its low eight bits).
int UnescapeCEscapeSequences(const char* source, char* dest);
int UnescapeCEscapeSequences(const char* source, char* dest,
                             std::vector<std::string>* errors);
// The same over a string into *dest (which must not be null), cut to the
// returned length.
int UnescapeCEscapeString(const std::string& src, std::string* dest);
int UnescapeCEscapeString(const std::string& src, std::string* dest,
                          std::vector<std::string>* errors);
std::string UnescapeCEscapeString(const std::string& src);

// The values of CUnescapeInternal's leave_nulls_escaped switch.
static const bool kUnescapeNulls = false;
static const bool kLeaveNullsEscaped = true;

// The newer unescaper. dest needs room for source.size() bytes and may be
// source's own buffer; on success *dest_len is the output length (no NUL is
// written). On the first problem it returns false and assigns the message
// to *error when error is non-null; the output is then not meaningful. The
// string forms size *dest to source.size() and cut it on success.
bool CUnescape(StringPiece source, char* dest, ptrdiff_t* dest_len,
               std::string* error);
bool CUnescape(StringPiece source, std::string* dest, std::string* error);
inline bool CUnescape(StringPiece source, std::string* dest) {
  return CUnescape(source, dest, nullptr);
}
// As CUnescape, except that an escape whose value is zero is copied as
// written, so the output holds no NUL byte the input did not.
bool CUnescapeForNullTerminatedString(StringPiece source, char* dest,
                                      ptrdiff_t* dest_len, std::string* error);
bool CUnescapeForNullTerminatedString(StringPiece source, std::string* dest,
                                      std::string* error);

bool CUnescapeInternal(StringPiece source, bool leave_nulls_escaped,
                       char* dest, ptrdiff_t* dest_len, std::string* error);
bool CUnescapeInternal(StringPiece source, bool leave_nulls_escaped,
                       std::string* dest, std::string* error);

// Appends src with a backslash before every byte that is in to_escape.
void BackslashEscape(StringPiece src, const CharSet& to_escape, std::string* dest);
std::string BackslashEscape(StringPiece src, const CharSet& to_escape);
// Removes the backslashes that escape a byte of to_unescape; a backslash
// before any other byte stays, as does a trailing one. The first form
// appends.
void BackslashUnescape(StringPiece src, const CharSet& to_unescape, std::string* dest);
std::string BackslashUnescape(StringPiece src, const CharSet& to_unescape);
// The first byte of set that no backslash escapes: its offset or -1, or
// the pointer or end.
ptrdiff_t BackslashUnescapedFind(StringPiece src, const CharSet& set);
const char* BackslashUnescapedFindIter(const char* begin, const char* end, const CharSet& set);

}  // namespace strings

#endif  // STRINGS_ESCAPING_H_
