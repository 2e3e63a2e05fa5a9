#include "util/os/core/clean_path.h"

#include "testing/test.h"

namespace {

TEST_CASE("paths are cleaned lexically") {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a//b/./c/../d/", "a/b/d"},
      {"/../x", "/x"},
      {"../../a", "../../a"},
      {"", "."},
      {"a/..", "."},
      {"/", "/"},
      {"//", "/"},
      {"/..", "/"},
      {".", "."},
      {"./", "."},
      {"a/../..", ".."},
      {"a/b/../../../c", "../c"},
      {"../a/../b", "../b"},
      {"/a/b/..//c/.", "/a/c"},
      {"abc", "abc"},
      {"a/.../b", "a/.../b"},
      {"..a/b..", "..a/b.."},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    EXPECT_EQ(Plan9_CleanPath(c.in), c.out);
  }
}

}  // namespace
