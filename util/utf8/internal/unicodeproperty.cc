#include "util/utf8/internal/unicodeproperty.h"

#include <algorithm>
#include <vector>

#include "base/logging.h"
#include "base/stringprintf.h"
#include "strings/escaping.h"
#include "util/utf/utf.h"
#include "util/utf8/internal/unilib.h"
#include "util/utf8/internal/utf8statetable.h"
#include "util/utf8/internal/utf8tables.h"
#include "util/utf8/internal/utf8validity.h"

// --- UnicodeProperty -------------------------------------------------------

UnicodeProperty::~UnicodeProperty() = default;

bool UnicodeProperty::HoldsFor(const char* utf8) const {
  const StringPiece str(utf8, static_cast<size_t>(UniLib::OneCharLen(utf8)));
  CHECK(UTF8IsStructurallyValid(str)) << "Invalid UTF-8: " << strings::CHexEscape(str);
  Rune r;
  chartorune(&r, utf8);
  return HoldsFor(static_cast<char32>(r));
}

bool UnicodeProperty::HoldsFor(const const_iterator& it) const { return HoldsFor(*it); }

namespace {

// Bytes at the start of s whose characters all give want from p.
int DecodingSpan(const UnicodeProperty& p, const char* s, int len, bool want) {
  const StringPiece str(s, static_cast<size_t>(len));
  CHECK(UTF8IsStructurallyValid(str)) << "Invalid UTF-8: " << strings::CHexEscape(str);
  int done = 0;
  while (done < len) {
    Rune r;
    const int n = charntorune(&r, s + done, len - done);
    if (p.HoldsFor(static_cast<char32>(r)) != want) break;
    done += n;
  }
  return done;
}

UnicodeText::const_iterator IteratingSpan(const UnicodeProperty& p,
                                          const UnicodeText::const_iterator& first,
                                          const UnicodeText::const_iterator& last, bool want) {
  UnicodeText::const_iterator it = first;
  while (it < last && p.HoldsFor(*it) == want) ++it;
  return it;
}

}  // namespace

int UnicodeProperty::Span(const char* s, int len) const {
  return DecodingSpan(*this, s, len, true);
}

UnicodeProperty::const_iterator UnicodeProperty::Span(const const_iterator& first,
                                                      const const_iterator& last) const {
  return IteratingSpan(*this, first, last, true);
}

int UnicodeProperty::SpanNot(const char* s, int len) const {
  return DecodingSpan(*this, s, len, false);
}

UnicodeProperty::const_iterator UnicodeProperty::SpanNot(const const_iterator& first,
                                                         const const_iterator& last) const {
  return IteratingSpan(*this, first, last, false);
}

int UnicodeProperty::BackSpan(const char* s, int len) const {
  if (len == 0) return 0;
  const StringPiece full(s, static_cast<size_t>(len));
  CHECK(UTF8IsStructurallyValid(full));
  const char* after = s + len;  // just past the character being tested
  for (;;) {
    const char* p = after - 1;
    while (p > s && UniLib::IsTrailByte(*p)) --p;
    if (!HoldsFor(p)) return static_cast<int>(s + len - after);
    if (p == s) return len;
    after = p;
  }
}

// --- UTF8StateTableProperty ------------------------------------------------

UTF8StateTableProperty::UTF8StateTableProperty(const UTF8StateMachineObj* prop,
                                               const UTF8StateMachineObj* scan,
                                               const UTF8StateMachineObj* scan_not)
    : prop_(prop), scan_(scan), scan_not_(scan_not) {
  CHECK(prop != nullptr);
  CHECK(scan != nullptr);
}

UTF8StateTableProperty::UTF8StateTableProperty(const UTF8StateMachineObj_2* prop,
                                               const UTF8StateMachineObj_2* scan,
                                               const UTF8StateMachineObj_2* scan_not)
    : prop_2_(prop), scan_2_(scan), scan_not_2_(scan_not) {
  CHECK(prop != nullptr);
  CHECK(scan != nullptr);
}

bool UTF8StateTableProperty::HasGenericProperty(const char* utf8) const {
  if (prop_ != nullptr) return UTF8HasGenericProperty(*prop_, utf8);
  return UTF8HasGenericPropertyTwoByte(*prop_2_, utf8);
}

int UTF8StateTableProperty::GenericScan(StringPiece s) const {
  int n;
  if (scan_ != nullptr) {
    UTF8GenericScan(scan_, s, &n);
  } else {
    UTF8GenericScanTwoByte(scan_2_, s, &n);
  }
  return n;
}

int UTF8StateTableProperty::GenericScanNot(StringPiece s) const {
  int n;
  if (scan_not_ != nullptr) {
    UTF8GenericScan(scan_not_, s, &n);
  } else {
    UTF8GenericScanTwoByte(scan_not_2_, s, &n);
  }
  return n;
}

