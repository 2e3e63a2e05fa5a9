// One table of matches with their groups, run through every submatch
// engine (and the RGX class in rgx_test.cc).
#include <memory>
#include <string>
#include <vector>

#include "testing/test.h"
#include "util/regexp/rgx/engine_cases_test_util.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/sparse_array.h"
#include "util/regexp/rgx/test_util.h"

namespace rgx {
namespace {

enum Engine { kNFA, kBitState, kOnePass };

bool RunEngine(Engine engine, Prog* prog, StringPiece text, Prog::Anchor anchor,
               Prog::MatchKind kind, StringPiece* match, int nmatch) {
  switch (engine) {
    case kNFA:
      return prog->SearchNFA(text, text, anchor, kind, match, nmatch);
    case kBitState:
      return prog->SearchBitState(text, text, anchor, kind, match, nmatch);
    case kOnePass:
      return prog->SearchOnePass(text, text, anchor, kind, match, nmatch);
  }
  return false;
}

TEST_CASE("the NFA, bit-state and one-pass engines agree on the match table") {
  for (const EngineCase& c : kEngineCases) {
    CAPTURE(std::string(c.pattern));
    CAPTURE(c.text);
    CAPTURE(c.anchor);
    CAPTURE(c.longest);
    std::unique_ptr<Prog> prog = CompilePattern(c.pattern, 0);
    REQUIRE(prog != nullptr);
    const bool onepass = prog->IsOnePass();
    for (Engine engine : {kNFA, kBitState, kOnePass}) {
      if (engine == kOnePass &&
          (!onepass || c.anchor == kAnchorNone || c.groups.size() > 5)) {
        continue;
      }
      CAPTURE(engine);
      const int n = static_cast<int>(c.groups.size());
      std::vector<StringPiece> match(n);
      const Prog::Anchor anchor = c.anchor == kAnchorNone ? Prog::kUnanchored : Prog::kAnchored;
      const Prog::MatchKind kind = c.anchor == kAnchorBoth ? Prog::kFullMatch
                                   : c.longest             ? Prog::kLongestMatch
                                                           : Prog::kFirstMatch;
      const bool matched = RunEngine(engine, prog.get(), c.text, anchor, kind, match.data(), n);
      EXPECT_EQ(matched, c.matches);
      if (matched && c.matches) CheckGroups(c, c.text, match.data(), n);
      // Only whether there is a match.
      EXPECT_EQ(RunEngine(engine, prog.get(), c.text, anchor, kind, nullptr, 0), c.matches);
    }
  }
}

TEST_CASE("one-pass programs are recognised") {
  struct Case {
    const char* pattern;
    bool onepass;
  } cases[] = {
      {"(a+)(b+)", true},    {"(a+)(a+)", false},  {"(\\w+):(\\d+)", true},
      {"(\\d+)(\\w+)", false}, {"(?i)ab", true},     {"x(a|b)y", true},
      {"(?:a|b)*b", false},  {"^abc$", true},      {"a\\b", true},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.pattern));
    std::unique_ptr<Prog> prog = CompilePattern(c.pattern, 0);
    REQUIRE(prog != nullptr);
    EXPECT_EQ(prog->IsOnePass(), c.onepass);
    EXPECT_EQ(prog->IsOnePass(), c.onepass);  // the answer is kept
  }
  // Both cases of a folding range lead on.
  std::unique_ptr<Prog> prog = CompilePattern("(?i)ab", 0);
  REQUIRE(prog->IsOnePass());
  StringPiece m;
  for (const char* text : {"AB", "ab", "aB"}) {
    CAPTURE(text);
    EXPECT(prog->SearchOnePass(text, text, Prog::kAnchored, Prog::kFullMatch, &m, 1));
  }
  EXPECT_FALSE(prog->SearchOnePass("ac", "ac", Prog::kAnchored, Prog::kFullMatch, &m, 1));
}

TEST_CASE("the one-pass tables stay within a quarter of the DFA budget") {
  std::unique_ptr<Prog> prog = CompilePattern("(\\w+):(\\d+)", 0);
  REQUIRE(prog != nullptr);
  prog->set_dfa_mem(64);
  EXPECT_FALSE(prog->IsOnePass());

  std::unique_ptr<Prog> fits = CompilePattern("(\\w+):(\\d+)", 0);
  const int64 before = fits->dfa_mem();
  REQUIRE(fits->IsOnePass());
  EXPECT_LT(fits->dfa_mem(), before);
  EXPECT_GE(fits->dfa_mem(), before - before / 4);
}

TEST_CASE("the NFA skips to the first byte and stops at a match-everything loop") {
  std::unique_ptr<Prog> prog = CompilePattern("abc", 0);
  std::string text(1 << 20, 'x');
  StringPiece m;
  EXPECT_FALSE(prog->SearchNFA(text, text, Prog::kUnanchored, Prog::kFirstMatch, &m, 1));
  text.replace(text.size() - 3, 3, "abc");
  REQUIRE(prog->SearchNFA(text, text, Prog::kUnanchored, Prog::kFirstMatch, &m, 1));
  EXPECT_EQ(m.data(), text.data() + text.size() - 3);

  std::unique_ptr<Prog> never = CompilePattern("[^\\x00-\\x{10ffff}]", 0);
  EXPECT_FALSE(never->SearchNFA("abc", "abc", Prog::kUnanchored, Prog::kFirstMatch, &m, 1));
}

TEST_CASE("Fanout counts the byte ranges reachable from each step") {
  std::unique_ptr<Prog> prog = CompilePattern("(?:ab|cd|ef)g", 0);
  REQUIRE(prog != nullptr);
  SparseArray<int> fanout(prog->size());
  prog->Fanout(&fanout);
  // The start reaches a, c and e; b, d and f each reach g.
  EXPECT_EQ(fanout.find(prog->start())->value(), 3);
  int ones = 0;
  for (const auto& iv : fanout) ones += iv.value() == 1;
  EXPECT_EQ(ones, 4);
}

}  // namespace
}  // namespace rgx
