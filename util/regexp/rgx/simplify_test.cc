#include <string>

#include "testing/test.h"
#include "util/regexp/rgx/regexp.h"

namespace rgx {
namespace {

constexpr Regexp::ParseFlags kPerl = Regexp::LikePerl;

std::string Simplified(const std::string& pattern,
                       Regexp::ParseFlags flags = kPerl) {
  std::string out;
  RegexpStatus status;
  if (!Regexp::SimplifyRegexp(pattern, flags, &out, &status)) {
    return "error: " + status.Text();
  }
  return out;
}

TEST_CASE("Adjacent repetitions of one piece coalesce") {
  struct Case {
    const char* pattern;
    const char* simplified;
  } cases[] = {
      {"a*a", "a+"},
      {"a+a", "aa+"},
      {"a?a?", "(?:aa?)?"},
      {"a*aaa", "aaa+"},
      {"a*ab", "a+b"},
      {"[ab]*[ab]", "[a-b]+"},
      {"a*?a", "a+?"},
      {"a*b*", "a*b*"},
      {"a*a*a*", "a*"},
      {"a+a+", "aa+"},
      {"a{2}a{3}", "aaaaa"},
      {"a{2,3}a?", "aa(?:aa?)?"},
      {"a*a+?", "a*a+?"},  // greediness differs
      {"(?i)a*a", "[Aa]+"},
      {"(?s).*.", ".+"},
      {".*.", "[^\\n]+"},
      {"\\C*\\C", "\\C+"},
      {"a*aab", "aa+b"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    EXPECT_EQ(Simplified(c.pattern), c.simplified);
  }
}

TEST_CASE("Counted repetition expands into plain operators") {
  struct Case {
    const char* pattern;
    const char* simplified;
  } cases[] = {
      {"a{2,5}", "aa(?:a(?:aa?)?)?"},
      {"a{0}", ""},
      {"a{1}", "a"},
      {"a{0,}", "a*"},
      {"a{1,}", "a+"},
      {"a{4,}", "aaaa+"},
      {"a{0,1}", "a?"},
      {"a{0,2}", "(?:aa?)?"},
      {"a{2,5}?", "aa(?:a(?:aa?\?)?\?)?\?"},
      {"(?:){5}", ""},
      {"(?:ab){2}", "abab"},
      {"a{2}b?", "aab?"},
      {"x(?:a{0})y", "x(?:)y"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    EXPECT_EQ(Simplified(c.pattern), c.simplified);
  }
}

TEST_CASE("Empty and full classes become no-match and any character") {
  EXPECT_EQ(Simplified("[^\\x00-\\x{10FFFF}]"), "[^\\x00-\\x{10ffff}]");
  EXPECT_EQ(Simplified("(?s:.)"), ".");
  EXPECT_EQ(Simplified("[\\x00-\\x{10FFFF}]"), ".");
  EXPECT_EQ(Simplified("[^\\x00-\\x{10FFFF}]*"), "[^\\x00-\\x{10ffff}]*");

  Regexp* re = Regexp::Parse("[^\\x00-\\x{10FFFF}]", kPerl, nullptr);
  REQUIRE(re != nullptr);
  Regexp* sre = re->Simplify();
  EXPECT_EQ(sre->op(), kRegexpNoMatch);
  sre->Decref();
  re->Decref();
}

TEST_CASE("Simplified copies share one node") {
  Regexp* re = Regexp::Parse("(a){2}", kPerl, nullptr);
  REQUIRE(re != nullptr);
  Regexp* sre = re->Simplify();
  REQUIRE(sre->op() == kRegexpConcat);
  REQUIRE(sre->nsub() == 2);
  EXPECT_EQ(sre->sub()[0], sre->sub()[1]);
  EXPECT_EQ(sre->sub()[0]->op(), kRegexpCapture);
  EXPECT(sre->simple());
  sre->Decref();
  re->Decref();
}

TEST_CASE("Simplifying a simple tree returns it with a new reference") {
  Regexp* re = Regexp::Parse("ab*c|d", kPerl, nullptr);
  REQUIRE(re != nullptr);
  EXPECT(re->simple());
  Regexp* sre = re->Simplify();
  EXPECT_EQ(sre, re);
  EXPECT_EQ(re->Ref(), 2);
  sre->Decref();
  re->Decref();
}

TEST_CASE("Sixty-six a{1000} coalesce and split into two concatenations") {
  std::string pattern;
  for (int i = 0; i < 66; i++) pattern += "a{1000}";
  Regexp* re = Regexp::Parse(pattern, kPerl, nullptr);
  REQUIRE(re != nullptr);
  Regexp* sre = re->Simplify();
  REQUIRE(sre != nullptr);
  // The coalesced concatenation keeps its one remaining piece, the repeat
  // of 66,000, which expands into 65,535 + 465 copies.
  REQUIRE(sre->op() == kRegexpConcat);
  REQUIRE(sre->nsub() == 1);
  Regexp* copies = sre->sub()[0];
  REQUIRE(copies->op() == kRegexpConcat);
  REQUIRE(copies->nsub() == 2);
  EXPECT_EQ(copies->sub()[0]->op(), kRegexpConcat);
  EXPECT_EQ(copies->sub()[0]->nsub(), 65535);
  EXPECT_EQ(copies->sub()[1]->nsub(), 465);
  EXPECT_EQ(copies->sub()[1]->sub()[0]->op(), kRegexpLiteral);
  sre->Decref();
  re->Decref();
}

TEST_CASE("SimplifyRegexp reports parse errors") {
  std::string out = "unchanged";
  RegexpStatus status;
  EXPECT_FALSE(Regexp::SimplifyRegexp("a{1001}", kPerl, &out, &status));
  EXPECT_EQ(status.code(), kRegexpRepeatSize);
  EXPECT_EQ(out, "unchanged");
  EXPECT(Regexp::SimplifyRegexp("a{2}b?", kPerl, &out, nullptr));
  EXPECT_EQ(out, "aab?");
}

}  // namespace
}  // namespace rgx
