#include "base/shell_escape.h"

#include <string>

#include "testing/test.h"

namespace {

TEST_CASE("words are quoted for the shell only as much as they need") {
  struct Row {
    std::string in;
    std::string out;
  };
  const Row rows[] = {
      {"abc_1.txt", "abc_1.txt"},
      {"user@host:/a/b,c=d-e", "user@host:/a/b,c=d-e"},
      {"", "''"},
      {"a b", "'a b'"},
      {"x; rm -rf /", "'x; rm -rf /'"},
      {"$HOME `id` \\ \"q\"", "'$HOME `id` \\ \"q\"'"},
      {"it's", "\"it's\""},
      {"it's \"$x\"", "\"it's \\\"\\$x\\\"\""},
      {"'`cmd`\\", "\"'\\`cmd\\`\\\\\""},
      {std::string("a\0b", 3), std::string("'a\0b'", 5)},
  };
  for (const Row& row : rows) {
    CAPTURE(row.in);
    EXPECT_EQ(ShellEscape(row.in), row.out);
  }
}

}  // namespace
