#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "testing/test.h"
#include "util/regexp/rgx/dfa.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/regexp.h"
#include "util/regexp/rgx/rgx.h"

namespace rgx {
namespace {

// The alternation of patterns, each marked with its index.
Regexp* SetOf(const std::vector<std::string>& patterns) {
  std::vector<Regexp*> subs;
  for (size_t i = 0; i < patterns.size(); i++) {
    RegexpStatus status;
    Regexp* re = Regexp::Parse(patterns[i], Regexp::LikePerl, &status);
    REQUIRE(re != nullptr);
    Regexp* pair[2] = {re, Regexp::HaveMatch(static_cast<int>(i), Regexp::LikePerl)};
    subs.push_back(Regexp::Concat(pair, 2, Regexp::LikePerl));
  }
  return Regexp::AlternateNoFactor(subs.data(), static_cast<int>(subs.size()),
                                   Regexp::LikePerl);
}

TEST_CASE("a set program reports every pattern that matches") {
  RGX::Options options;
  options.set_max_mem(0);
  std::unique_ptr<Prog> prog(
      Prog::CompileSet(options, RGX::kAnchorNone, SetOf({"a+", "b+", "zz", "a.*b"})));
  REQUIRE(prog != nullptr);
  struct Case {
    const char* text;
    std::vector<int> ids;
  } cases[] = {
      {"xaab", {0, 1, 3}},
      {"zz", {2}},
      {"q", {}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    std::vector<int> ids;
    bool failed = true;
    const bool matched = prog->SearchDFA(c.text, c.text, Prog::kAnchored, Prog::kManyMatch,
                                         nullptr, &failed, &ids);
    EXPECT_FALSE(failed);
    EXPECT_EQ(matched, !c.ids.empty());
    std::sort(ids.begin(), ids.end());
    if (matched) EXPECT(ids == c.ids);
  }
}

TEST_CASE("a set whose DFA has no room to run compiles to nothing") {
  RGX::Options options;
  options.set_max_mem(2000);
  EXPECT_EQ(Prog::CompileSet(options, RGX::kAnchorNone, SetOf({"a+", "b+"})), nullptr);
  options.set_max_mem(0);
  std::unique_ptr<Prog> anchored(Prog::CompileSet(options, RGX::kAnchorBoth, SetOf({"ab"})));
  REQUIRE(anchored != nullptr);
  std::vector<int> ids;
  bool failed;
  EXPECT(anchored->SearchDFA("ab", "ab", Prog::kAnchored, Prog::kManyMatch, nullptr, &failed,
                             &ids));
  EXPECT_FALSE(anchored->SearchDFA("abc", "abc", Prog::kAnchored, Prog::kManyMatch, nullptr,
                                   &failed, &ids));
}

TEST_CASE("DFA states dump as text") {
  EXPECT_EQ(DFA::DumpState(nullptr), "_");
  EXPECT_EQ(DFA::DumpState(DFA::DeadState), "X");
  EXPECT_EQ(DFA::DumpState(DFA::FullMatchState), "*");
}

}  // namespace
}  // namespace rgx
