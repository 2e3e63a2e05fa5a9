#include "util/utf8/internal/unicodeproperty.h"

#include <memory>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/utf8/internal/unicodetext.h"
#include "util/utf8/internal/utf8statetable.h"

#include "util/utf8/internal/testdata/utf8tables_test.inc"

namespace {

int Len(const std::string& s) { return static_cast<int>(s.size()); }

const char kIdeographicSpace[] = "\xE3\x80\x80";  // U+3000
const char kNbsp[] = "\xC2\xA0";                  // U+00A0
const char kZwsp[] = "\xE2\x80\x8B";              // U+200B
const char kBom[] = "\xEF\xBB\xBF";               // U+FEFF

TEST_CASE("whitespace properties measure runs of whitespace and of the rest") {
  WhitespaceProperty one_byte;
  UTF8StateTableProperty two_byte(&utf8propwhitespace_2_obj, &utf8scanwhitespace_2_obj,
                                  &utf8scannotwhitespace_2_obj);
  UTF8StateTableProperty no_scan_not(&utf8propwhitespace_2_obj, &utf8scanwhitespace_2_obj,
                                     static_cast<const UTF8StateMachineObj_2*>(nullptr));
  const UnicodeProperty* props[] = {&one_byte, &two_byte, &no_scan_not};
  struct Case {
    std::string text;
    int span, span_not, back_span;
  };
  const Case cases[] = {
      {"  \t x", 4, 0, 0},
      {"ab c", 0, 2, 0},
      {"ab  ", 0, 2, 2},
      {std::string(kIdeographicSpace) + kNbsp + "\n" + kZwsp, 6, 0, 0},
      {std::string(kZwsp) + kBom + " ", 0, 6, 1},
      {"\xE2\x80\xA8\xE2\x80\xA9", 6, 0, 6},  // U+2028, U+2029: all of it
      {"", 0, 0, 0},
  };
  for (const UnicodeProperty* p : props) {
    for (const Case& c : cases) {
      CAPTURE(c.text);
      EXPECT_EQ(p->Span(c.text), c.span);
      EXPECT_EQ(p->Span(c.text.data(), Len(c.text)), c.span);
      EXPECT_EQ(p->SpanNot(c.text.data(), Len(c.text)), c.span_not);
      EXPECT_EQ(p->BackSpan(c.text.data(), Len(c.text)), c.back_span);

      UnicodeText t;
      t.CopyUTF8(c.text.data(), Len(c.text));
      EXPECT_EQ(p->Span(t.begin(), t.end()).utf8_data(), t.utf8_data() + c.span);
      EXPECT_EQ(p->SpanNot(t.begin(), t.end()).utf8_data(), t.utf8_data() + c.span_not);
    }
    CAPTURE(p);
    for (char32 c : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x200A, 0x202F, 0x205F, 0x3000}) {
      EXPECT(p->HoldsFor(c));
    }
    for (char32 c : {0x08, 0x0E, 0x41, 0x180E, 0x200B, 0xFEFF, 0x10FFFF}) {
      EXPECT(!p->HoldsFor(c));
    }
    EXPECT(p->HoldsFor(kIdeographicSpace));
    EXPECT(!p->HoldsFor(kZwsp));
  }
  // Iterator spans stop at their end position.
  UnicodeText t;
  t.CopyUTF8("   x", 4);
  const auto two = t.MakeIterator(t.utf8_data() + 2);
  EXPECT_EQ(one_byte.Span(t.begin(), two), two);
  EXPECT(one_byte.HoldsFor(t.begin()));
  EXPECT(!one_byte.HoldsFor(t.MakeIterator(t.utf8_data() + 3)));
}

