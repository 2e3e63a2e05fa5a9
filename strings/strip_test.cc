#include "strings/strip.h"

#include <string.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("Prefix and suffix stripping") {
  EXPECT_EQ(StripPrefixString("foobar", "foo"), "bar");
  EXPECT_EQ(StripPrefixString("foobar", "bar"), "foobar");
  EXPECT_EQ(StripSuffixString("foobar", "bar"), "foo");
  EXPECT_EQ(StripSuffixString("foobar", "foo"), "foobar");
  std::string result;
  EXPECT(TryStripPrefixString("foobar", "foo", &result));
  EXPECT_EQ(result, "bar");
  EXPECT_FALSE(TryStripPrefixString("foobar", "x", &result));
  EXPECT_EQ(result, "foobar");
  // The input may view the result's own bytes.
  EXPECT(TryStripPrefixString(result, "foo", &result));
  EXPECT_EQ(result, "bar");
  result = "foobar";
  EXPECT(TryStripSuffixString(result, "bar", &result));
  EXPECT_EQ(result, "foo");
  EXPECT_FALSE(TryStripSuffixString(result, "x", &result));
  EXPECT_EQ(result, "foo");
}

TEST_CASE("ReplaceCharacters") {
  std::string s = "a-b_c d";
  ReplaceCharacters(&s, "-_ ", '.');
  EXPECT_EQ(s, "a.b.c.d");
  char buf[] = "x,y;z";
  ReplaceCharacters(buf, 3, ",;", '+');
  EXPECT_EQ(std::string(buf), "x+y;z");
}

TEST_CASE("Whitespace stripping") {
  const char* text = "  \tab c \n ";
  long length = static_cast<long>(strlen(text));
  StripWhitespace(&text, &length);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "ab c");
  std::string s = " \v x y \r\n";
  StripWhitespace(&s);
  EXPECT_EQ(s, "x y");
  s = " \t ";
  StripWhitespace(&s);
  EXPECT_EQ(s, "");
  s = "  a b  ";
  StripLeadingWhitespace(&s);
  EXPECT_EQ(s, "a b  ");
  StripTrailingWhitespace(&s);
  EXPECT_EQ(s, "a b");
  EXPECT(StripLeadingWhitespace(" \t ") == nullptr);
  EXPECT(StripLeadingWhitespace("") == nullptr);
  const char* word = "  w";
  EXPECT(StripLeadingWhitespace(word) == word + 2);
  char mutable_word[] = " m";
  EXPECT(StripLeadingWhitespace(mutable_word) == mutable_word + 1);
}

TEST_CASE("StripTrailingNewline") {
  std::string s = "a\r\n";
  EXPECT(StripTrailingNewline(&s));
  EXPECT_EQ(s, "a");
  s = "a\n";
  EXPECT(StripTrailingNewline(&s));
  EXPECT_EQ(s, "a");
  s = "\r";
  EXPECT_FALSE(StripTrailingNewline(&s));
  EXPECT_EQ(s, "\r");
  s = "";
  EXPECT_FALSE(StripTrailingNewline(&s));
}

TEST_CASE("Bracket and markup stripping") {
  struct Case {
    const char* in;
    const char* out;
  } brackets[] = {
      {"a(b)c(d", "ac(d"}, {"a(b(x)d)e", "ad)e"}, {"(x)", ""},
      {"no brackets", "no brackets"}, {")(", ")("}, {"", ""},
  };
  for (const Case& c : brackets) {
    CAPTURE(c.in);
    std::string s = c.in;
    StripBrackets('(', ')', &s);
    EXPECT_EQ(s, c.out);
  }
  std::string curly = "a{b}c";
  StripCurlyBraces(&curly);
  EXPECT_EQ(curly, "ac");

  Case markup[] = {
      {"x<b>y</b>z", "xyz"}, {"x<y", "x"}, {"<>", ""}, {"a>b", "a>b"},
  };
  for (const Case& c : markup) {
    CAPTURE(c.in);
    std::string s = c.in;
    StripMarkupTags(&s);
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(OutputWithMarkupTagsStripped(c.in), c.out);
  }
}

TEST_CASE("Trimming byte sets") {
  std::string s = "xxyhelloyx";
  EXPECT_EQ(TrimStringLeft(&s, "xy"), 3u);
  EXPECT_EQ(s, "helloyx");
  EXPECT_EQ(TrimStringRight(&s, "xy"), 2u);
  EXPECT_EQ(s, "hello");
  EXPECT_EQ(TrimStringLeft(&s, ""), 0u);

  struct Case {
    const char* in;
    const char* remove;
    const char* out;
  } runs[] = {
      {"  a   b  ", " ", "a b"},
      {"--a-+b--", "+-", "a+b"},
      {"abc", " ", "abc"},
      {"   ", " ", ""},
  };
  for (const Case& c : runs) {
    CAPTURE(c.in);
    std::string t = c.in;
    TrimRunsInString(&t, c.remove);
    EXPECT_EQ(t, c.out);
  }
}

TEST_CASE("RemoveExtraWhitespace keeps the last byte of inner runs") {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  a  b  ", "a b"}, {"a \tb", "a\tb"}, {"     ", ""},
      {"", ""},            {"ab", "ab"},      {" x ", "x"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    std::string s = c.in;
    RemoveExtraWhitespace(&s);
    EXPECT_EQ(s, c.out);
  }
  EXPECT_DEATH(RemoveExtraWhitespace(nullptr), "s != __null");
}

TEST_CASE("Removing bytes") {
  std::string s = "a//b///c";
  EXPECT_EQ(StripDupCharacters(&s, '/', 0), 3);
  EXPECT_EQ(s, "a/b/c");
  s = "//a//b";
  EXPECT_EQ(StripDupCharacters(&s, '/', 3), 1);
  EXPECT_EQ(s, "//a/b");
  s = "//a";
  EXPECT_EQ(StripDupCharacters(&s, '/', -5), 1);
  EXPECT_EQ(s, "/a");

  s = std::string("a\0b\0", 4);
  RemoveNullsInString(&s);
  EXPECT_EQ(s, "ab");

  char c_str[] = "banana";
  EXPECT_EQ(strrm(c_str, 'a'), 3);
  EXPECT_EQ(std::string(c_str), "bnn");
  char mem[] = {'x', 'a', 'x', 'b'};
  EXPECT_EQ(memrm(mem, 4, 'x'), 2);
  EXPECT_EQ(std::string(mem, 2), "ab");
  char many[] = "hello world";
  EXPECT_EQ(strrmm(many, "lo"), 6);
  EXPECT_EQ(std::string(many), "he wrd");
  std::string str = "hello world";
  EXPECT_EQ(strrmm(&str, "lo"), 6);
  EXPECT_EQ(str, "he wrd");
  EXPECT_EQ(strrmm(&str, "xyz"), 6);
  EXPECT_EQ(str, "he wrd");
}

}  // namespace
