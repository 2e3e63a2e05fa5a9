#include "strings/csv_line.h"

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("JoinCSVLine quotes only the columns that need it") {
  EXPECT_EQ(JoinCSVLine({"a", "b,c", "\"", ""}), "a,\"b,c\",\"\"\"\",");
  EXPECT_EQ(JoinCSVLine({" lead", "trail\t", "in side"}), "\" lead\",\"trail\t\",in side");
  EXPECT_EQ(JoinCSVLine({}), "");
  EXPECT_EQ(JoinCSVLine({"x"}), "x");
  std::string out;
  JoinCSVLineWithDelimiter({"a;b", "c,d", "say \"hi\""}, ';', &out);
  EXPECT_EQ(out, "\"a;b\";c,d;\"say \"\"hi\"\"\"");
}

TEST_CASE("JoinCSVLine needs an empty output") {
  std::string out = "x";
  EXPECT_DEATH(JoinCSVLine({"a"}, &out), "Check failed: output->empty() ");
  EXPECT_DEATH(JoinCSVLine({"a"}, nullptr), "Check failed: output ");
}

}  // namespace
