#include "util/utf8/internal/unilib.h"

#include <string>
#include <vector>

#include "strings/cord.h"
#include "strings/cord_test_util.h"

#include "testing/death.h"
#include "testing/test.h"
#include "util/utf8/internal/utf8validity.h"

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

TEST_CASE("structural coercion replaces every offending byte and keeps the length") {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a\xC3" "b", "a?b"},
      {"abc\xE2\x82", "abc??"},
      {"\xED\xA0\x80x", "???x"},
      {"ok \xC3\xA9", "ok \xC3\xA9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    EXPECT_EQ(UniLib::CoerceToStructurallyValid(c.in.data(), static_cast<int>(c.in.size()), '?'),
              c.out);
    std::string in_place = c.in;
    UniLib::CoerceToStructurallyValid(&in_place, '?');
    EXPECT_EQ(in_place, c.out);
    std::string dst(c.in.size() + 2, '#');
    EXPECT_EQ(UniLib::CoerceToStructurallyValid(c.in.data(), static_cast<int>(c.in.size()), '?',
                                                dst.data(), static_cast<int>(dst.size())),
              static_cast<int>(c.in.size()));
    EXPECT_EQ(dst.substr(0, c.in.size()), c.out);
  }
  // Valid text comes back as the source itself.
  const std::string valid = "caf\xC3\xA9";
  char scratch[8];
  EXPECT_EQ(UTF8CoerceToStructurallyValid(valid, scratch, '?'), valid.data());
  UniLib::CoerceToStructurallyValid(static_cast<std::string*>(nullptr), '?');
}

TEST_CASE("interchange validity also excludes controls and non-characters") {
  struct Case {
    std::string text;
    bool structural;
    bool interchange;
  };
  const Case cases[] = {
      {"tab\t lf\n ff\f cr\r", true, true},
      {"vt\x0B", true, false},
      {std::string("nul\0", 4), true, false},
      {"\x7F", true, false},
      {"\xC2\x85", true, false},           // U+0085
      {"\xEF\xBF\xBE", true, false},       // U+FFFE
      {"\xF4\x8F\xBF\xBF", true, false},   // U+10FFFF
      {"\xEF\xB7\x90", true, false},       // U+FDD0
      {"\xEF\xB7\xB0", true, true},        // U+FDF0
      {"\x01", true, false},
      {"\xEF\xBF\xBD", true, true},        // U+FFFD
      {"\xED\xA0\x80", false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(UniLib::IsStructurallyValid(c.text), c.structural);
    EXPECT_EQ(UniLib::IsInterchangeValid(c.text), c.interchange);
  }
  EXPECT_EQ(UniLib::SpanInterchangeValid("abcdefghij\x01xyz"), 10);
  EXPECT(UniLib::IsInterchangeValid(char32{0x41}));
  EXPECT_FALSE(UniLib::IsInterchangeValid(char32{0xD800}));
  EXPECT_FALSE(UniLib::IsInterchangeValid(char32{0x110000}));
  EXPECT_FALSE(UniLib::IsInterchangeValid(char32{0xFFFF}));
  EXPECT_EQ(UniLib::CoerceToInterchangeValid("a\xEF\xBF\xBE" "b\x01", '?'), "a???b?");
  std::string s = "x\x7Fy";
  UniLib::CoerceToInterchangeValid(&s, ' ');
  EXPECT_EQ(s, "x y");
}

TEST_CASE("seven-bit interchange tests look at every byte") {
  struct Case {
    std::string text;
    int span;
  };
  const Case cases[] = {
      {"", 0},
      {"short", 5},
      {"exactly8", 8},
      {"0123456789abcdef\t\n", 18},
      {"0123\x01" "56789", 4},
      {"012345\x7F" "789", 6},
      {"01234567\xC3\xA9", 8},
      {"0123456789ab\x0B", 12},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(UniLib::SpanInterchangeValid7BitAscii(c.text), c.span);
    EXPECT_EQ(UniLib::IsInterchangeValid7BitAscii(c.text),
              c.span == static_cast<int>(c.text.size()));
  }
}

TEST_CASE("single-character helpers") {
  EXPECT_EQ(UniLib::OneCharLen("a"), 1);
  EXPECT_EQ(UniLib::OneCharLen("\x80"), 1);
  EXPECT_EQ(UniLib::OneCharLen("\xC3\xA9"), 2);
  EXPECT_EQ(UniLib::OneCharLen("\xE2\x82\xAC"), 3);
  EXPECT_EQ(UniLib::OneCharLen("\xF0\x9F\x98\x80"), 4);
  EXPECT(UniLib::IsTrailByte('\xBF'));
  EXPECT_FALSE(UniLib::IsTrailByte('\xC0'));
  EXPECT(UniLib::IsValidCodepoint(0));
  EXPECT(UniLib::IsValidCodepoint(0x10FFFF));
  EXPECT_FALSE(UniLib::IsValidCodepoint(0xDFFF));
  EXPECT_FALSE(UniLib::IsValidCodepoint(-1));
  EXPECT_FALSE(UniLib::IsValidCodepoint(0x110000));
  EXPECT(UniLib::IsUTF8ValidCodepoint("\xEF\xBF\xBD"));
  EXPECT_FALSE(UniLib::IsUTF8ValidCodepoint("\xED\xA0\x80"));
  EXPECT_FALSE(UniLib::IsUTF8ValidCodepoint("\xC0\x80"));
  EXPECT(UniLib::UTF8CharEqual("\xC3\xA9x", "\xC3\xA9y"));
  EXPECT_FALSE(UniLib::UTF8CharEqual("\xC3\xA9", "\xC3\xA8"));

  struct Case {
    std::string text;
    int complete;
  };
  const Case cases[] = {
      {"", 0}, {"ab\xE2\x82", 2}, {"\xC3\xA9\xA9", 2}, {"\x80\x80\x80", 0},
      {"ab", 2}, {"a\xE2\x82\xAC", 4},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(UniLib::CompleteCharLength(c.text.data(), static_cast<int>(c.text.size())),
              c.complete);
  }
}

TEST_CASE("trimming removes partial characters from both ends") {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"\xA9" "b\xC3", "b"},
      {"abc\xE2\x82", "abc"},
      {"\x80\x80", ""},
      {"", ""},
      {"ab", "ab"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xA9\xA9" "a\xE2\x82\xAC", "a\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    StringPiece s(c.in);
    UTF8TrimToChars(&s);
    EXPECT_EQ(std::string(s.data(), s.size()), c.out);
  }
}