TEST_CASE("an enumerated property holds for its listed code points") {
  EnumeratedUnicodeProperty ae(StringPiece("a\xC3\xA9" "a"));  // repeats do not matter
  EXPECT(ae.HoldsFor(0x61));
  EXPECT(ae.HoldsFor(0xE9));
  EXPECT(!ae.HoldsFor(0x62));
  EXPECT(!ae.HoldsFor(0xC3));
  const std::string text = "a\xC3\xA9" "a\xC3\xA9" "b";
  EXPECT_EQ(ae.Span(text), 6);
  EXPECT_EQ(ae.SpanNot(text.data(), Len(text)), 0);
  EXPECT_EQ(ae.SpanNot("bcd\xC3\xA9", 5), 3);
  EXPECT_EQ(ae.BackSpan("ba\xC3\xA9", 4), 3);
  EXPECT(ae.HoldsFor("\xC3\xA9"));

  const int codes[] = {0x1F600, 0x41, 0x41};
  EnumeratedUnicodeProperty listed(codes, 3);
  EXPECT(listed.HoldsFor(0x1F600));
  EXPECT_EQ(listed.Span("A\xF0\x9F\x98\x80" "B", 6), 5);

  EnumeratedUnicodeProperty none(nullptr, 0);
  EXPECT(!none.HoldsFor(0x61));
  EXPECT_EQ(none.Span("abc"), 0);
  EXPECT_EQ(none.SpanNot("abc", 3), 3);
  EnumeratedUnicodeProperty from_empty(StringPiece(""));
  EXPECT(!from_empty.HoldsFor(0));
}

TEST_CASE("negation and union combine properties") {
  WhitespaceProperty ws;
  NegatedProperty not_ws(ws);
  EXPECT_EQ(not_ws.Span("ab c"), 2);
  EXPECT_EQ(not_ws.SpanNot("  ab", 4), 2);
  EXPECT(not_ws.HoldsFor(0x61));
  EXPECT(!not_ws.HoldsFor(0x20));
  EXPECT_EQ(not_ws.BackSpan("a bc", 4), 2);  // through the negated single test

  EnumeratedUnicodeProperty x(StringPiece("x"));
  UnionProperty ws_or_x(ws, x);
  EXPECT_EQ(ws_or_x.Span("x x\tx!"), 5);
  EXPECT_EQ(ws_or_x.SpanNot("!? x", 4), 2);
  EXPECT_EQ(ws_or_x.BackSpan("ab x x", 6), 4);
  EXPECT_EQ(ws_or_x.Span("x x"), 3);  // holds throughout
  EXPECT(ws_or_x.HoldsFor(0x78));
  EXPECT(ws_or_x.HoldsFor(0x3000));
  EXPECT(!ws_or_x.HoldsFor(0x79));

  const UnicodeProperty* all[] = {&ws, &not_ws, &x, &ws_or_x};
  for (const UnicodeProperty* p : all) {
    CAPTURE(p);
    EXPECT_EQ(p->BackSpan("", 0), 0);
    EXPECT_EQ(p->Span(""), 0);
  }
}

TEST_CASE("invalid UTF-8 and code points end the process") {
  WhitespaceProperty ws;
  EnumeratedUnicodeProperty x(StringPiece("x"));
  EXPECT_DEATH(ws.HoldsFor(0xD800), "Invalid Unicode code point: 0xd800");
  EXPECT_DEATH(ws.HoldsFor("\xC3("), "Invalid UTF-8: \\xc3(");
  EXPECT_DEATH(ws.Span("a\xFF"), "Invalid UTF-8: a\\xff");
  EXPECT_DEATH(ws.SpanNot("a\xFF", 2), "Invalid UTF-8: a\\xff");
  EXPECT_DEATH(x.HoldsFor("\xC3("),
               "Check failed: UTF8IsStructurallyValid(str) Invalid UTF-8: \\xc3(");
  EXPECT_DEATH(x.Span("x\x80"), "Check failed: UTF8IsStructurallyValid(str) Invalid UTF-8: x\\x80");
  EXPECT_DEATH(x.BackSpan("x\x80", 2), "Check failed: UTF8IsStructurallyValid(full) ");
  EXPECT_DEATH(EnumeratedUnicodeProperty(StringPiece("\xFF")),
               "Check failed: UTF8IsStructurallyValid(text) Invalid UTF-8: \\xff");
}

}  // namespace
