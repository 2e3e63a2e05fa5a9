#include "util/utf8/internal/unicodeprops.h"

#include "base/logging.h"
#include "base/stringprintf.h"
#include "strings/escaping.h"
#include "util/utf/utf.h"
#include "util/utf8/internal/unicodeproperty.h"
#include "util/utf8/internal/unilib.h"
#include "util/utf8/internal/utf8statetable.h"
#include "util/utf8/internal/utf8tables.h"
#include "util/utf8/internal/utf8validity.h"
#include "util/vorl/singleton.h"

WhitespaceProperty* UnicodeProps::Whitespace() { return Singleton<WhitespaceProperty>::get(); }

bool UnicodeProps::IsWhitespace(char32 c) {
  if (c == 0x20) return true;
  CHECK(UniLib::IsValidCodepoint(c))
      << "Invalid Unicode code point: 0x" << StringPrintf("%x", static_cast<uint32>(c));
  char buf[UTFmax];
  const Rune r = c;
  runetochar(buf, &r);
  return UTF8HasGenericProperty(utf8propwhitespace_obj, buf);
}

bool UnicodeProps::IsUTF8Whitespace(const char* utf8) {
  if (*utf8 == ' ') return true;
  const StringPiece str(utf8, static_cast<size_t>(UniLib::OneCharLen(utf8)));
  CHECK(UTF8IsStructurallyValid(str)) << "Invalid UTF-8: " << strings::CHexEscape(str);
  return UTF8HasGenericProperty(utf8propwhitespace_obj, utf8);
}

int UnicodeProps::SpanUTF8Whitespace(const char* s, int len) { return Whitespace()->Span(s, len); }

int UnicodeProps::SpanUTF8Whitespace(StringPiece s) { return Whitespace()->Span(s); }

int UnicodeProps::SpanUTF8NotWhitespace(const char* s, int len) {
  return Whitespace()->SpanNot(s, len);
}