TEST_CASE("FixUnicodeValue repairs character references") {
  struct Case {
    int32 in;
    int32 out;
  };
  const Case cases[] = {
      {0x80, 0x20AC}, {0x81, 0x20},     {0x0A, 0x0A},      {0x1F, 0x20},     {0x1FFFF, 0xFFFD},
      {0x110000, 0xFFFD}, {0x9F, 0x178}, {0x41, 0x41},     {0x7F, 0x20},     {0xD800, 0xFFFD},
      {0xFDD0, 0xFFFD}, {0xFDF0, 0xFDF0}, {-5, 0xFFFD},    {0x10FFFD, 0x10FFFD}, {0x100, 0x100},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    EXPECT_EQ(FixUnicodeValue(c.in), c.out);
  }
}

TEST_CASE("the two Latin-1 tests differ in the form feed") {
  EXPECT(UniLib::IsValidLatin1("a\f\xE9", 3));
  EXPECT_FALSE(IsValidLatin1("a\f\xE9"));
  EXPECT(IsValidLatin1("a\t\xE9"));
  EXPECT(IsValidLatin1CharStar("a\r\n", 3));
  EXPECT_FALSE(UniLib::IsValidLatin1(std::string("\x85")));
  EXPECT_FALSE(IsValidLatin1CharStar("\x01", 1));
}

TEST_CASE("coercion arguments are checked") {
  char dst[4];
  EXPECT_DEATH(UniLib::CoerceToStructurallyValid("abcdef", 6, '?', dst, 4),
               "dst_bytes >= src_bytes");
  EXPECT_DEATH(UniLib::CoerceToInterchangeValid("ab", 2, '\x01', dst, 4),
               "Check failed: replace_char >= 0x20 && replace_char <= 0x7E ");
  EXPECT_DEATH(UniLib::CoerceToInterchangeValid(StringPiece("ab"), '\x7F'),
               "Check failed: replace_char >= 0x20 && replace_char <= 0x7E ");
}

TEST_CASE("Cord validity follows characters across fragment boundaries") {
  using cord_testing::MakeCord;
  using cord_testing::Shape;
  struct Case {
    std::string bytes;
    std::vector<size_t> sizes;
    bool valid;
  };
  const std::string euro = "\xE2\x82\xAC";
  const std::string smile = "\xF0\x9F\x98\x80";
  const Case cases[] = {
      {"ab\xC3\xA9" "cd", {3}, true},                 // two-byte character split once
      {"ab" + euro + "cd", {3}, true},                // three-byte
      {"ab" + euro + "cd", {4}, true},
      {"ab" + smile + "cd", {3}, true},               // four-byte, 1 + 3
      {"ab" + smile + "cd", {5}, true},               // 3 + 1
      {"ab" + smile + "cd", {3, 1, 1}, true},         // spread over three fragments
      {"ab" + smile, {3, 1, 1}, true},
      {"abc\xC3", {3}, false},                        // ends in a lone lead byte
      {"ab\xC3" "xy", {3}, false},
      {"ab\x80" "cd", {3}, false},
      {"ab\xED\xA0\x80", {3}, false},                 // surrogate split
      {"ab" + euro.substr(0, 2) + "\xC3\xA9", {3, 1}, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.bytes);
    for (Shape shape : {Shape::kLeftDeep, Shape::kRightDeep, Shape::kBalanced}) {
      EXPECT_EQ(UniLib::CordIsStructurallyValid(MakeCord(c.bytes, c.sizes, shape)), c.valid);
    }
  }
  EXPECT(UniLib::CordIsStructurallyValid(Cord()));
  EXPECT(UniLib::CordIsStructurallyValid(Cord("short \xC3\xA9")));
}
