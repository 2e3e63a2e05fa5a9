#include "util/utf8/internal/unilib.h"

#include <string>

#include "testing/test.h"

TEST_CASE("structural validity accepts well-formed UTF-8 and stops at the first bad character") {
  struct Case {
    std::string text;
    int span;
  };
  const Case cases[] = {
      {"", 0},
      {"plain ascii text, longer than eight bytes", 41},
      {"caf\xC3\xA9", 5},                     // U+00E9
      {"\xE2\x82\xAC", 3},                     // U+20AC
      {"\xF0\x9F\x98\x80", 4},                 // U+1F600
      {"\xF4\x8F\xBF\xBF", 4},                 // U+10FFFF, the largest
      {"ab\x80", 2},                           // stray continuation byte
      {"ab\xC0\x80", 2},                       // overlong NUL
      {"ab\xC1\xBF", 2},                       // overlong
      {"\xE0\x9F\xBF", 0},                     // overlong three-byte form
      {"x\xED\xA0\x80", 1},                    // encoded surrogate U+D800
      {"\xF4\x90\x80\x80", 0},                 // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},                 // invalid lead
      {"abc\xE2\x82", 3},                      // truncated at the end
      {"abc\xE2(\xAC", 3},                     // bad continuation
      {std::string("nul\0byte", 8), 8},        // NUL is a character
      {"0123456789\xC3\xA9xyz\xFF", 15},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(UniLib::SpanStructurallyValid(c.text), c.span);
    EXPECT_EQ(UniLib::IsStructurallyValid(c.text.data(), static_cast<int>(c.text.size())),
              c.span == static_cast<int>(c.text.size()));
  }
}