bool UTF8StateTableProperty::HoldsFor(char32 c) const {
  if (!UniLib::IsValidCodepoint(c)) {
    LOG(FATAL) << "Invalid Unicode code point: 0x" << StringPrintf("%x", static_cast<uint32>(c));
  }
  char buf[UTFmax];
  const Rune r = c;
  runetochar(buf, &r);
  return HasGenericProperty(buf);
}

bool UTF8StateTableProperty::HoldsFor(const char* utf8) const {
  const StringPiece str(utf8, static_cast<size_t>(UniLib::OneCharLen(utf8)));
  if (!UTF8IsStructurallyValid(str)) {
    LOG(FATAL) << "Invalid UTF-8: " << strings::CHexEscape(str);
  }
  return HasGenericProperty(utf8);
}

bool UTF8StateTableProperty::HoldsFor(const const_iterator& it) const {
  return HasGenericProperty(it.utf8_data());
}

int UTF8StateTableProperty::Span(const char* s, int len) const {
  const StringPiece str(s, static_cast<size_t>(len));
  if (!UTF8IsStructurallyValid(str)) {
    LOG(FATAL) << "Invalid UTF-8: " << strings::CHexEscape(str);
  }
  return GenericScan(str);
}

UnicodeProperty::const_iterator UTF8StateTableProperty::Span(
    const const_iterator& first, const const_iterator& last) const {
  const char* p = first.utf8_data();
  return const_iterator(p + GenericScan(StringPiece(p, static_cast<size_t>(last.utf8_data() - p))));
}

int UTF8StateTableProperty::SpanNot(const char* s, int len) const {
  if (scan_not_ == nullptr && scan_not_2_ == nullptr) return UnicodeProperty::SpanNot(s, len);
  const StringPiece str(s, static_cast<size_t>(len));
  if (!UTF8IsStructurallyValid(str)) {
    LOG(FATAL) << "Invalid UTF-8: " << strings::CHexEscape(str);
  }
  return GenericScanNot(str);
}

UnicodeProperty::const_iterator UTF8StateTableProperty::SpanNot(
    const const_iterator& first, const const_iterator& last) const {
  if (scan_not_ == nullptr && scan_not_2_ == nullptr) {
    return UnicodeProperty::SpanNot(first, last);
  }
  const char* p = first.utf8_data();
  return const_iterator(
      p + GenericScanNot(StringPiece(p, static_cast<size_t>(last.utf8_data() - p))));
}

// --- WhitespaceProperty ----------------------------------------------------

WhitespaceProperty::WhitespaceProperty()
    : UTF8StateTableProperty(&utf8propwhitespace_obj, &utf8scanwhitespace_obj,
                             &utf8scannotwhitespace_obj) {}

// --- UnionProperty ---------------------------------------------------------

bool UnionProperty::HoldsFor(char32 c) const { return a_->HoldsFor(c) || b_->HoldsFor(c); }

int UnionProperty::Span(const char* s, int len) const {
  int p = 0;
  while (p < len) {
    const int e = a_->Span(s + p, len - p);
    const int f = b_->Span(s + p + e, len - p - e);
    p += e + f;
    if (e == 0 && f == 0) break;
  }
  return p;
}

int UnionProperty::SpanNot(const char* s, int len) const {
  return b_->SpanNot(s, a_->SpanNot(s, len));
}

int UnionProperty::BackSpan(const char* s, int len) const {
  int r = len;
  while (r > 0) {
    const int e = a_->BackSpan(s, r);
    const int f = b_->BackSpan(s, r - e);
    r -= e + f;
    if (e == 0 && f == 0) break;
  }
  return len - r;
}

// --- EnumeratedUnicodeProperty ---------------------------------------------

EnumeratedUnicodeProperty::EnumeratedUnicodeProperty(const int* codes, int n)
    : codes_(codes, codes + n) {
  std::sort(codes_.begin(), codes_.end());
  codes_.erase(std::unique(codes_.begin(), codes_.end()), codes_.end());
}

EnumeratedUnicodeProperty::EnumeratedUnicodeProperty(StringPiece text) {
  CHECK(UTF8IsStructurallyValid(text)) << "Invalid UTF-8: " << strings::CHexEscape(text);
  const int len = static_cast<int>(text.size());
  for (int i = 0; i < len;) {
    Rune r;
    i += charntorune(&r, text.data() + i, len - i);
    codes_.push_back(r);
  }
  std::sort(codes_.begin(), codes_.end());
  codes_.erase(std::unique(codes_.begin(), codes_.end()), codes_.end());
}

bool EnumeratedUnicodeProperty::HoldsFor(char32 c) const {
  return std::binary_search(codes_.begin(), codes_.end(), c);
}
