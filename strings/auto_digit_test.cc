#include "strings/auto_digit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "testing/test.h"

namespace {

int Sign(int c) { return (c > 0) - (c < 0); }

TEST_CASE("AutoDigitStrCmp compares digit runs by value") {
  struct {
    const char* a;
    const char* b;
    int loose;
    int strict;
  } cases[] = {
      {"file9", "file10", -1, -1}, {"a2b", "a2b", 0, 0},   {"abc", "abd", -1, -1},
      {"a01", "a1", 0, -1},        {"", "a", -1, -1},      {"", "", 0, 0},
      {"a1b", "a1", 1, 1},         {"a10b2", "a10b10", -1, -1},
      {"x007y", "x7z", -1, -1},    {"0", "00", 0, 1},      {"\xff", "a", 1, 1},
      {"a9", "a.", 1, 1},
  };
  for (const auto& c : cases) {
    CAPTURE(c.a);
    CAPTURE(c.b);
    EXPECT_EQ(Sign(AutoDigitStrCmp(c.a, c.b, false)), c.loose);
    EXPECT_EQ(Sign(AutoDigitStrCmp(c.b, c.a, false)), -c.loose);
    EXPECT_EQ(Sign(AutoDigitStrCmp(c.a, c.b, true)), c.strict);
    EXPECT_EQ(Sign(AutoDigitStrCmpZ(c.a, c.b, true)), c.strict);
    EXPECT_EQ(AutoDigitLessThan(c.a, c.b), c.loose < 0);
    EXPECT_EQ(StrictAutoDigitLessThan(c.a, c.b), c.strict < 0);
  }
  std::vector<std::string> names = {"file10", "file9", "file1", "file100", "file09"};
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& x, const std::string& y) { return StrictAutoDigitLessThan(x, y); });
  EXPECT_EQ(names, (std::vector<std::string>{"file1", "file09", "file9", "file10", "file100"}));
}

}  // namespace
