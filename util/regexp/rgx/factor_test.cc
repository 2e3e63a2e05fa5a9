#include <string>
#include <vector>

#include "testing/test.h"
#include "util/regexp/rgx/regexp.h"

namespace rgx {
namespace {

constexpr Regexp::ParseFlags kPerl = Regexp::LikePerl;

std::string Print(const std::string& pattern,
                  Regexp::ParseFlags flags = kPerl) {
  RegexpStatus status;
  Regexp* re = Regexp::Parse(pattern, flags, &status);
  if (re == nullptr) return "error: " + status.Text();
  std::string s = re->ToString();
  re->Decref();
  return s;
}

TEST_CASE("Parsed alternations are factored") {
  struct Case {
    const char* pattern;
    const char* printed;
  } cases[] = {
      // Common literal prefixes, then merged single characters.
      {"abc|abd", "ab[c-d]"},
      {"abc|abd|aef|bcx|bcy", "a(?:b[c-d]|ef)|bc[x-y]"},
      {"abc|ab", "ab(?:c|(?:))"},
      // Single characters and classes become one class.
      {"a|b|c", "[a-c]"},
      {"a|(?i)b", "[Ba-b]"},
      {"a|[x-z]|b", "[a-bx-z]"},
      // Different fold flags do not share a prefix.
      {"ab|(?i)ab", "ab|[Aa][Bb]"},
      // Only fixed-width leading pieces are shared.
      {"\\d+x|\\d+y", "[0-9]+x|[0-9]+y"},
      {"\\dx|\\dy", "[0-9][x-y]"},
      {"^a|^b", "(?-m:^)[a-b]"},
      {"a{2}x|a{2}y", "a{2}[x-y]"},
      {"a{2,3}x|a{2,3}y", "a{2,3}x|a{2,3}y"},
      // Runs of empty alternatives keep one.
      {"a||b", "a|(?:)|b"},
      {"(?:)|(?:)", ""},
      {"a|||", "a|(?:)"},
      // Order is kept: only neighbours are factored.
      {"ab|c|ad", "ab|c|ad"},
      // Removing a prefix empties concatenations of two or more pieces.
      {"ab(c)|ab(d)", "ab(?:(c)|(d))"},
      {"ab(c)d|ab(e)f", "ab(?:(c)d|(e)f)"},
      {"\\bx(y)|\\bz(w)", "\\b(?:x(y)|z(w))"},
      {"\\b|\\b", "\\b(?:)"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    EXPECT_EQ(Print(c.pattern), c.printed);
  }
}

TEST_CASE("A newline written as an alternative stays in the merged class") {
  EXPECT_EQ(Print("a|\\n", Regexp::NoParseFlags), "[\\na]");
  EXPECT_EQ(Print("a|\\n|b", kPerl), "[\\na-b]");
}

TEST_CASE("The depth budget bounds nested factoring") {
  RegexpStatus status;
  std::vector<Regexp*> subs;
  for (const char* s : {"ab", "ac"}) {
    Regexp* re = Regexp::Parse(s, kPerl, &status);
    REQUIRE(re != nullptr);
    subs.push_back(re);
  }
  // Depth 1: the prefix is factored, the inner alternatives are not merged.
  const int n = Regexp::FactorAlternationRecursive(subs.data(), 2, kPerl, 1);
  REQUIRE(n == 1);
  EXPECT_EQ(subs[0]->ToString(), "a(?:b|c)");
  subs[0]->Decref();

  subs.clear();
  for (const char* s : {"ab", "ac"}) subs.push_back(Regexp::Parse(s, kPerl, &status));
  EXPECT_EQ(Regexp::FactorAlternationRecursive(subs.data(), 2, kPerl, 0), 2);
  subs[0]->Decref();
  subs[1]->Decref();

  subs.clear();
  for (const char* s : {"ab", "ac"}) subs.push_back(Regexp::Parse(s, kPerl, &status));
  EXPECT_EQ(Regexp::FactorAlternation(subs.data(), 2, kPerl), 1);
  EXPECT_EQ(subs[0]->ToString(), "a[b-c]");
  subs[0]->Decref();
}

TEST_CASE("Alternate factors and AlternateNoFactor does not") {
  RegexpStatus status;
  Regexp* subs[2] = {Regexp::Parse("x", kPerl, &status),
                     Regexp::Parse("y", kPerl, &status)};
  Regexp* re = Regexp::Alternate(subs, 2, kPerl);
  EXPECT_EQ(re->ToString(), "[x-y]");
  re->Decref();
  Regexp* subs2[2] = {Regexp::Parse("x", kPerl, &status),
                      Regexp::Parse("y", kPerl, &status)};
  re = Regexp::AlternateNoFactor(subs2, 2, kPerl);
  EXPECT_EQ(re->ToString(), "x|y");
  re->Decref();
}

}  // namespace
}  // namespace rgx
