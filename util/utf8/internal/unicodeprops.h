// UnicodeProps: Unicode whitespace for the rest of the system, over one
// process-wide WhitespaceProperty (unicodeproperty.h).
//
//   if (UnicodeProps::IsUTF8Whitespace(p)) ...
//   int n = UnicodeProps::SpanUTF8Whitespace(text);
//
// An invalid code point or malformed UTF-8 is a caller error that ends the
// process. Any thread; the shared instance is built once on first use.
#ifndef UTIL_UTF8_INTERNAL_UNICODEPROPS_H_
#define UTIL_UTF8_INTERNAL_UNICODEPROPS_H_

#include "base/integral_types.h"
#include "strings/stringpiece.h"

class WhitespaceProperty;

class UnicodeProps {
 public:
  UnicodeProps() = delete;

  // The shared whitespace property, never destroyed.
  static WhitespaceProperty* Whitespace();

  // c must be a valid code point.
  static bool IsWhitespace(char32 c);
  // The first character at utf8 must be structurally valid.
  static bool IsUTF8Whitespace(const char* utf8);

  // Bytes in the leading run of whitespace, or of non-whitespace; s must be
  // structurally valid.
  static int SpanUTF8Whitespace(const char* s, int len);
  static int SpanUTF8Whitespace(StringPiece s);
  static int SpanUTF8NotWhitespace(const char* s, int len);
};

#endif  // UTIL_UTF8_INTERNAL_UNICODEPROPS_H_
