#include "util/glob/glob.h"

#include <string>
#include <vector>

#include "testing/test.h"

namespace util {
namespace {

GlobOptions Options(bool dot, bool underscore, bool double_star) {
  GlobOptions o;
  o.match_leading_dot = dot;
  o.match_leading_underscore = underscore;
  o.double_star = double_star;
  return o;
}

TEST_CASE("globs translate to anchored regular expressions") {
  const GlobOptions defaults;
  struct Case {
    const char* glob;
    GlobOptions options;
    const char* regexp;
  };
  const Case cases[] = {
      {"*.txt", defaults, R"(^(?:[^./][^/]*|)\.txt$)"},
      {"*.txt", Options(true, false, false), R"(^(?:[^_/][^/]*|)\.txt$)"},
      {"*.txt", Options(true, true, false), R"(^[^/]*\.txt$)"},
      {"*.txt", Options(false, false, false), R"(^(?:[^._/][^/]*|)\.txt$)"},
      {"a*b", defaults, R"(^a[^/]*b$)"},
      {"dir/**/x", Options(false, true, true), R"(^dir/(?:[^.].*)?/x$)"},
      {"dir/**/x", Options(true, true, true), R"(^dir/.*/x$)"},
      {"dir/**/x", defaults, R"(^dir/(?:[^./][^/]*|)[^/]*/x$)"},
      {"a/?b", defaults, R"(^a/[^./]b$)"},
      {"a?", defaults, R"(^a[^/]$)"},
      {"[!a-z]", defaults, R"(^[^/a-z]$)"},
      {"[+-9]", defaults, R"(^[+-.0-9]$)"},
      {"[/-9]", defaults, R"(^[0-9]$)"},
      {"[a/b]", defaults, R"(^[ab]$)"},
      {"[[:alpha:]]", defaults, R"(^[[-[:alpha:]]$)"},
      {"[]", defaults, R"(^\[]$)"},
      {"[abc", defaults, R"(^\[abc$)"},
      {"x[", defaults, R"(^x\[$)"},
      {"a\\", defaults, R"(^a\\$)"},
      {"a\\*b", defaults, R"(^a\*b$)"},
      {"$()+.^{|}", defaults, R"(^\$\(\)\+\.\^\{\|\}$)"},
      {"", defaults, R"(^$)"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.glob);
    EXPECT_EQ(GlobToRegexp(c.glob, c.options), c.regexp);
  }
}

TEST_CASE("brace groups expand in lexical order of their alternatives") {
  struct Case {
    const char* pattern;
    std::vector<std::string> expansions;
  };
  const Case cases[] = {
      {"a{b,c}d", {"abd", "acd"}},
      {"{a,b}{c,d}", {"ac", "ad", "bc", "bd"}},
      {"x{a,{b,c}}y", {"xay", "xby", "xcy"}},
      {"a{b,c", {"ab", "ac"}},
      {"a}b", {"a}b"}},
      {"a{}b", {"ab"}},
      {"plain", {"plain"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.pattern);
    std::vector<std::string> out = {"kept"};
    ExpandBraces(c.pattern, &out);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.expansions.begin(), c.expansions.end());
    EXPECT_EQ(out, expected);
  }
}

TEST_CASE("GlobEscape protects the wildcard characters and the backslash only") {
  EXPECT_EQ(GlobEscape("a*b?[c]\\d"), "a\\*b\\?\\[c]\\\\d");
  EXPECT_EQ(GlobEscape("{x,y}"), "{x,y}");
  // An escaped text matches itself.
  EXPECT_EQ(GlobToRegexp(GlobEscape("f*[1].txt"), GlobOptions()), R"(^f\*\[1]\.txt$)");
}

}  // namespace
}  // namespace util
