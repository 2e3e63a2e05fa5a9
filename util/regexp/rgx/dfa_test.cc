#include "util/regexp/rgx/dfa.h"

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/commandlineflags.h"
#include "testing/test.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/test_util.h"

DECLARE_bool(rgx_dfa_bail_when_slow);

namespace rgx {

// Reads a DFA's start analysis.
class DFATestPeer {
 public:
  // The first byte of the unanchored start at the text's beginning.
  static int FirstByte(DFA* dfa) {
    DFA::RWLocker l(&dfa->cache_mutex_);
    DFA::SearchParams params(StringPiece(), StringPiece(), &l);
    params.run_forward = true;
    REQUIRE(dfa->AnalyzeSearch(&params));
    return params.firstbyte;
  }
};

namespace {

const char* const kNoMatch = "<none>";

TEST_CASE("DFA search finds whether and where matches end") {
  struct Case {
    const char* pattern;
    std::string text;
    Prog::Anchor anchor;
    Prog::MatchKind kind;
    const char* match;  // [text start, match end), or kNoMatch
  } cases[] = {
      {"abc", "xxabcxx", Prog::kUnanchored, Prog::kFirstMatch, "xxabc"},
      {"abc", "xxabcxx", Prog::kAnchored, Prog::kFirstMatch, kNoMatch},
      {"a+", "baaac", Prog::kUnanchored, Prog::kFirstMatch, "baaa"},
      {"a+?", "baaac", Prog::kUnanchored, Prog::kFirstMatch, "ba"},
      {"a+?", "baaac", Prog::kUnanchored, Prog::kLongestMatch, "baaa"},
      {"a|ab", "ab", Prog::kAnchored, Prog::kFirstMatch, "a"},
      {"a|ab", "ab", Prog::kAnchored, Prog::kLongestMatch, "ab"},
      {"abc$", "abcd", Prog::kUnanchored, Prog::kFirstMatch, kNoMatch},
      {"abc$", "xabc", Prog::kUnanchored, Prog::kFirstMatch, "xabc"},
      {"^abc", "xabc", Prog::kUnanchored, Prog::kFirstMatch, kNoMatch},
      {"\\bfoo\\b", "a foo b", Prog::kUnanchored, Prog::kFirstMatch, "a foo"},
      {"\\bfoo\\b", "afoo b", Prog::kUnanchored, Prog::kFirstMatch, kNoMatch},
      {"\\Bfoo", "afoo", Prog::kUnanchored, Prog::kFirstMatch, "afoo"},
      {"(?m)^b", "a\nb", Prog::kUnanchored, Prog::kFirstMatch, "a\nb"},
      {"(?m)a$", "a\nb", Prog::kUnanchored, Prog::kFirstMatch, "a"},
      {"x*", "", Prog::kUnanchored, Prog::kFirstMatch, ""},
      {"x+", "", Prog::kUnanchored, Prog::kFirstMatch, kNoMatch},
      {"ab", "abc", Prog::kAnchored, Prog::kFullMatch, kNoMatch},
      {"ab|abc", "abc", Prog::kAnchored, Prog::kFullMatch, "abc"},
      {"caf\\x{e9}", "un caf\xc3\xa9!", Prog::kUnanchored, Prog::kFirstMatch,
       "un caf\xc3\xa9"},
      {"[^a]b", "\xc3\xa9" "b", Prog::kAnchored, Prog::kFirstMatch, "\xc3\xa9" "b"},
      {"a.*", "xab\ncd", Prog::kUnanchored, Prog::kLongestMatch, "xab"},
      {"(?s)a.*", "xab\ncd", Prog::kUnanchored, Prog::kFirstMatch, "xab\ncd"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.pattern);
    CAPTURE(c.text);
    CAPTURE(c.kind);
    std::unique_ptr<Prog> prog = CompilePattern(c.pattern, 0);
    REQUIRE(prog != nullptr);
    StringPiece match;
    bool failed = true;
    const bool matched =
        prog->SearchDFA(c.text, c.text, c.anchor, c.kind, &match, &failed, nullptr);
    EXPECT_FALSE(failed);
    if (c.match == kNoMatch) {
      EXPECT_FALSE(matched);
    } else {
      REQUIRE(matched);
      EXPECT_EQ(match.data(), c.text.data());
      EXPECT_EQ(std::string(match.data(), match.size()), c.match);
    }
    // Existence alone gives the same answer.
    EXPECT_EQ(prog->SearchDFA(c.text, c.text, c.anchor, c.kind, nullptr, &failed, nullptr),
              matched);
  }
}

TEST_CASE("the bytes beyond the text decide the assertions at its edges") {
  struct Case {
    const char* pattern;
    const char* context;
    bool matched;
  } cases[] = {
      {"b$", "ab", true},     {"b$", "abc", false},   {"(?m)b$", "ab\n", true},
      {"(?m)b$", "abc", false}, {"b\\b", "ab ", true}, {"b\\b", "abc", false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.pattern);
    CAPTURE(c.context);
    std::unique_ptr<Prog> prog = CompilePattern(c.pattern, 0);
    REQUIRE(prog != nullptr);
    StringPiece context(c.context);
    StringPiece text(context.data(), 2);
    bool failed;
    EXPECT_EQ(prog->SearchDFA(text, context, Prog::kUnanchored, Prog::kLongestMatch,
                              nullptr, &failed, nullptr),
              c.matched);
  }
}

TEST_CASE("a reversed program finds where the match starts") {
  struct Case {
    const char* pattern;
    std::string text;  // ends where the forward match ended
    const char* start;
  } cases[] = {
      {"abc", "xxabc", "abc"},
      {"a+b", "caaab", "aaab"},
      {"(?i)k\\x{e9}y", "..K\xc3\x89Y", "K\xc3\x89Y"},
      {"\\bx+", "a xxx", "xxx"},
      {"(?s).", "z\xe2\x82\xac", "\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.pattern);
    std::unique_ptr<Prog> prog = CompilePattern(c.pattern, 0, true);
    REQUIRE(prog != nullptr);
    StringPiece match;
    bool failed;
    REQUIRE(prog->SearchDFA(c.text, c.text, Prog::kAnchored, Prog::kLongestMatch, &match,
                            &failed, nullptr));
    EXPECT_EQ(std::string(match.data(), match.size()), c.start);
  }
}

TEST_CASE("an earliest-match search reads no byte beyond the one that shows the match") {
  // A megabyte of text whose first four bytes are readable and the rest
  // not: any read past them faults.
  const size_t page = static_cast<size_t>(getpagesize());
  const size_t len = 1 << 20;
  char* region = static_cast<char*>(
      mmap(nullptr, page + len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  REQUIRE(region != MAP_FAILED);
  REQUIRE(mprotect(region + page, len, PROT_NONE) == 0);
  char* text = region + page - 4;
  memcpy(text, "abcd", 4);

  std::unique_ptr<Prog> prog = CompilePattern("abc", 0);
  REQUIRE(prog != nullptr);
  bool failed;
  EXPECT(prog->SearchDFA(StringPiece(text, len), StringPiece(text, len), Prog::kUnanchored,
                         Prog::kFirstMatch, nullptr, &failed, nullptr));
  EXPECT_FALSE(failed);
  munmap(region, page + len);
}

TEST_CASE("an unanchored search skips to its one first byte") {
  struct Case {
    const char* pattern;
    int firstbyte;
  } cases[] = {
      {"xyz", 'x'},
      {"x+y", 'x'},
      {"xyz|abc", DFA::kFirstByteSeveral},
      {"(?i)xyz", DFA::kFirstByteSeveral},
      {"[^\\x00-\\x{10ffff}]", DFA::kFirstByteAbsent},
  };
  for (const Case& c : cases) {
    CAPTURE(c.pattern);
    std::unique_ptr<Prog> prog = CompilePattern(c.pattern, 0);
    REQUIRE(prog != nullptr);
    EXPECT_EQ(DFATestPeer::FirstByte(prog->GetDFA(Prog::kFirstMatch)), c.firstbyte);
  }
  // Between the x's the loop jumps; every occurrence is still considered.
  std::unique_ptr<Prog> prog = CompilePattern("xyz", 0);
  std::string text(100000, '.');
  for (size_t i = 0; i < text.size(); i += 1000) text[i] = 'x';
  bool failed;
  EXPECT_FALSE(prog->SearchDFA(text, text, Prog::kUnanchored, Prog::kFirstMatch, nullptr,
                               &failed, nullptr));
  text.replace(50000, 3, "xyz");
  StringPiece match;
  EXPECT(prog->SearchDFA(text, text, Prog::kUnanchored, Prog::kFirstMatch, &match, &failed,
                         nullptr));
  EXPECT_EQ(match.size(), 50003u);
}

// A text of a and b from a fixed linear congruential sequence.
std::string AbText(size_t n) {
  std::string s(n, 'a');
  uint32 x = 12345;
  for (size_t i = 0; i < n; i++) {
    x = x * 1103515245 + 12345;
    if ((x >> 16) & 1) s[i] = 'b';
  }
  return s;
}

// A pattern whose DFA needs 2^10 states over such a text.
const char kManyStates[] = "a[ab]{9}c";

TEST_CASE("a small cache is reset and the search goes on, or gives up when it thrashes") {
  const std::string text = AbText(200000) + "c";
  std::unique_ptr<Prog> prog = CompilePattern(kManyStates, 0);
  REQUIRE(prog != nullptr);
  prog->set_dfa_mem(2 * 40000);  // each DFA: room for about a hundred states

  LogLines log;
  bool failed = false;
  StringPiece match;
  EXPECT_FALSE(prog->SearchDFA(text, text, Prog::kUnanchored, Prog::kFirstMatch, &match,
                               &failed, nullptr));
  EXPECT(failed);

  // Without the give-up rule the search resets as often as needed.
  FLAGS_rgx_dfa_bail_when_slow = false;
  const bool matched = prog->SearchDFA(text, text, Prog::kUnanchored, Prog::kFirstMatch,
                                       &match, &failed, nullptr);
  EXPECT(matched == (text[text.size() - 11] == 'a'));
  EXPECT_FALSE(failed);
  EXPECT_EQ(prog->SearchDFA(text, text, Prog::kUnanchored, Prog::kLongestMatch, &match,
                            &failed, nullptr),
            matched);
  prog->SearchDFA(text, text, Prog::kUnanchored, Prog::kFirstMatch, &match, &failed, nullptr);
  FLAGS_rgx_dfa_bail_when_slow = true;

  // The warning comes once per DFA, however often it applies.
  EXPECT_EQ(log.Count("DFA memory cache could be too small: only room for "), 2);
  EXPECT_NE(log.Find(" states."), "");
}

TEST_CASE("a backward search never gives up for thrashing") {
  const std::string text = "c" + AbText(200000);
  std::unique_ptr<Prog> prog = CompilePattern("c[ab]{9}a.*", 0, true);
  REQUIRE(prog != nullptr);
  prog->set_dfa_mem(40000);
  bool failed = true;
  StringPiece match;
  EXPECT(prog->SearchDFA(text, text, Prog::kAnchored, Prog::kLongestMatch, &match, &failed,
                         nullptr) == (text[10] == 'a'));
  EXPECT_FALSE(failed);
}

TEST_CASE("a DFA without room for twenty states is not ok and every search fails") {
  std::unique_ptr<Prog> prog = CompilePattern("a[ab]*c", 0);
  REQUIRE(prog != nullptr);
  LogLines log;
  prog->set_dfa_mem(2 * 300);
  bool failed = false;
  EXPECT_FALSE(prog->SearchDFA("abc", "abc", Prog::kUnanchored, Prog::kFirstMatch, nullptr,
                               &failed, nullptr));
  EXPECT(failed);
  EXPECT_FALSE(prog->GetDFA(Prog::kFirstMatch)->ok());
  EXPECT_NE(log.Find("DFA out of memory: prog size " + std::to_string(prog->size()) +
                     " mem 300"),
            "");
  EXPECT_EQ(prog->BuildEntireDFA(Prog::kFirstMatch), 0);
}

TEST_CASE("BuildEntireDFA counts the reachable states") {
  struct Case {
    const char* pattern;
    int states;
  } cases[] = {
      {"[^\\x00-\\x{10ffff}]", 0},
      {"a[ab]{3}c", 16},
  };
  for (const Case& c : cases) {
    CAPTURE(c.pattern);
    std::unique_ptr<Prog> prog = CompilePattern(c.pattern, 0);
    REQUIRE(prog != nullptr);
    const int n = prog->BuildEntireDFA(Prog::kLongestMatch);
    if (c.states == 0) {
      EXPECT_EQ(n, 0);
    } else {
      EXPECT_GE(n, c.states);
    }
  }
}

TEST_CASE("many threads search one program, resetting its cache, and agree") {
  std::unique_ptr<Prog> prog = CompilePattern(kManyStates, 0);
  REQUIRE(prog != nullptr);
  prog->set_dfa_mem(2 * 60000);
  FLAGS_rgx_dfa_bail_when_slow = false;
  std::vector<std::string> texts;
  std::vector<bool> expected;
  for (int i = 0; i < 8; i++) {
    texts.push_back(AbText(5000 + 997 * i) + (i % 2 ? "c" : "bc"));
    const std::string& t = texts.back();
    expected.push_back(t[t.size() - 11] == 'a');
  }
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; i++) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 20; round++) {
        const std::string& t = texts[(i + round) % 8];
        bool failed;
        const bool m = prog->SearchDFA(t, t, Prog::kUnanchored, Prog::kFirstMatch, nullptr,
                                       &failed, nullptr);
        if (failed || m != expected[(i + round) % 8]) wrong[i]++;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  FLAGS_rgx_dfa_bail_when_slow = true;
  for (int i = 0; i < 8; i++) EXPECT_EQ(wrong[i], 0);
}

}  // namespace
}  // namespace rgx
