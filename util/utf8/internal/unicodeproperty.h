// Unicode properties: yes-or-no predicates on code points that also measure
// spans of UTF-8 text: the leading bytes whose characters have the property
// (Span), lack it (SpanNot), or the trailing bytes that have it (BackSpan).
//
//   WhitespaceProperty ws;
//   int n = ws.Span(text);                      // leading whitespace bytes
//   EnumeratedUnicodeProperty punct("!?.,");
//   UnionProperty stop(ws, punct);
//   int word = stop.SpanNot(s, len);
//
// UnicodeProperty defines every operation from the single-code-point test;
// UTF8StateTableProperty answers from the precompiled state tables of
// utf8tables.h with one table scan per span. Operations over bytes need
// structurally valid UTF-8 and end the process otherwise (a caller error);
// the iterator forms of the state-table property do not validate. Composite
// properties hold their parts by pointer: the parts must outlive them.
// Properties are immutable after construction; any thread.
#ifndef UTIL_UTF8_INTERNAL_UNICODEPROPERTY_H_
#define UTIL_UTF8_INTERNAL_UNICODEPROPERTY_H_

#include <vector>

#include "base/integral_types.h"
#include "strings/stringpiece.h"
#include "util/utf8/internal/unicodetext.h"

struct UTF8StateMachineObj;
struct UTF8StateMachineObj_2;

// A predicate on code points with span operations over UTF-8 text.
class UnicodeProperty {
 public:
  using const_iterator = UnicodeText::const_iterator;

  virtual ~UnicodeProperty();

  virtual bool HoldsFor(char32 c) const = 0;
  // The property of the first character of utf8.
  virtual bool HoldsFor(const char* utf8) const;
  virtual bool HoldsFor(const const_iterator& it) const;
  // Bytes in the longest prefix of s whose characters all have the property.
  virtual int Span(const char* s, int len) const;
  // The first position in [first, last) whose character lacks the
  // property, or last.
  virtual const_iterator Span(const const_iterator& first, const const_iterator& last) const;
  // Bytes in the longest suffix whose characters all have the property.
  virtual int BackSpan(const char* s, int len) const;
  // Bytes in the longest prefix whose characters all lack the property.
  virtual int SpanNot(const char* s, int len) const;
  virtual const_iterator SpanNot(const const_iterator& first, const const_iterator& last) const;

  int Span(StringPiece s) const { return Span(s.data(), static_cast<int>(s.size())); }
};

// A property answered by three state tables: the property itself, a scan
// over the characters that have it and, optionally, a scan over those that
// lack it. The tables are constant and not owned.
class UTF8StateTableProperty : public UnicodeProperty {
 public:
  // prop and scan are required; without scan_not the span-not operations
  // decode character by character.
  UTF8StateTableProperty(const UTF8StateMachineObj* prop, const UTF8StateMachineObj* scan,
                         const UTF8StateMachineObj* scan_not);
  UTF8StateTableProperty(const UTF8StateMachineObj_2* prop, const UTF8StateMachineObj_2* scan,
                         const UTF8StateMachineObj_2* scan_not);

  using UnicodeProperty::HoldsFor;
  using UnicodeProperty::Span;
  using UnicodeProperty::SpanNot;

  bool HoldsFor(char32 c) const override;
  bool HoldsFor(const char* utf8) const override;
  bool HoldsFor(const const_iterator& it) const override;
  int Span(const char* s, int len) const override;
  const_iterator Span(const const_iterator& first, const const_iterator& last) const override;
  int SpanNot(const char* s, int len) const override;
  const_iterator SpanNot(const const_iterator& first, const const_iterator& last) const override;

  // The property table's answer for the whole character at utf8.
  bool HasGenericProperty(const char* utf8) const;
  // Bytes the scan (scan-not) table passes at the start of s.
  int GenericScan(StringPiece s) const;
  int GenericScanNot(StringPiece s) const;

 private:
  const UTF8StateMachineObj* const prop_ = nullptr;
  const UTF8StateMachineObj* const scan_ = nullptr;
  const UTF8StateMachineObj* const scan_not_ = nullptr;
  const UTF8StateMachineObj_2* const prop_2_ = nullptr;
  const UTF8StateMachineObj_2* const scan_2_ = nullptr;
  const UTF8StateMachineObj_2* const scan_not_2_ = nullptr;
};

// Unicode whitespace: exactly the 25 code points of the White_Space
// property (U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
class WhitespaceProperty : public UTF8StateTableProperty {
 public:
  WhitespaceProperty();
};

// The characters that lack p's property.
class NegatedProperty : public UnicodeProperty {
 public:
  explicit NegatedProperty(const UnicodeProperty& p) : p_(&p) {}

  using UnicodeProperty::HoldsFor;
  using UnicodeProperty::Span;
  using UnicodeProperty::SpanNot;

  bool HoldsFor(char32 c) const override { return !p_->HoldsFor(c); }
  int Span(const char* s, int len) const override { return p_->SpanNot(s, len); }
  int SpanNot(const char* s, int len) const override { return p_->Span(s, len); }

 private:
  const UnicodeProperty* const p_;
};

// The characters that have a's property or b's; spans pass whole spans of
// each part in turn.
class UnionProperty : public UnicodeProperty {
 public:
  UnionProperty(const UnicodeProperty& a, const UnicodeProperty& b) : a_(&a), b_(&b) {}

  using UnicodeProperty::HoldsFor;
  using UnicodeProperty::Span;
  using UnicodeProperty::SpanNot;

  bool HoldsFor(char32 c) const override;
  int Span(const char* s, int len) const override;
  int BackSpan(const char* s, int len) const override;
  int SpanNot(const char* s, int len) const override;

 private:
  const UnicodeProperty* const a_;
  const UnicodeProperty* const b_;
};

// A listed set of code points.
class EnumeratedUnicodeProperty : public UnicodeProperty {
 public:
  EnumeratedUnicodeProperty(const int* codes, int n);
  // The code points of every character of text, which must be structurally
  // valid UTF-8; each character stands for itself (no ranges or escapes).
  explicit EnumeratedUnicodeProperty(StringPiece text);

  using UnicodeProperty::HoldsFor;

  bool HoldsFor(char32 c) const override;

 private:
  std::vector<int> codes_;  // sorted, no repeats
};

#endif  // UTIL_UTF8_INTERNAL_UNICODEPROPERTY_H_
