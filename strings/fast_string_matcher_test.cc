#include "strings/fast_string_matcher.h"

#include <string>
#include <vector>

#include "strings/memutil.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using strings::FastStringMatcher;

std::vector<long> Offsets(const std::vector<const char*>& hits, const char* text) {
  std::vector<long> offsets;
  for (const char* hit : hits) offsets.push_back(hit - text);
  return offsets;
}

TEST_CASE("FastStringMatcher finds every match, overlapping ones included") {
  const std::string text = "aaaa";
  FastStringMatcher aa("aa");
  EXPECT(aa.MatchOne(text) == text.data());
  EXPECT_EQ(Offsets(aa.MatchAll(text), text.data()), (std::vector<long>{0, 1, 2}));

  struct {
    const char* pattern;
    const char* text;
    std::vector<long> want;
  } cases[] = {
      {"a", "banana", {1, 3, 5}},
      {"ana", "banana", {1, 3}},
      {"banana", "banana", {0}},
      {"bananas", "banana", {}},
      {"xyz", "", {}},
      {"needle", "haystack with a needle and another needle", {16, 35}},
      {"ab", "aab", {1}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.pattern);
    CAPTURE(c.text);
    FastStringMatcher m(c.pattern);
    EXPECT_EQ(Offsets(m.MatchAll(c.text), c.text), c.want);
    const char* one = m.MatchOne(c.text);
    EXPECT_EQ(one == nullptr ? -1 : one - c.text, c.want.empty() ? -1 : c.want[0]);
  }
}

TEST_CASE("FastStringMatcher agrees with memmatch on generated texts") {
  // Long patterns take skips near the 255-byte cap.
  std::string text;
  for (int i = 0; i < 5000; ++i) text.push_back(static_cast<char>('a' + (i * 7 + i / 13) % 5));
  for (size_t len : {1u, 2u, 3u, 8u, 40u, 300u}) {
    for (size_t start : {0u, 17u, 1234u, 5000u - 300u}) {
      const std::string pattern = text.substr(start, len);
      CAPTURE(len);
      CAPTURE(start);
      FastStringMatcher m(pattern);
      EXPECT(m.MatchOne(text) == memmatch(text.data(), text.size(), pattern.data(), len));
    }
  }
}

TEST_CASE("FastStringMatcher needs a pattern") {
  EXPECT_DEATH(FastStringMatcher(""), "Check failed: pattern_.length() >= 1");
}

}  // namespace
