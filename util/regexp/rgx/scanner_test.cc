#include "util/regexp/rgx/scanner.h"

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/regexp/rgx/re_scanner.h"

namespace {

// Both scanners behave alike; each test runs on both through these.
bool ConsumeToken(rgx::Scanner* s, const char* pattern, std::string* token) {
  return rgx::Scanner::Consume(s, RGX(pattern), token);
}
bool ConsumeToken(Scanner* s, const char* pattern, std::string* token) {
  return s->Consume(RE(pattern), token);
}
bool LookingAt(rgx::Scanner* s, const char* pattern) { return s->LookingAt(RGX(pattern)); }
bool LookingAt(Scanner* s, const char* pattern) { return s->LookingAt(RE(pattern)); }

template <typename S>
std::string Rest(S* s) {
  // Consume whatever is left, to see it.
  std::string rest;
  ConsumeToken(s, "((?s).*)", &rest);
  return rest;
}

template <typename S>
void PositionsFollowTheReadPoint() {
  S fresh("a\nbc");
  EXPECT_EQ(fresh.LineNumber(), 1);
  EXPECT_EQ(fresh.ColumnNumber(), 1);
  EXPECT_EQ(fresh.Offset(), 0);
  EXPECT_EQ(fresh.CurrentLine(), "a");

  S s("a\nbc");
  EXPECT(s.ConsumeChar('a'));
  EXPECT_EQ(s.CurrentLine(), "a");  // on the newline: the line it ends
  EXPECT(s.ConsumeChar('\n'));
  EXPECT_EQ(s.LineNumber(), 2);
  EXPECT_EQ(s.ColumnNumber(), 1);
  EXPECT_EQ(s.Offset(), 2);
  EXPECT_EQ(s.CurrentLine(), "bc");
  EXPECT(s.LookingAtChar('b'));
  EXPECT(LookingAt(&s, "b+c"));
  EXPECT_EQ(s.Offset(), 2);
  EXPECT_FALSE(s.ConsumeChar('x'));

  S empty("");
  EXPECT_FALSE(empty.ConsumeChar('x'));
  EXPECT_FALSE(empty.LookingAtChar('x'));
}

template <typename S>
void SkipsCommentsAndWhiteSpace() {
  S s(std::string("  // x\n/* y */z"));
  s.SkipCXXComments();
  EXPECT_EQ(Rest(&s), "z");

  S trailing(std::string("a // no newline"));
  trailing.SkipCXXComments();
  std::string token;
  EXPECT(ConsumeToken(&trailing, "(a)", &token));
  EXPECT_EQ(Rest(&trailing), "// no newline");

  // Skip applies once after each token, SetSkipExpression as often as it
  // matches.
  S once("a   b");
  once.Skip(" ");
  EXPECT(ConsumeToken(&once, "(a)", &token));
  EXPECT_EQ(Rest(&once), "  b");
  S all("a   b");
  all.SetSkipExpression(" ");
  EXPECT(ConsumeToken(&all, "(a)", &token));
  EXPECT_EQ(Rest(&all), "b");

  // A failed consume leaves the input.
  S fail("abc");
  EXPECT_FALSE(ConsumeToken(&fail, "(x)", &token));
  EXPECT_EQ(fail.Offset(), 0);
}

template <typename S>
void SavesComments() {
  S s(std::string("a /* one */ b // two\nc"));
  s.set_save_comments(true);
  s.SkipCXXComments();
  std::string token;
  EXPECT(ConsumeToken(&s, "(a)", &token));
  EXPECT(ConsumeToken(&s, "(b)", &token));
  EXPECT(ConsumeToken(&s, "(c)", &token));
  std::vector<StringPiece> next;
  s.GetNextComments(&next);
  REQUIRE_EQ(next.size(), 2u);
  EXPECT_EQ(std::string(next[0].data(), next[0].size()), " /* one */ ");
  EXPECT_EQ(std::string(next[1].data(), next[1].size()), " // two\n");
  next.clear();
  s.GetNextComments(&next);
  EXPECT(next.empty());
  std::vector<StringPiece> first;
  s.GetComments(0, 12, &first);
  EXPECT_EQ(first.size(), 1u);
}


TEST_CASE("scanners report line, column, offset and the current line") {
  PositionsFollowTheReadPoint<rgx::Scanner>();
  PositionsFollowTheReadPoint<Scanner>();
}

TEST_CASE("scanners skip white space and comments between tokens") {
  SkipsCommentsAndWhiteSpace<rgx::Scanner>();
  SkipsCommentsAndWhiteSpace<Scanner>();
}

TEST_CASE("scanners keep the skipped text when asked") {
  SavesComments<rgx::Scanner>();
  SavesComments<Scanner>();
}

TEST_CASE("rgx::Scanner consumes tokens into typed arguments") {
  rgx::Scanner s(std::string("x = 42; y = 7;"));
  s.SetSkipExpression("\\s+");
  RGX assignment("(\\w+)\\s*=\\s*(\\d+);");
  std::string name;
  int value;
  EXPECT(rgx::Scanner::Consume(&s, assignment, &name, &value));
  EXPECT_EQ(name, "x");
  EXPECT_EQ(value, 42);
  EXPECT(rgx::Scanner::Consume(&s, assignment, &name, &value));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(rgx::Scanner::Consume(&s, assignment, &name, &value));
}

TEST_CASE("without a skip pattern, enabling skipping is fatal") {
  rgx::Scanner s(std::string("a"));
  s.SetSkipRE(nullptr);
  EXPECT_DEATH(s.EnableSkip(), "Check failed: skip_ != NULL ");
  Scanner t(std::string("a"));
  EXPECT_DEATH(t.DisableSkip(), "Check failed: skip_ != NULL ");
}

}  // namespace
