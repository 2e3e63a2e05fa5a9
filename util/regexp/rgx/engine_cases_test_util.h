// The table of matches that every submatch engine and the RGX class must
// agree on: pattern, text, anchoring, leftmost-first or leftmost-longest,
// and the expected groups (null: the group did not take part).
#ifndef UTIL_REGEXP_RGX_ENGINE_CASES_TEST_UTIL_H_
#define UTIL_REGEXP_RGX_ENGINE_CASES_TEST_UTIL_H_

#include <string>
#include <vector>

#include "strings/stringpiece.h"
#include "testing/test.h"

namespace rgx {

enum CaseAnchor { kAnchorNone, kAnchorStart, kAnchorBoth };

struct EngineCase {
  const char* pattern;
  std::string text;
  CaseAnchor anchor;
  bool longest;
  bool matches;
  std::vector<const char*> groups;  // [0] the whole match
};

inline const std::vector<EngineCase> kEngineCases = {
    {"a|ab", "ab", kAnchorStart, false, true, {"a"}},
    {"a|ab", "ab", kAnchorStart, true, true, {"ab"}},
    {"a|ab", "ab", kAnchorBoth, false, true, {"ab"}},
    {"(a+)(b+)?", "aab", kAnchorStart, false, true, {"aab", "aa", "b"}},
    {"(a+)(b+)?", "aa", kAnchorStart, false, true, {"aa", "aa", nullptr}},
    {"(a+)(b+)", "aabbb", kAnchorStart, false, true, {"aabbb", "aa", "bbb"}},
    {"(a+)(b+)", "aabbbc", kAnchorBoth, false, false, {"", "", ""}},
    {"(a+)(a+)", "aaa", kAnchorStart, false, true, {"aaa", "aa", "a"}},
    {"(a+?)(a+)", "aaa", kAnchorStart, false, true, {"aaa", "a", "aa"}},
    {"(\\w+):(\\d+)", "key:42", kAnchorStart, false, true, {"key:42", "key", "42"}},
    {"(\\w+):(\\d+)", "key:42", kAnchorBoth, false, true, {"key:42", "key", "42"}},
    {"(\\w+):(\\d+)", "key:x", kAnchorStart, false, false, {""}},
    {"x*", "abc", kAnchorNone, false, true, {""}},
    {"b+", "abbbc", kAnchorNone, false, true, {"bbb"}},
    {"(a*)+", "b", kAnchorNone, false, true, {"", ""}},
    {"ab", "abc", kAnchorBoth, false, false, {""}},
    {"abc$", "xabc", kAnchorNone, false, true, {"abc"}},
    {"abc$", "abcx", kAnchorNone, false, false, {""}},
    {"(?i)ab", "AB", kAnchorStart, false, true, {"AB"}},
    {"(a)|b", "b", kAnchorNone, false, true, {"b", nullptr}},
    {"(?s)a(.*)", "xa\nbc", kAnchorNone, false, true, {"a\nbc", "\nbc"}},
    {"a(.*?)b", "aXbYb", kAnchorNone, false, true, {"aXb", "X"}},
    {"a(.*?)b", "aXbYb", kAnchorNone, true, true, {"aXbYb", "XbY"}},
    {"(ab|abcd)|bcdef", "abcdef", kAnchorNone, true, true, {"abcd", "abcd"}},
    {"\\bfoo\\b", "a foo", kAnchorNone, false, true, {"foo"}},
    {"\\bfoo\\b", "afoo", kAnchorNone, false, false, {""}},
    {"(?m)^(\\w+)$", "x y\nyz", kAnchorNone, false, true, {"yz", "yz"}},
    {"(\\d+)-(\\d+)", "tel 555-1234 x", kAnchorNone, false, true, {"555-1234", "555", "1234"}},
    {"caf(\\x{e9})", "un caf\xc3\xa9", kAnchorNone, false, true, {"caf\xc3\xa9", "\xc3\xa9"}},
    {"", "", kAnchorBoth, false, true, {""}},
    {"(a)(b)(c)(d)(e)(f)", "abcdef", kAnchorStart, false, true,
     {"abcdef", "a", "b", "c", "d", "e", "f"}},
};

// Checks that match[0..n) are the case's groups, as views into text.
inline void CheckGroups(const EngineCase& c, const std::string& text, const StringPiece* match,
                        int n) {
  for (int i = 0; i < n; i++) {
    CAPTURE(i);
    if (c.groups[i] == nullptr) {
      EXPECT(match[i].data() == nullptr);
    } else {
      REQUIRE(match[i].data() != nullptr);
      EXPECT(match[i].data() >= text.data());
      EXPECT(match[i].data() + match[i].size() <= text.data() + text.size());
      EXPECT_EQ(std::string(match[i].data(), match[i].size()), c.groups[i]);
    }
  }
}

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_ENGINE_CASES_TEST_UTIL_H_
