#include "util/utf8/internal/unicodeprops.h"

#include <thread>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/utf8/internal/unicodeproperty.h"

namespace {

TEST_CASE("UnicodeProps answers whitespace questions") {
  struct Case {
    char32 c;
    const char* utf8;
    bool white;
  };
  const Case cases[] = {
      {0x20, " ", true},          {0x09, "\t", true},          {0x85, "\xC2\x85", true},
      {0xA0, "\xC2\xA0", true},   {0x2028, "\xE2\x80\xA8", true}, {0x3000, "\xE3\x80\x80", true},
      {0x180E, "\xE1\xA0\x8E", false}, {0x200B, "\xE2\x80\x8B", false}, {0x41, "A", false},
      {0x10FFFF, "\xF4\x8F\xBF\xBF", false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.c);
    EXPECT_EQ(UnicodeProps::IsWhitespace(c.c), c.white);
    EXPECT_EQ(UnicodeProps::IsUTF8Whitespace(c.utf8), c.white);
  }
  EXPECT_EQ(UnicodeProps::SpanUTF8Whitespace("  \xE3\x80\x80x", 6), 5);
  EXPECT_EQ(UnicodeProps::SpanUTF8Whitespace(StringPiece("  \xE3\x80\x80x")), 5);
  EXPECT_EQ(UnicodeProps::SpanUTF8NotWhitespace("ab\xC2\xA0", 4), 2);
  EXPECT_EQ(UnicodeProps::SpanUTF8NotWhitespace("", 0), 0);
}

TEST_CASE("the shared whitespace property is built once") {
  std::vector<WhitespaceProperty*> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&seen, i] { seen[i] = UnicodeProps::Whitespace(); });
  }
  for (std::thread& t : threads) t.join();
  for (WhitespaceProperty* p : seen) EXPECT_EQ(p, UnicodeProps::Whitespace());
}

TEST_CASE("UnicodeProps ends the process on invalid code points and UTF-8") {
  EXPECT_DEATH(UnicodeProps::IsWhitespace(0xD800),
               "Check failed: UniLib::IsValidCodepoint(c) Invalid Unicode code point: 0xd800");
  EXPECT_DEATH(UnicodeProps::IsWhitespace(0x110000), "Invalid Unicode code point: 0x110000");
  EXPECT_DEATH(UnicodeProps::IsUTF8Whitespace("\xE3\x80("),
               "Check failed: UTF8IsStructurallyValid(str) Invalid UTF-8: \\xe3\\x80(");
  EXPECT_DEATH(UnicodeProps::SpanUTF8Whitespace(" \xFF", 2), "Invalid UTF-8: ");
}

}  // namespace
