#include <string.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"
#include "webutil/url/url.h"

namespace {

int Count(const Charmap& m) {
  int n = 0;
  for (int c = 0; c < 256; ++c) n += m.contains(static_cast<unsigned char>(c)) ? 1 : 0;
  return n;
}

TEST_CASE("the escape sets have their documented sizes and members") {
  EXPECT(Count(kNothingCharmap) == 0);
  EXPECT(Count(kEverythingCharmap) == 256);
  EXPECT(Count(k7BitASCIICharmap) == 128);
  EXPECT(Count(kNon7BitASCIICharmap) == 128);
  EXPECT(Count(k7BitPrintableASCIICharmap) == 95);
  EXPECT(Count(kUnreservedRFC2396Escape) == 185);
  EXPECT(Count(kUnreservedRFC3986Escape) == 190);
  EXPECT(Count(kTavrel1Escape) == 183);
  std::string form_plain;
  for (int c = 0x21; c < 0x7F; ++c) {
    if (!kTavrel1Escape.contains(static_cast<unsigned char>(c))) form_plain += static_cast<char>(c);
  }
  EXPECT(form_plain ==
        "!()*,-./0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~");
  EXPECT(kTavrel1Escape.contains(' '));
}


TEST_CASE("escaping operations follow the table of cases") {
  struct Case {
    const char* name;
    std::string (*op)(StringPiece);
    std::string input;
    std::string want;
  };
  const Case cases[] = {
      {"EscapeURL", [](StringPiece s) { return URL::EscapeURL(s); }, "a b+c/d", "a+b%2Bc/d"},
      {"EscapeString", [](StringPiece s) { return URL::EscapeString(s); }, "a b+c/d",
       "a+b%2Bc/d"},
      {"EscapeString plain", [](StringPiece s) { return URL::EscapeString(s); }, "a-b.c",
       "a-b.c"},
      {"UnescapeString", [](StringPiece s) { return URL::UnescapeString(s); }, "a+b%2Bc",
       "a b+c"},
      {"UnescapeString NUL", [](StringPiece s) { return URL::UnescapeString(s); }, "%00%2b%",
       std::string("\0+%", 3)},
      {"Unescape plus", [](StringPiece s) { return URL::Unescape(s); }, "a+b", "a+b"},
      {"EscapeURL 8bit", [](StringPiece s) { return URL::EscapeURL(s); }, "\xC3\xA9", "%C3%A9"},
      {"EscapeRFC3986 8bit", [](StringPiece s) { return URL::EscapeRFC3986(s); }, "\xC3\xA9",
       "%C3%A9"},
      {"Escape8bit", [](StringPiece s) { return URL::Escape8bit(s); }, "\xC3\xA9", "%C3%A9"},
      {"Unescape mixed", [](StringPiece s) { return URL::Unescape(s); }, "%41%2f%zz%4",
       "A/%zz%4"},
      {"EscapeRFC3986 marks", [](StringPiece s) { return URL::EscapeRFC3986(s); }, "a~*'()",
       "a~%2A%27%28%29"},
      {"Unescape7BitPrintableASCII",
       [](StringPiece s) { return URL::Unescape7BitPrintableASCII(s); }, "%20%7E%7F%C3",
       " ~%7F%C3"},
      {"Unescape8bit", [](StringPiece s) { return URL::Unescape8bit(s); }, "%41%C3",
       "%41\xC3"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT(c.op(c.input) == c.want);
  }
}

TEST_CASE("EscapeRFC2396 escapes a stray percent, normalises escapes, keeps its marks") {
  struct Case {
    const char* input;
    const char* want;
  };
  const Case cases[] = {{"%zz", "%25zz"}, {"%2f", "%2F"}, {"a~*'()", "a~*'()"}, {"", ""}};
  for (const Case& c : cases) {
    CAPTURE(c.input);
    std::string out = "junk";
    EXPECT(URL::EscapeRFC2396(StringPiece(c.input), &out));
    EXPECT(out == c.want);
    char buf[32];
    EXPECT(URL::EscapeRFC2396(c.input, static_cast<int>(strlen(c.input)), buf, sizeof(buf)));
    EXPECT(std::string(buf) == c.want);
  }
  EXPECT_FALSE(URL::EscapeRFC2396(StringPiece("a"), nullptr));
  EXPECT_FALSE(URL::EscapeRFC3986(StringPiece("a"), nullptr));
}

TEST_CASE("a char destination one byte short returns false with a terminated prefix") {
  char buf[8];
  memset(buf, 'x', sizeof(buf));
  EXPECT_FALSE(URL::Unescape("abc", 3, buf, 3));
  EXPECT(std::string(buf) == "ab");
  EXPECT(URL::Unescape("abc", 3, buf, 4));
  EXPECT(std::string(buf) == "abc");
  EXPECT_FALSE(URL::EscapeRFC2396("a b", 3, buf, 5));
  EXPECT(std::string(buf) == "a%20");
  EXPECT(URL::EscapeRFC2396("a b", 3, buf, 6));
  EXPECT(std::string(buf) == "a%20b");
  // A decoded NUL is written, then the terminator.
  EXPECT(URL::Unescape("%00", 3, buf, 4));
  EXPECT(buf[0] == '\0');
  EXPECT(buf[1] == '\0');
}

TEST_CASE("unescaping in place and into an aliased string works") {
  char buf[] = "a%41%2fb";
  EXPECT(URL::Unescape(buf, 8, buf, 9));
  EXPECT(std::string(buf) == "aA/b");
  std::string s = "x%41y";
  URL::UnescapeURL(s.data(), static_cast<int>(s.size()), &s);
  EXPECT(s == "xAy");
  std::string e = "a b";
  URL::EscapeURL(e, &e);
  EXPECT(e == "a+b");
  std::string r = "a b";
  URL::StringMungeEscapes(r, &r, kUnreservedRFC3986Escape, kNothingCharmap);
  EXPECT(r == "a%20b");
  URL::UnescapeURL("a", 1, nullptr);
}

TEST_CASE("form Escape needs room for the terminator") {
  char buf[4];
  EXPECT_FALSE(URL::Escape("abc", 3, buf, 3));
  EXPECT(URL::Escape("abc", 3, buf, 4));
  EXPECT(std::string(buf) == "abc");
  EXPECT_FALSE(URL::Escape("<", 1, buf, 3));
}

TEST_CASE("EscapeOrDefault returns the escape when it fits, else the default") {
  EXPECT(URL::EscapeOrDefault("a b", "x", 0) == "");
  EXPECT(URL::EscapeOrDefault("a b", "x", 3) == "a+b");
  EXPECT(URL::EscapeOrDefault("<", "x", 2) == "x");
  EXPECT(URL::EscapeOrDefault("<", "x", 3) == "%3C");
}

TEST_CASE("misuse of the escaping functions aborts with the condition") {
  EXPECT_DEATH(URL::EscapeOrDefault("a", "b", -1), "max_encode_length >= 0");
  EXPECT_DEATH(
      {
        char buf[8] = "abc";
        URL::MungeEscapes(StringPiece(buf, 3), buf, kTavrel1Escape, kNothingCharmap);
      },
      "src != dst || escapemap.IsZero()");
  EXPECT_DEATH(
      {
        char buf[16];
        URL::MungeEscapes("abc", buf, kTavrel1Escape, kEverythingCharmap);
      },
      "!escapemap.IntersectsWith(unescapemap)");
  EXPECT_DEATH(
      {
        char buf[8];
        URL::Escape("a", -1, buf, 8);
      },
      "srcn >= 0");
  EXPECT_DEATH(
      {
        char buf[8];
        URL::Escape("a", 1, buf, -1);
      },
      "dstn >= 0");
}

TEST_CASE("ContainsNon7BitASCII looks at every byte") {
  EXPECT_FALSE(URL::ContainsNon7BitASCII("abc", 3));
  EXPECT(URL::ContainsNon7BitASCII("ab\x80", 3));
  EXPECT_FALSE(URL::ContainsNon7BitASCII("ab\x80", 2));
}

std::string FormValue(std::string s) {
  URL::UnescapeHtmlFormValueString(&s);
  return s;
}

TEST_CASE("UnescapeHtmlFormValue decodes decimal references and leaves the rest") {
  struct Case {
    std::string input;
    std::string want;
  };
  const Case cases[] = {
      {"&#55357;&#56832;", "\xF0\x9F\x98\x80"},
      {"&#65;", "A"},
      {"&#38;&#38;", "&&"},
      {"&#38;#65;", "&#65;"},
      {"x&#150;y", "x\xE2\x80\x93y"},
      {"&#0;", " "},
      {"&#56832;", "&#56832;"},
      {"&#55357;", "&#55357;"},
      {"&#55357;&#65;", "&#55357;A"},
      {"&#65533;", "&#65533;"},
      {"&#x41;", "&#x41;"},
      {"&amp;", "&amp;"},
      {"&#;x", "&#;x"},
      {"&#65", "&#65"},
      {"&#99999999999;", "&#99999999999;"},
      {"&#65x;", "&#65x;"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.input);
    EXPECT(FormValue(c.input) == c.want);
  }
}

TEST_CASE("UnescapeHtmlFormValueWithIndexMap maps each output byte to its input position") {
  char buf[] = "a&#233;b";
  int map[8];
  const int n = URL::UnescapeHtmlFormValueWithIndexMap(buf, 8, map);
  REQUIRE(n == 4);
  EXPECT(std::string(buf, 4) == "a\xC3\xA9" "b");
  EXPECT(map[0] == 0);
  EXPECT(map[1] == 1);
  EXPECT(map[2] == 1);
  EXPECT(map[3] == 7);
}

TEST_CASE("MaybeUnescape decodes escapes of class 6 and keeps the others upper-cased") {
  char table[256];
  memset(table, URL::kClassAllowed, sizeof(table));
  table[static_cast<unsigned char>('A')] = URL::kClassUnreserved;
  struct Case {
    const char* after_percent;
    const char* want;
    int consumed;
  };
  const Case cases[] = {{"41", "A", 2}, {"2f", "%2F", 2}, {"4", "%", 0}, {"zz", "%", 0}};
  for (const Case& c : cases) {
    CAPTURE(c.after_percent);
    char out[8] = {};
    char* dst = out;
    const char* src = c.after_percent;
    URL::MaybeUnescape(table, &src, c.after_percent + strlen(c.after_percent), &dst);
    EXPECT(std::string(out, static_cast<size_t>(dst - out)) == c.want);
    EXPECT(src - c.after_percent == c.consumed);
  }
  char out[4];
  char* dst = out;
  URL::AppendEscape('\xfe', &dst);
  EXPECT(std::string(out, 3) == "%FE");
  EXPECT(dst == out + 3);
}

}  // namespace
