#include "strings/case.h"

#include <string.h>

#include <string>

#include "strings/charset.h"
#include "testing/test.h"

namespace {

TEST_CASE("Whole-string case conversion touches ASCII letters only") {
  char c_str[] = "MiXeD \xc4\xe4 1-z";
  LowerString(c_str);
  EXPECT_EQ(std::string(c_str), "mixed \xc4\xe4 1-z");
  UpperString(c_str);
  EXPECT_EQ(std::string(c_str), "MIXED \xc4\xe4 1-Z");

  std::string s("aB\0cD", 5);
  LowerString(&s);
  EXPECT_EQ(s, std::string("ab\0cd", 5));
  UpperString(&s);
  EXPECT_EQ(s, std::string("AB\0CD", 5));

  EXPECT_EQ(strings::ToLower("Hello, World"), "hello, world");
  EXPECT_EQ(strings::ToUpper("Hello, World"), "HELLO, WORLD");
  EXPECT_EQ(strings::ToLower(StringPiece()), "");
}

TEST_CASE("LowerStringToBuf writes at most n bytes, always terminated") {
  struct Case {
    const char* input;
    int n;
    const char* expected;  // null: nothing written
  } cases[] = {
      {"ABCDEF", 4, "abc"},  {"ABCDEF", 1, ""},   {"ABCDEF", 0, nullptr},
      {"ABCDEF", -3, nullptr}, {"AB", 10, "ab"},  {"ABC", 4, "abc"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.input);
    CAPTURE(c.n);
    char buf[16];
    memset(buf, '#', sizeof buf);
    LowerStringToBuf(c.input, buf, c.n);
    if (c.expected == nullptr) {
      EXPECT_EQ(buf[0], '#');
    } else {
      EXPECT_EQ(std::string(buf), c.expected);
    }
    // Nothing beyond n bytes is touched.
    if (c.n >= 0 && c.n < 16) EXPECT_EQ(buf[c.n], '#');
  }
  char buf[4];
  UpperStringToBuf("abcdef", buf, 4);
  EXPECT_EQ(std::string(buf), "ABC");
}

TEST_CASE("TitlecaseString uppercases after each delimiter") {
  std::string s = "hello world-wide";
  TitlecaseString(&s, " ");
  EXPECT_EQ(s, "Hello World-wide");
  s = "hello world-wide";
  TitlecaseString(&s, " -");
  EXPECT_EQ(s, "Hello World-Wide");
  s = "";
  TitlecaseString(&s, " ");
  EXPECT_EQ(s, "");
}

TEST_CASE("GetCapitalization classifies the letters") {
  struct Case {
    const char* text;
    CapsType expected;
  } cases[] = {
      {"", kCapsNoAlpha},          {"123", kCapsNoAlpha},
      {"a", kCapsLower},           {"A", kCapsUpper},
      {"Ab", kCapsFirst},          {"AB", kCapsUpper},
      {"aB", kCapsMixed},          {"AbC", kCapsMixed},
      {"ABc", kCapsMixed},         {"x-ray 9", kCapsLower},
      {"Hello, world", kCapsFirst}, {"Hello, World", kCapsMixed},
      {"NASA!", kCapsUpper},       {"\xc4x", kCapsLower},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(GetCapitalization(c.text), c.expected);
  }
}

TEST_CASE("CaseCompare ignores ASCII case") {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"abc", "ABC", 0}, {"ab", "ABC", -1}, {"abc", "AB", 1},
      {"abd", "ABC", 1}, {"b", "a", 1},     {"a", "z", -25},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.a);
    CAPTURE(c.b);
    EXPECT_EQ(CaseCompare(c.a, c.b), c.expected);
  }
}

TEST_CASE("CharSet holds byte values") {
  const strings::CharSet with_nul(StringPiece("a\0b", 3));
  EXPECT(with_nul.Test('\0'));
  EXPECT(with_nul.Test('a'));
  EXPECT(with_nul.Test('b'));
  EXPECT_FALSE(with_nul.Test('c'));
  const strings::CharSet from_c_string("a");
  EXPECT_FALSE(from_c_string.Test('\0'));
  EXPECT(from_c_string.Test('a'));

  strings::CharSet set;
  for (int c = 0; c < 256; ++c) EXPECT_FALSE(set.Test(static_cast<unsigned char>(c)));
  set.Add(0xff);
  set.Add(63);
  set.Add(64);
  EXPECT(set.Test(0xff));
  EXPECT(set.Test(63));
  EXPECT(set.Test(64));
  EXPECT_FALSE(set.Test(65));
  EXPECT_EQ(strings::CharSet::Word(0xff), 3);
  EXPECT_EQ(strings::CharSet::BitMask(65), uint64{2});
}

}  // namespace
