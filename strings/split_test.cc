#include "strings/split.h"

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

using strings::SkipEmpty;
using strings::SkipWhitespace;
using strings::Split;
using strings::delimiter::AnyOf;
using strings::delimiter::FixedLength;
using strings::delimiter::Limit;
using Pieces = std::vector<std::string>;

// Walks the pieces through the iterator.
template <typename Splitter>
Pieces Walk(const Splitter& splitter) {
  Pieces pieces;
  for (StringPiece piece : splitter) pieces.push_back(piece.ToString());
  return pieces;
}

TEST_CASE("Split on a literal keeps empty pieces and the text after the last delimiter") {
  struct {
    const char* text;
    const char* delimiter;
    Pieces want;
  } cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"a,", ",", {"a", ""}},
      {",a", ",", {"", "a"}},
      {",", ",", {"", ""}},
      {"", ",", {""}},
      {"abc", ",", {"abc"}},
      {"abc", "", {"a", "b", "c"}},
      {"a::b:::c", "::", {"a", "b", ":c"}},
      {"a::", "::", {"a", ""}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    CAPTURE(c.delimiter);
    EXPECT_EQ(Walk(Split(c.text, c.delimiter)), c.want);
    const Pieces converted = Split(c.text, c.delimiter);
    EXPECT_EQ(converted, c.want);
  }
}

TEST_CASE("Empty and null texts") {
  const std::string empty;
  EXPECT_EQ(Walk(Split(empty, ",")), Pieces{""});
  EXPECT_EQ(Walk(Split("", ",")), Pieces{""});
  EXPECT_EQ(Walk(Split(StringPiece("", 0), ",")), Pieces{""});
  EXPECT_EQ(Walk(Split("", ",", SkipEmpty())), Pieces{});
  EXPECT_EQ(Walk(Split(static_cast<const char*>(nullptr), ",")), Pieces{});
  EXPECT_EQ(Walk(Split(StringPiece(), ",")), Pieces{});
  const auto splitter = Split(StringPiece(), ",");
  EXPECT(splitter.begin() == splitter.end());
}

TEST_CASE("Filters drop pieces without changing the ones handed out") {
  EXPECT_EQ(Walk(Split("a,,b,", ",", SkipEmpty())), (Pieces{"a", "b"}));
  EXPECT_EQ(Walk(Split(" a , ,b", ",", SkipWhitespace())), (Pieces{" a ", "b"}));
  const Pieces v = Split(" \t,x", ",", SkipWhitespace());
  EXPECT_EQ(v, Pieces{"x"});
}

TEST_CASE("Any-of delimiters") {
  EXPECT_EQ(Walk(Split("a b\tc", AnyOf(" \t"))), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(Walk(Split("a  b", AnyOf(" "), SkipEmpty())), (Pieces{"a", "b"}));
  EXPECT_EQ(Walk(Split("abc", AnyOf(""))), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(Walk(Split("a;b,c", Limit(AnyOf(",;"), 1))), (Pieces{"a", "b,c"}));
}

TEST_CASE("Limits honour at most that many delimiters, per traversal") {
  struct {
    int limit;
    Pieces want;
  } cases[] = {
      {1, {"k", "v=w"}}, {0, {"k=v=w"}}, {-1, {"k", "v", "w"}}, {5, {"k", "v", "w"}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.limit);
    const auto splitter = Split("k=v=w", Limit("=", c.limit));
    EXPECT_EQ(Walk(splitter), c.want);
    // A second traversal starts with a fresh count.
    EXPECT_EQ(Walk(splitter), c.want);
    const std::vector<StringPiece> views = splitter;
    EXPECT_EQ(views.size(), c.want.size());
  }
}

TEST_CASE("Fixed lengths") {
  EXPECT_EQ(Walk(Split("abcdefgh", FixedLength(3))), (Pieces{"abc", "def", "gh"}));
  EXPECT_EQ(Walk(Split("abcdef", FixedLength(3))), (Pieces{"abc", "def"}));
  EXPECT_EQ(Walk(Split("ab", FixedLength(5))), Pieces{"ab"});
  EXPECT_DEATH(FixedLength(0), "Check failed: length > 0 (0 vs. 0)");
  EXPECT_DEATH(FixedLength(-2), "Check failed: length > 0 (-2 vs. 0)");
}

TEST_CASE("Single-byte delimiters") {
  EXPECT_EQ(Walk(Split("a/b/", strings::delimiter::SingleChar('/'))),
            (Pieces{"a", "b", ""}));
}

TEST_CASE("Conversions into containers") {
  std::string text;
  for (int i = 0; i < 40; ++i) text += (i ? "," : "") + std::to_string(i);
  const std::vector<StringPiece> views = Split(text, ",");
  REQUIRE_EQ(views.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(views[static_cast<size_t>(i)], std::to_string(i));
  // The views point into the caller's text.
  EXPECT(views[0].data() == text.data());

  const std::set<std::string> set = Split("b,a,b", ",");
  EXPECT_EQ(set, (std::set<std::string>{"a", "b"}));
  const std::unordered_set<std::string> hashed = Split("b,a,b", AnyOf(","), SkipEmpty());
  EXPECT_EQ(hashed.size(), 2u);
  Pieces assigned = {"old"};
  assigned = Split("x,y", ",");
  EXPECT_EQ(assigned, (Pieces{"x", "y"}));
}

TEST_CASE("A temporary string is owned by the splitter") {
  const auto splitter = Split(std::string("owned,text,") + std::string(40, 'z'), ",");
  const Pieces pieces = Walk(splitter);
  REQUIRE_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[1], "text");
  EXPECT_EQ(pieces[2], std::string(40, 'z'));
}

TEST_CASE("Iterators compare by position and are independent copies") {
  const auto splitter = Split("a,b", ",");
  auto it = splitter.begin();
  auto copy = splitter.begin();
  EXPECT(it == copy);
  ++it;
  EXPECT(it != copy);
  EXPECT_EQ(*copy, "a");
  EXPECT_EQ(*it, "b");
  ++it;
  EXPECT(it.at_end());
  EXPECT(it == splitter.end());
  // The same text at another address is another text.
  const std::string other = "a,b";
  EXPECT(Split(other, ",").begin() != splitter.begin());
}

}  // namespace
