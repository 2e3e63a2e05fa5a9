#include <string>
#include <vector>

#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/utf8/internal/unilib.h"

namespace {

using testing::LogLines;

TEST_CASE("UTF8EscapeString writes printable ASCII escapes") {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"\t\"\\", "\\t\\\"\\\\"},
      {"\n\r'", "\\n\\r\\'"},
      {"plain ~ text", "plain ~ text"},
      {"\xC3\xA9", "\\u00E9"},
      {"\xF0\x9F\x98\x80", "\\U0001F600"},
      {"\x7F", "\\u007F"},
      {std::string("\0\x1F", 2), "\\u0000\\u001F"},
      {"\xEF\xBF\xBD\xE2\x82\xAC", "\\uFFFD\\u20AC"},
      {"", ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    EXPECT_EQ(UniLib::UTF8EscapeString(c.in), c.out);
    EXPECT_EQ(UniLib::UTF8EscapeString(c.in.data(), static_cast<int>(c.in.size())), c.out);
    char buf[32];
    int consumed = -1, filled = -1;
    UniLib::UTF8EscapeString(c.in.data(), static_cast<int>(c.in.size()), buf, sizeof buf,
                             &consumed, &filled);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(filled)), c.out);
    EXPECT_EQ(consumed, static_cast<int>(c.in.size()));
  }
}

TEST_CASE("the buffer form stops before an escape that does not fit") {
  char buf[16];
  int consumed = -1, filled = -1;
  UniLib::UTF8EscapeString("\xC3\xA9", 2, buf, 4, &consumed, &filled);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(filled, 0);
  UniLib::UTF8EscapeString("\xC3\xA9xyz", 5, buf, 6, &consumed, &filled);
  EXPECT_EQ(std::string(buf, 6), "\\u00E9");
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(filled, 6);
  UniLib::UTF8EscapeString("a\tb", 3, buf, 2, &consumed, &filled);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(filled)), "a");
  EXPECT_EQ(consumed, 1);
  UniLib::UTF8EscapeString("ab", 2, buf, 0, &consumed, &filled);
  EXPECT_EQ(consumed, 0);
}

TEST_CASE("invalid UTF-8 is reported and escaped as repaired text") {
  LogLines log;
  EXPECT_EQ(UniLib::UTF8EscapeString(StringPiece("a\xFF" "b")), "a b");
  REQUIRE(log.lines().size() == 1u);
  EXPECT_NE(log.lines()[0].find("Invalid UTF-8: a\\xff\\x62"), std::string::npos);
  char buf[8];
  int consumed, filled;
  UniLib::UTF8EscapeString("\xC3" "z", 2, buf, sizeof buf, &consumed, &filled);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(filled)), " z");
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
