#include "strings/simpletokenizer.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// Every token of text, with the skip list " ," and the given pairs.
std::vector<std::string> Tokens(const std::string& text, const char* pairs = "",
                                bool preserve_case = false) {
  SimpleTokenizer t;
  t.SetSkipList(" ,", 2);
  t.SetDelimiterList(pairs, static_cast<int>(strlen(pairs)));
  t.PreserveCase(preserve_case);
  t.Initialize(text.data(), static_cast<int>(text.size()));
  std::vector<std::string> tokens;
  while (const char* token = t.NextToken()) tokens.push_back(token);
  return tokens;
}

using Strings = std::vector<std::string>;

TEST_CASE("SimpleTokenizer splits on skip bytes and drops delimited sections") {
  struct {
    const char* text;
    const char* pairs;
    bool preserve_case;
    Strings want;
  } cases[] = {
      {"Hello, World", "", false, {"hello", "world"}},
      {"Hello, World", "", true, {"Hello", "World"}},
      {"a<b>c d", "<>", false, {"ac", "d"}},
      {"<x> y", "<>", false, {"y"}},
      {"ab\"cd\"ef", "\"\"", false, {"abcdef"}},
      {"x \"cd\" y", "\"\"", false, {"x", "y"}},
      {"ab<cd", "<>", false, {"ab"}},
      {"ab <cd", "<>", false, {"ab"}},
      {"  ,, ", "", false, {}},
      {"", "", false, {}},
      {"A<B>C", "<>", true, {"AC"}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    CAPTURE(c.pairs);
    EXPECT_EQ(Tokens(c.text, c.pairs, c.preserve_case), c.want);
  }
}

TEST_CASE("SimpleTokenizer compares skip bytes ignoring case unless case is kept") {
  SimpleTokenizer t;
  t.SetSkipList("X", 1);
  const std::string text = "axbXc";
  t.Initialize(text.data(), 5);
  EXPECT_EQ(std::string(t.NextToken()), "a");
  EXPECT_EQ(std::string(t.NextToken()), "b");
  EXPECT_EQ(std::string(t.NextToken()), "c");
  EXPECT(t.NextToken() == nullptr);
  t.PreserveCase(true);
  t.Initialize(text.data(), 5);
  EXPECT_EQ(std::string(t.NextToken()), "axb");
}

TEST_CASE("SimpleTokenizer without a skip list, with long words and without input") {
  SimpleTokenizer t;
  const std::string text = "Ab<x> C";
  t.SetDelimiterList("<>", 2);
  t.Initialize(text.data(), static_cast<int>(text.size()));
  EXPECT_EQ(std::string(t.NextToken()), "ab c");
  EXPECT(t.NextToken() == nullptr);

  const std::string word(1500, 'w');
  t.SetSkipList(" ", 1);
  t.Initialize(word.data(), 1500);
  EXPECT_EQ(strlen(t.NextToken()), 1000u);
  EXPECT_EQ(strlen(t.NextToken()), 500u);
  EXPECT(t.NextToken() == nullptr);

  t.Initialize(word.data(), 0);
  EXPECT(t.NextToken() == nullptr);
  t.Initialize(nullptr, 5);
  EXPECT(t.NextToken() == nullptr);
  EXPECT(t.GetNextToken() == nullptr);

  const std::string two = "one two";
  t.Initialize(two.data(), 7);
  char* copy = t.GetNextToken();
  REQUIRE(copy != nullptr);
  EXPECT_EQ(std::string(copy), "one");
  free(copy);
  t.Initialize(two.data(), 7);
  t.SkipAhead(5);
  EXPECT(t.NextToken() == nullptr);
  t.Initialize(two.data(), 7);
  t.SkipAhead(1);
  EXPECT_EQ(std::string(t.NextToken()), "two");
}

TEST_CASE("SimpleTokenizer list limits") {
  SimpleTokenizer t;
  t.SetSkipList(" ", 1);
  const std::string many(301, ',');
  t.SetSkipList(many.data(), 301);  // warned and ignored
  const std::string text = "a,b c";
  t.Initialize(text.data(), 5);
  EXPECT_EQ(std::string(t.NextToken()), "a,b");
  EXPECT_DEATH(t.SetDelimiterList("<>x", 3),
               "Can only pass even number of delimiters with a min of 0 and max of "
               "kMaxNumDelimiters delimiters.");
  EXPECT_DEATH(t.SetDelimiterList(nullptr, 2), "Check failed: delimiters != NULL ");
  EXPECT_DEATH(t.SetSkipList(nullptr, 2), "Check failed: skiplist != NULL ");
}

}  // namespace
