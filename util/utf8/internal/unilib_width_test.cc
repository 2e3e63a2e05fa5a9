#include <string>
#include <vector>

#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/utf8/internal/unilib.h"

namespace {

using testing::LogLines;

int Len(const std::string& s) { return static_cast<int>(s.size()); }

TEST_CASE("fullwidth forms become halfwidth, HTML-sensitive ones by mode") {
  struct Case {
    std::string in;
    bool plain;
    std::string out;
  };
  const Case cases[] = {
      {"\xEF\xBC\xA1\xEF\xBC\x9C", true, "A<"},                 // U+FF21 U+FF1C
      {"\xEF\xBC\xA1\xEF\xBC\x9C", false, "A&lt;"},
      {"x\xEF\xBC\x82\xEF\xBC\x86\xEF\xBC\x87\xEF\xBC\x9E", false, "x&quot;&amp;&apos;&gt;"},
      {"x\xEF\xBC\x82\xEF\xBC\x86\xEF\xBC\x87\xEF\xBC\x9E", true, "x\"&'>"},
      {"a\xE3\x80\x80" "b", true, "a b"},                          // U+3000
      {"\xEF\xBD\x9F\xEF\xBF\xA3", true, "\xE2\xA6\x85\xC2\xAF"},  // U+FF5F, U+FFE3
      {"plain \xC3\xA9 text", false, "plain \xC3\xA9 text"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    CAPTURE(c.plain);
    EXPECT_EQ(UniLib::FullwidthToHalfwidth(c.in.data(), Len(c.in), c.plain), c.out);
  }
  // Many entities need several passes of the string form.
  std::string lts, want;
  for (int i = 0; i < 100; ++i) {
    lts += "\xEF\xBC\x9C";
    want += "&lt;";
  }
  EXPECT_EQ(UniLib::FullwidthToHalfwidth(lts.data(), Len(lts), false), want);
}

TEST_CASE("fullwidth alphanumerics become ASCII with their case") {
  const std::string in = "\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBC\x93\xEF\xBC\x81";  // U+FF01 stays
  EXPECT_EQ(UniLib::FullwidthAlphanumToHalfwidth(in.data(), Len(in)), "Ab3\xEF\xBC\x81");
  // The conversion never lengthens, so it can run in place.
  std::string buf = in;
  int consumed, filled;
  UniLib::FullwidthAlphanumToHalfwidth(buf.data(), Len(buf), buf.data(), Len(buf), &consumed,
                                       &filled);
  EXPECT_EQ(buf.substr(0, static_cast<size_t>(filled)), "Ab3\xEF\xBC\x81");
  EXPECT_EQ(consumed, Len(in));
}

TEST_CASE("fullwidth katakana become halfwidth, voiced ones in two characters") {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"\xE3\x82\xAC", "\xEF\xBD\xB6\xEF\xBE\x9E"},              // U+30AC
      {"\xE3\x83\x91", "\xEF\xBE\x8A\xEF\xBE\x9F"},              // U+30D1
      {"\xE3\x80\x8E\xE3\x82\xA2\xE3\x80\x8F",                   // U+300E U+30A2 U+300F
       "\xEF\xBD\xA2\xEF\xBD\xB1\xEF\xBD\xA3"},
      {"\xE3\x82\x9B\xE3\x82\x9A", "\xEF\xBE\x9E\xEF\xBE\x9F"},  // U+309B U+309A
      {"\xE3\x81\x8C", "\xE3\x81\x8C"},                          // hiragana stays
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    EXPECT_EQ(UniLib::FullwidthKatakanaToHalfwidth(c.in.data(), Len(c.in)), c.out);
  }
  std::string many, want;
  for (int i = 0; i < 50; ++i) {
    many += "x\xE3\x82\xAC";
    want += "x\xEF\xBD\xB6\xEF\xBE\x9E";
  }
  EXPECT_EQ(UniLib::FullwidthKatakanaToHalfwidth(many.data(), Len(many)), want);
}

TEST_CASE("width buffer forms need room for the input and report their progress") {
  const std::string in = "ab\xEF\xBC\x9C" "c";
  char out[16];
  int consumed = -1, filled = -1;
  UniLib::FullwidthToHalfwidth(in.data(), Len(in), out, Len(in) - 1, true, &consumed, &filled);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(filled, 0);
  // Room for the input but not for the entity: the prefix is copied.
  UniLib::FullwidthToHalfwidth(in.data(), Len(in), out, Len(in), false, &consumed, &filled);
  EXPECT_EQ(std::string(out, static_cast<size_t>(filled)), "ab");
  EXPECT_EQ(consumed, 2);
  UniLib::FullwidthToHalfwidth(in.data(), Len(in), out, 16, false, &consumed, &filled);
  EXPECT_EQ(std::string(out, static_cast<size_t>(filled)), "ab&lt;c");
  EXPECT_EQ(consumed, Len(in));
}

TEST_CASE("width conversions report invalid input once and convert it with spaces") {
  const std::string bad = "\xEF\xBC\xA1\x80";
  LogLines log;
  EXPECT_EQ(UniLib::FullwidthToHalfwidth(bad.data(), Len(bad), true), "A ");
  EXPECT_EQ(UniLib::FullwidthAlphanumToHalfwidth(bad.data(), Len(bad)), "A ");
  EXPECT_EQ(UniLib::FullwidthKatakanaToHalfwidth(bad.data(), Len(bad)), "\xEF\xBC\xA1 ");
  REQUIRE(log.lines().size() == 3u);
  EXPECT_NE(log.lines()[0].find("Invalid UTF-8: \\xef\\xbc\\xa1\\x80"), std::string::npos);
}

}  // namespace
