#include "strings/wordwrap.h"

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

std::vector<std::string> Wrap(StringPiece text, int width) {
  std::vector<StringPiece> lines;
  strings::WordWrap(text, width, &lines);
  std::vector<std::string> result;
  for (StringPiece line : lines) {
    // Lines are views into the text.
    if (!line.empty() && (line.data() < text.data() ||
                          line.end() > text.data() + text.size())) {
      result.push_back("<outside the text>");
    } else {
      result.push_back(line.ToString());
    }
  }
  return result;
}

TEST_CASE("WordWrap breaks at the last blank before the width") {
  typedef std::vector<std::string> Lines;
  EXPECT_EQ(Wrap("aaa bbb ccc", 5), (Lines{"aaa", "bbb", "ccc"}));
  EXPECT_EQ(Wrap("aaa bbb\nccc", 5), (Lines{"aaa", "bbb", "ccc"}));
  EXPECT_EQ(Wrap("abcdefgh", 3), (Lines{"abc", "def", "gh"}));
  EXPECT_EQ(Wrap("a\n\nb", 10), (Lines{"a", "b"}));
  EXPECT_EQ(Wrap("short", 10), (Lines{"short"}));
  EXPECT_EQ(Wrap("", 10), (Lines{}));
  EXPECT_EQ(Wrap("ab  cd", 3), (Lines{"ab", " cd"}));
  // A blank at the cut is not a break candidate yet: it starts the next line.
  EXPECT_EQ(Wrap("x y", 1), (Lines{"x", " ", "y"}));
  std::vector<StringPiece> lines = {"kept"};
  strings::WordWrap("ab", 5, &lines);
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "kept");
  EXPECT_DEATH(strings::WordWrap("x", 0, &lines), "Check failed: width > 0");
}

}  // namespace
