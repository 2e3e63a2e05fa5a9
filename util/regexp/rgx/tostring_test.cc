#include <string>
#include <vector>

#include "base/stringprintf.h"
#include "testing/test.h"
#include "util/regexp/rgx/regexp.h"

namespace rgx {
namespace {

constexpr Regexp::ParseFlags kPerl = Regexp::LikePerl;
constexpr Regexp::ParseFlags kPosix = Regexp::NoParseFlags;

std::string Print(const std::string& pattern, Regexp::ParseFlags flags) {
  RegexpStatus status;
  Regexp* re = Regexp::Parse(pattern, flags, &status);
  if (re == nullptr) return "error: " + status.Text();
  std::string s = re->ToString();
  re->Decref();
  return s;
}

struct PrintCase {
  const char* pattern;
  Regexp::ParseFlags flags;
  const char* printed;
};

void CheckPrints(const std::vector<PrintCase>& cases) {
  for (const PrintCase& c : cases) {
    CAPTURE(std::string(c.pattern));
    EXPECT_EQ(Print(c.pattern, c.flags), c.printed);
  }
}

TEST_CASE("Trees print back with only the parentheses precedence needs") {
  CheckPrints({
      {"a(?:b|c)*d", kPerl, "a[b-c]*d"},
      {"(?:ab)*", kPerl, "(?:ab)*"},
      {"a**", kPosix, "(?:a*)*"},
      {"(?P<x>a)+?", kPerl, "(?P<x>a)+?"},
      {"a|", kPerl, "a|(?:)"},
      {"", kPerl, ""},
      {"()", kPerl, "()"},
      {"(a|b)c", kPerl, "([a-b])c"},
      {"(?:a|bc)d", kPerl, "(?:a|bc)d"},
      {"a(bc)+", kPerl, "a(bc)+"},
      {"(?:a+)?", kPerl, "(?:a+)?"},
      {"a{2,}", kPerl, "a{2,}"},
      {"a{2}", kPerl, "a{2}"},
      {"a{2,3}?", kPerl, "a{2,3}?"},
      {"(?:ab){2}", kPerl, "(?:ab){2}"},
      {"a*?b+?c??", kPerl, "a*?b+?c??"},
  });
}

TEST_CASE("Literals print escaped where the syntax needs it") {
  CheckPrints({
      {"\\-", kPerl, "\\-"},
      {"\\]", kPerl, "\\]"},
      {"\\0", kPerl, "\\x00"},
      {"\xc3\xa9", kPerl, "\\xe9"},
      {"\xe1\xba\x9e", kPerl, "\\x{1e9e}"},
      {"\\n", kPerl, "\\n"},
      {"\\t\\r\\f\\v", kPerl, "\\t\\r\\f\\x0b"},
      {"\\.\\*\\(\\)\\{\\}\\[\\+\\?\\|\\^\\$\\\\", kPerl,
       "\\.\\*\\(\\)\\{\\}\\[\\+\\?\\|\\^\\$\\\\"},
      {"(?i)abc", kPerl, "[Aa][Bb][Cc]"},
      {"(?i)k", kPerl, "[Kk\\x{212a}]"},
      {"(?i)1", kPerl, "1"},
      {"[\\-\\]\\[\\^\\\\]", kPerl, "[\\-\\[-\\^]"},
  });
}

TEST_CASE("Classes holding U+FFFE print negated") {
  CheckPrints({
      {"[^a]", kPerl, "[^a]"},
      {"[b-d\\x{fffe}]", kPerl, "[^\\x00-ae-\\x{fffd}\\x{ffff}-\\x{10ffff}]"},
      {"[^\\x00-\\x{10ffff}]", kPerl, "[^\\x00-\\x{10ffff}]"},
      {"[\\x00-\\x{10ffff}]", kPerl, "[\\x00-\\x{10ffff}]"},
      {"[a-c]", kPerl, "[a-c]"},
      {".", kPerl, "[^\\n]"},
      {"(?s).", kPerl, "."},
  });
}

TEST_CASE("Anchors and boundaries print in their unambiguous forms") {
  CheckPrints({
      {"\\z", kPerl, "\\z"},
      {"$", kPerl, "(?-m:$)"},
      {"\\A", kPerl, "(?-m:^)"},
      {"^", kPerl, "(?-m:^)"},
      {"(?m)^$", kPerl, "^$"},
      {"\\b\\B", kPerl, "\\b\\B"},
      {"\\C", kPerl, "\\C"},
  });
}

TEST_CASE("Printing stops after 100,000 visits and says so") {
  // 150,000 alternatives of two-rune strings with distinct first runes.
  std::string pattern;
  for (int i = 0; i < 150000; i++) {
    if (i > 0) pattern += "|";
    StringAppendF(&pattern, "\\x{%x}y", 0x10000 + i);
  }
  RegexpStatus status;
  Regexp* re = Regexp::Parse(pattern, kPerl, &status);
  REQUIRE_MESSAGE(re != nullptr, status.Text());
  const std::string s = re->ToString();
  const std::string mark = " [truncated]";
  REQUIRE(s.size() > mark.size());
  EXPECT_EQ(s.substr(s.size() - mark.size()), mark);
  re->Decref();

  // A small tree is printed whole.
  EXPECT_EQ(Print("abc|def", kPerl), "abc|def");
}

}  // namespace
}  // namespace rgx
