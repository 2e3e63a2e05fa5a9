#include "strings/si_prefix.h"

#include <unistd.h>

#include <limits>
#include <string>

#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"

namespace {

using strings::si_prefix::ExponentToPrefix;
using strings::si_prefix::ToDecimalStringFullySpecified;
using strings::si_prefix::ToExponentAndMantissa;

TEST_CASE("decimal SI texts with smallest mantissa 1 and one decimal") {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1500, "1.5k"},           {0.0015, "1.5m"},      {0.000002, "2.0\xC2\xB5"},
      {0, "0.0"},               {-2.5e6, "-2.5M"},     {1e30, "1.0e+30"},
      {0.25, "250.0m"},         {1, "1.0"},            {999.96, "1000.0"},
      {3e-24, "3.0y"},          {3e-25, "300.0e-27"},  {1e-30, "1.0e-30"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    EXPECT_EQ(ToDecimalStringFullySpecified(c.value, 1.0, 1), c.text);
  }
  EXPECT_EQ(ToDecimalStringFullySpecified(std::numeric_limits<double>::infinity(), 1.0, 2), "inf");
}

TEST_CASE("mantissas and exponents in other bases, and the prefixes") {
  std::string m;
  int e = 99;
  ToExponentAndMantissa(1536, 1.0, 1, 1024, &m, &e);
  EXPECT_EQ(m, "1.5");
  EXPECT_EQ(e, 1);
  ToExponentAndMantissa(1e40, 1.0, 1, 1024, &m, &e);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(m, "7.3*2^130");
  EXPECT_EQ(ExponentToPrefix(0, false), "");
  EXPECT_EQ(ExponentToPrefix(-2, false), "\xC2\xB5");
  EXPECT_EQ(ExponentToPrefix(-2, true), "\xC2\xB5i");
  EXPECT_EQ(ExponentToPrefix(1, false), "k");
  EXPECT_EQ(ExponentToPrefix(1, true), "Ki");
  EXPECT_EQ(ExponentToPrefix(2, true), "Mi");
  EXPECT_EQ(ExponentToPrefix(-8, false), "y");
  EXPECT_EQ(ExponentToPrefix(8, false), "Y");
  EXPECT_EQ(ExponentToPrefix(9, true), "");
}

TEST_CASE("the text does not follow the process locale") {
  const testing::ChildResult r = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    _exit(ToDecimalStringFullySpecified(0.25, 1.0, 1) == "250.0m" ? 0 : 3);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
