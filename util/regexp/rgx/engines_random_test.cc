// Random small patterns and texts from a fixed seed, run through every
// engine: they must agree on whether there is a match and where, and the
// two leftmost-first submatch engines on every group.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/test.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/rgx.h"
#include "util/regexp/rgx/test_util.h"

namespace rgx {
namespace {

class PatternMaker {
 public:
  explicit PatternMaker(uint32 seed) : rng_(seed) {}

  std::string Make(int depth) {
    const int pick = Pick(depth > 0 ? 10 : 5);
    switch (pick) {
      case 0: return "a";
      case 1: return "b";
      case 2: return Pick(2) ? "." : "[ab]";
      case 3: return Pick(3) == 0 ? "^" : Pick(2) ? "$" : "\\b";
      case 4: return "";
      case 5: return Make(depth - 1) + Make(depth - 1);
      case 6: return Make(depth - 1) + "|" + Make(depth - 1);
      case 7: return "(" + Make(depth - 1) + ")";
      case 8: return "(?:" + Make(depth - 1) + ")" + Quantifier();
      default: return "(" + Make(depth - 1) + ")" + Quantifier();
    }
  }

  std::string Text() {
    std::string s;
    const int n = Pick(7);
    for (int i = 0; i < n; i++) s += "ab c"[Pick(4)];
    return s;
  }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32>(n)); }

  std::string Quantifier() {
    static const char* const kQuantifiers[] = {"*", "+", "?", "{1,2}", "*?", "+?", "??", ""};
    return kQuantifiers[Pick(8)];
  }

  std::mt19937 rng_;
};

std::string Show(const StringPiece& text, const StringPiece& m) {
  if (m.data() == nullptr) return "(?,?)";
  return "(" + std::to_string(m.data() - text.data()) + "," +
         std::to_string(m.data() + m.size() - text.data()) + ")";
}

std::string ShowAll(const StringPiece& text, const std::vector<StringPiece>& v) {
  std::string s;
  for (const StringPiece& m : v) s += Show(text, m);
  return s;
}

TEST_CASE("every engine agrees on random patterns and texts") {
  PatternMaker maker(20261217);
  int compared = 0;
  for (int i = 0; i < 400; i++) {
    const std::string pattern = maker.Make(3);
    RGX::Options quiet(RGX::kCannedQuiet);
    RGX re(pattern, quiet);
    if (!re.ok()) continue;  // e.g. a repetition of an empty-width assertion
    std::unique_ptr<Prog> prog = CompilePattern(pattern, 0);
    REQUIRE(prog != nullptr);
    const bool onepass = prog->IsOnePass();
    const int n = 1 + re.NumberOfCapturingGroups();
    for (int t = 0; t < 4; t++) {
      const std::string s = maker.Text();
      const StringPiece text(s);
      for (Prog::Anchor anchor : {Prog::kUnanchored, Prog::kAnchored}) {
        for (Prog::MatchKind kind : {Prog::kFirstMatch, Prog::kLongestMatch}) {
          CAPTURE(pattern);
          CAPTURE(s);
          CAPTURE(anchor);
          CAPTURE(kind);
          std::vector<StringPiece> nfa(n), bits(n), one(n), rgx_groups(n);
          const bool nfa_ok = prog->SearchNFA(text, text, anchor, kind, nfa.data(), n);
          const bool bits_ok = prog->SearchBitState(text, text, anchor, kind, bits.data(), n);
          EXPECT_EQ(nfa_ok, bits_ok);
          if (nfa_ok && bits_ok) {
            EXPECT_EQ(Show(text, nfa[0]), Show(text, bits[0]));
            if (kind == Prog::kFirstMatch) EXPECT_EQ(ShowAll(text, nfa), ShowAll(text, bits));
          }

          bool failed;
          StringPiece dfa_match;
          const bool dfa_ok =
              prog->SearchDFA(text, text, anchor, kind, &dfa_match, &failed, nullptr);
          EXPECT_FALSE(failed);
          EXPECT_EQ(dfa_ok, nfa_ok);
          if (dfa_ok && nfa_ok) EXPECT(dfa_match.end() == nfa[0].end());

          if (onepass && anchor == Prog::kAnchored && n <= 5) {
            const bool one_ok = prog->SearchOnePass(text, text, anchor, kind, one.data(), n);
            EXPECT_EQ(one_ok, nfa_ok);
            if (one_ok && nfa_ok) EXPECT_EQ(ShowAll(text, one), ShowAll(text, nfa));
          }

          RGX::Options options(RGX::kCannedQuiet);
          options.set_longest_match(kind == Prog::kLongestMatch);
          RGX r(pattern, options);
          const bool rgx_ok =
              r.Match(text, 0, anchor == Prog::kAnchored ? RGX::kAnchorStart : RGX::kAnchorNone,
                      rgx_groups.data(), n);
          EXPECT_EQ(rgx_ok, nfa_ok);
          if (rgx_ok && nfa_ok) EXPECT_EQ(Show(text, rgx_groups[0]), Show(text, nfa[0]));
          compared++;
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace rgx
