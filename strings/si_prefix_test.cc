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

TEST_CASE("binary and IEC texts") {
  EXPECT_EQ(strings::si_prefix::ToIECBinaryStringFullySpecified(1536, 1, 1), "1.5Ki");
  EXPECT_EQ(strings::si_prefix::ToBinaryStringFullySpecified(1536, 1, 1), "1.5k");
  EXPECT_EQ(strings::si_prefix::ToIECBinaryStringFullySpecified(3 << 20, 1, 0), "3Mi");
}

TEST_CASE("prefixes and multipliers") {
  struct {
    const char* text;
    bool ok;
    int exponent;
  } cases[] = {
      {"y", true, -8}, {"m", true, -1}, {"u", true, -2}, {"\xC2\xB5", true, -2},
      {"\xCE\xBC", true, -2}, {"k", true, 1}, {"K", true, 1}, {"Y", true, 8},
      {"x", false, 99}, {"", false, 99}, {"\xC2", false, 99},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    int exponent = 99;
    EXPECT_EQ(strings::si_prefix::PrefixToExponent(c.text, &exponent), c.ok);
    EXPECT_EQ(exponent, c.exponent);
  }
  EXPECT_EQ(strings::si_prefix::ExponentToMultiplier(2, true), 1048576.0);
  EXPECT_EQ(strings::si_prefix::ExponentToMultiplier(-1, false), 0.001);
}

TEST_CASE("parsing numbers with prefixes") {
  using namespace strings::si_prefix;
  const char* end = nullptr;
  EXPECT_EQ(ParseDouble("3M", &end), 3000000);
  EXPECT_EQ(*end, '\0');
  EXPECT_EQ(ParseDouble("3Mi", nullptr), 3145728);
  EXPECT_EQ(ParseDouble("2k", nullptr), 2000);
  EXPECT_EQ(ParseDouble("2Ki", nullptr), 2048);
  const char* mu = "5\xCE\xBCs";
  EXPECT_EQ(ParseDouble(mu, &end), doctest::Approx(0.000005));
  EXPECT(end == mu + 3);
  const char* ki = "2Ki";
  EXPECT_EQ(ParseDecimalDouble(ki, &end), 2000);
  EXPECT(end == ki + 2);
  EXPECT_EQ(ParseBinaryDouble("2K", nullptr), 2048);
  EXPECT_EQ(ParseBinaryDouble("2Ki", &end), 2048);
  EXPECT_EQ(*end, '\0');
  EXPECT_EQ(ParseDouble("x", &end), 0);
  double value;
  int exponent;
  bool binary;
  Parse("1.5 k", &value, &exponent, &binary, &end);
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(exponent, 0);
  EXPECT_EQ(std::string(end), " k");
  Parse("7ni", &value, &exponent, &binary, nullptr);
  EXPECT_EQ(exponent, -3);
  EXPECT(binary);

  EXPECT(LessThan("999k", "1M"));
  EXPECT_FALSE(LessThan("1M", "1000k"));
  EXPECT_FALSE(LessThan("1000k", "1M"));
  // Equal values compare what follows them.
  EXPECT(LessThan("1k b", "1000 c"));
  EXPECT_FALSE(LessThan("nan", "1"));
}

}  // namespace
