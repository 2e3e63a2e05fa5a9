#include <memory>
#include <string>

#include "testing/test.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/rgx.h"
#include "util/regexp/rgx/test_util.h"

namespace rgx {
namespace {

TEST_CASE("the longest-match DFA bounds the strings a match begins with") {
  std::unique_ptr<Prog> prog = CompilePattern("a+", 0);
  REQUIRE(prog != nullptr);
  std::string min, max;
  REQUIRE(prog->PossibleMatchRange(&min, &max, 10));
  EXPECT_EQ(min, "a");
  EXPECT_EQ(max, "aab");  // stopped at a repeated state and rounded up
  EXPECT_FALSE(prog->PossibleMatchRange(&min, &max, 0));

  std::unique_ptr<Prog> never = CompilePattern("[^\\x00-\\x{10ffff}]", 0);
  REQUIRE(never->PossibleMatchRange(&min, &max, 10));
  EXPECT_EQ(min, "");
  EXPECT_EQ(max, "");

  // Every Latin-1 string matches: no maximum exists. In UTF-8 no match
  // begins with a byte above f4.
  std::unique_ptr<Prog> all =
      CompilePattern("(?s).*", 0, false, Regexp::LikePerl | Regexp::Latin1);
  EXPECT_FALSE(all->PossibleMatchRange(&min, &max, 10));
  std::unique_ptr<Prog> utf8 = CompilePattern("(?s).*", 0);
  REQUIRE(utf8->PossibleMatchRange(&min, &max, 10));
  EXPECT_EQ(min, "");
  EXPECT_EQ(max.substr(0, 2), "\xf4\x8f");
}

TEST_CASE("RGX::PossibleMatchRange starts from the required prefix") {
  struct Case {
    const char* pattern;
    int maxlen;
    bool ok;
    const char* min;
    const char* max;
  } cases[] = {
      {"^abcdef", 3, true, "abc", "abd"},
      {"(?i)^abcdef", 3, true, "ABC", "abd"},
      {"^abc", 10, true, "abc", "abc"},
      {"abc|abd", 10, true, "abc", "abd"},
      {"a+hello", 10, true, "aa", "ahello"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    RGX re(c.pattern);
    REQUIRE(re.ok());
    std::string min = "x", max = "x";
    EXPECT_EQ(re.PossibleMatchRange(&min, &max, c.maxlen), c.ok);
    if (c.ok) {
      EXPECT_EQ(min, c.min);
      EXPECT_EQ(max, c.max);
    }
  }
  std::string min, max;
  RGX all("(?s).*", RGX::Options(RGX::kCannedLatin1));
  EXPECT_FALSE(all.PossibleMatchRange(&min, &max, 10));
  RGX bad("a(", RGX::Options(RGX::kCannedQuiet));
  EXPECT_FALSE(bad.PossibleMatchRange(&min, &max, 10));
}

}  // namespace
}  // namespace rgx
