#include <memory>
#include <string>

#include "testing/test.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/regexp.h"
#include "util/regexp/rgx/test_util.h"

namespace rgx {
namespace {

TEST_CASE("a budget of 0 or less allows 100000 instructions and gives the DFAs 2^20 bytes") {
  for (int64 max_mem : {int64{0}, int64{-1}}) {
    CAPTURE(max_mem);
    std::unique_ptr<Prog> prog = CompilePattern("abc", max_mem);
    REQUIRE(prog != nullptr);
    EXPECT_EQ(prog->dfa_mem(), 1 << 20);
  }
  // 101 runs of 1000 literals need more than 100000 instructions.
  std::string big;
  for (int i = 0; i < 101; i++) big += "a{1000}";
  EXPECT_EQ(CompilePattern(big, 0), nullptr);
  std::unique_ptr<Prog> prog = CompilePattern(big, int64{8} << 20);
  REQUIRE(prog != nullptr);
  EXPECT_GT(prog->size(), 101000);
  EXPECT_EQ(prog->dfa_mem(), (int64{8} << 20) - 400 - 8 * int64{prog->size()});
}

TEST_CASE("a budget of 408 bytes or less compiles nothing") {
  for (int64 max_mem : {1, 400, 401, 407, 408}) {
    for (const char* pattern : {"", "a", "(?:)"}) {
      CAPTURE(max_mem);
      CAPTURE(pattern);
      EXPECT_EQ(CompilePattern(pattern, max_mem), nullptr);
    }
  }
  // The empty pattern needs five: fail, no-op, match and the prefix loop.
  EXPECT_EQ(CompilePattern("", 400 + 8 * 4), nullptr);
  EXPECT_NE(CompilePattern("", 400 + 8 * 5), nullptr);
}

TEST_CASE("text anchors become program flags, exchanged when reversed") {
  std::unique_ptr<Prog> fwd = CompilePattern("\\Aabc", 0);
  REQUIRE(fwd != nullptr);
  EXPECT(fwd->anchor_start());
  EXPECT_FALSE(fwd->anchor_end());
  EXPECT_EQ(fwd->start(), fwd->start_unanchored());
  EXPECT_EQ(fwd->Dump().find("emptywidth"), std::string::npos);

  std::unique_ptr<Prog> rev = CompilePattern("\\Aabc", 0, true);
  REQUIRE(rev != nullptr);
  EXPECT_FALSE(rev->anchor_start());
  EXPECT(rev->anchor_end());
  EXPECT(rev->reversed());

  // Inside a group, and at both ends; '$' under LikePerl is \z.
  std::unique_ptr<Prog> both = CompilePattern("(\\Aa)b$", 0);
  REQUIRE(both != nullptr);
  EXPECT(both->anchor_start());
  EXPECT(both->anchor_end());
  EXPECT_EQ(both->Dump().find("emptywidth"), std::string::npos);
}

TEST_CASE("a pattern that cannot match is the fail instruction alone") {
  std::unique_ptr<Prog> prog = CompilePattern("[^\\x00-\\x{10ffff}]", 0);
  REQUIRE(prog != nullptr);
  EXPECT_EQ(prog->size(), 1);
  EXPECT_EQ(prog->start(), 0);
  EXPECT_EQ(prog->start_unanchored(), 0);
  EXPECT_EQ(prog->Dump(), "");
}

TEST_CASE("a folding ASCII letter is one folding range and marks both cases") {
  std::unique_ptr<Prog> prog = CompilePattern("(?i)a", 0);
  REQUIRE(prog != nullptr);
  EXPECT_EQ(prog->Dump(), "1. byte/i [61-61] -> 2\n2. match! 0\n");
  EXPECT_NE(prog->bytemap()['a'], prog->bytemap()['a' - 1]);
  EXPECT_NE(prog->bytemap()['a'], prog->bytemap()['b']);
  EXPECT_NE(prog->bytemap()['A'], prog->bytemap()['@']);
  EXPECT_NE(prog->bytemap()['A'], prog->bytemap()['B']);
}

TEST_CASE("any character is ASCII plus the six leading bytes of longer encodings") {
  std::unique_ptr<Prog> prog = CompilePattern("(?s).", 0);
  REQUIRE(prog != nullptr);
  const std::string dump = prog->Dump();
  for (const char* range : {"byte [00-7f] -> ", "byte [c2-df] -> ", "byte [e0-e0] -> ",
                            "byte [e1-ef] -> ", "byte [f0-f0] -> ", "byte [f1-f3] -> ",
                            "byte [f4-f4] -> "}) {
    CAPTURE(range);
    EXPECT_NE(dump.find(range), std::string::npos);
  }
  // Twelve rows of the fixed table, six alternations, the ASCII range, the
  // match, the prefix loop and the fail instruction.
  EXPECT_EQ(prog->size(), 23);

  std::unique_ptr<Prog> latin1 =
      CompilePattern("(?s).", 0, false, Regexp::LikePerl | Regexp::Latin1);
  REQUIRE(latin1 != nullptr);
  EXPECT_EQ(latin1->Dump(), "1. byte [00-ff] -> 2\n2. match! 0\n");
}

TEST_CASE("a folding non-ASCII letter compiles to its case variants, unfolded") {
  std::unique_ptr<Prog> prog = CompilePattern("(?i)\\x{e9}", 0);
  REQUIRE(prog != nullptr);
  // U+00E9 and U+00C9 share their leading byte.
  EXPECT_EQ(prog->Dump(),
            "2. byte [c3-c3] -> 4\n4. alt -> 1 | 3\n1. byte [89-89] -> 5\n"
            "3. byte [a9-a9] -> 5\n5. match! 0\n");
}

TEST_CASE("running out of instructions inside a large class fails cleanly") {
  std::unique_ptr<Prog> whole = CompilePattern("\\pL", 0);
  REQUIRE(whole != nullptr);
  const int n = whole->size();
  EXPECT_GT(n, 100);
  for (int64 max_mem : {int64{400 + 8 * 10}, int64{400 + 8 * (n / 2)},
                        int64{400 + 8 * (n - 1)}}) {
    CAPTURE(max_mem);
    EXPECT_EQ(CompilePattern("\\pL", max_mem), nullptr);
    EXPECT_EQ(CompilePattern("\\pL", max_mem, true), nullptr);
  }
  EXPECT_NE(CompilePattern("\\pL", 400 + 8 * n), nullptr);
}

TEST_CASE("two classes of one pattern never share instructions") {
  std::unique_ptr<Prog> one = CompilePattern("[\\x{100}-\\x{200}]", 0);
  std::unique_ptr<Prog> two = CompilePattern("[\\x{100}-\\x{200}][\\x{100}-\\x{200}]", 0);
  REQUIRE(one != nullptr);
  REQUIRE(two != nullptr);
  // Besides fail, match and the prefix loop, every class instruction is
  // built twice.
  EXPECT_EQ(two->size() - 4, 2 * (one->size() - 4));
}

}  // namespace
}  // namespace rgx
