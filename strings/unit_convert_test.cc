#include "strings/unit_convert.h"

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("Engineering units pick the largest readable unit") {
  struct {
    int64 value;
    const char* binary;
    const char* decimal;
  } cases[] = {
      {0, "0", "0"},
      {2048, "2K", "2.05K"},
      {1536, "1.50K", "1.54K"},
      {1000, "1000", "1K"},
      {int64{3} << 30, "3G", "3.22G"},
      {-3000000, "-2.86M", "-3M"},
      {1500, "1.46K", "1.50K"},
      {kint64min, "-8E", "-9.22E"},
      {999, "999", "999"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.value);
    EXPECT_EQ(strings::BinaryEng(c.value), c.binary);
    EXPECT_EQ(strings::DecimalEng(c.value), c.decimal);
  }
  // A larger smallest mantissa keeps a smaller unit.
  EXPECT_EQ(strings::BinaryEng(1536, 2.0, 1), "1536");
  EXPECT_EQ(strings::DecimalEng(1234567, 1.0, 0), "1M");
  const int64 exponents[] = {100, 1};
  const char* const suffixes[] = {"h", "u"};
  EXPECT_EQ(strings::UnitConvert(250, exponents, 0, suffixes, 2, 1.0, 1), "2.5h");
  EXPECT_DEATH(strings::BinaryEng(1, 1.0, 38), "Check failed: precision <= 37");
}

TEST_CASE("Suffixed doubles") {
  struct {
    const char* text;
    double binary;
    double decimal;
  } cases[] = {
      {"4k", 4096, 4000},
      {"1.5G", 1610612736, 1.5e9},
      {"2t", 2199023255552.0, 2e12},
      {"3P", 3 * 1125899906842624.0, 3e15},
      {"10", 10, 10},
      {"10 K", 10, 10},
      {"10x", 10, 10},
      {"x", -1, -1},
      {"", -1, -1},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(strings::ParseSuffixedDouble(c.text, -1), c.binary);
    EXPECT_EQ(strings::ParseDecimalSuffixedDouble(c.text, -1), c.decimal);
  }
}

TEST_CASE("vfpowd approximates powers") {
  EXPECT_EQ(vfpowd(10, 2), doctest::Approx(100).epsilon(0.03));
  EXPECT_EQ(vfpowd(10, 37) / 1e37, doctest::Approx(1).epsilon(0.3));
}

}  // namespace
