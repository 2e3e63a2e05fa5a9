#include "base/safe_fnmatch.h"

#include <string.h>

#include "testing/test.h"

namespace {

TEST_CASE("glob matching takes '*' for any run and '?' for one character") {
  struct Row {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Row rows[] = {
      {"a*b", "ab", true},      {"a*b", "axxb", true},     {"a*b", "axxc", false},
      {"a?", "a", false},       {"a?", "ab", true},        {"a**", "a", true},
      {"*", "", true},          {"", "", true},            {"", "a", false},
      {"net/*", "net/base/x", true}, {"net/*", "base/net", false}, {"?*", "", false},
      {"a*c*e", "abcde", true}, {"a*c*e", "abcdf", false}, {"abc", "abc", true},
      {"abc", "abcd", false},   {"x*", "x*", true},        {"*", "*", true},
  };
  for (const Row& row : rows) {
    CAPTURE(row.pattern);
    CAPTURE(row.text);
    EXPECT_EQ(SafeFNMatch_(row.pattern, strlen(row.pattern), row.text, strlen(row.text)),
              row.matches);
  }
}

TEST_CASE("only stars, or nothing, is all stars") {
  EXPECT(AllStars("", 0));
  EXPECT(AllStars("***", 3));
  EXPECT_FALSE(AllStars("**a", 3));
  EXPECT(AllStars("**a", 2));
}

}  // namespace
