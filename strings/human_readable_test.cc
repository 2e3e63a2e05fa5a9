#include "strings/human_readable.h"

#include <unistd.h>

#include <string>

#include "base/time/duration.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"

namespace {

TEST_CASE("HumanReadableNumBytes formats") {
  struct {
    int64 value;
    const char* rounded;
    const char* exact;
  } cases[] = {
      {0, "0B", "0B"},
      {1023, "1023B", "1023B"},
      {1536, "1.5K", "1536B"},
      {-1536, "-1.5K", "-1536B"},
      {2048, "2.0K", "2K"},
      {1048575, "1024.0K", "1048575B"},
      {1048576, "1.00M", "1M"},
      {3145728, "3.00M", "3M"},
      {kint64max, "8.00E", "9223372036854775807B"},
      {kint64min, "-8E", "-8E"},
      {int64{1} << 62, "4.00E", "4E"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.value);
    EXPECT_EQ(HumanReadableNumBytes::ToString(c.value), c.rounded);
    EXPECT_EQ(HumanReadableNumBytes::ToStringWithoutRounding(c.value), c.exact);
  }
  EXPECT_EQ(HumanReadableNumBytes::DoubleToString(512), "512.00B");
  EXPECT_EQ(HumanReadableNumBytes::DoubleToString(1536), "1.50K");
  EXPECT_EQ(HumanReadableNumBytes::DoubleToString(-1536), "-1.50K");
  EXPECT_EQ(HumanReadableNumBytes::DoubleToString(0x1p80), "1.00Y");
  EXPECT_EQ(HumanReadableNumBytes::DoubleToString(0x1p90), "1.23794e+27");
}

TEST_CASE("HumanReadableNumBytes parses") {
  struct {
    const char* text;
    bool ok;
    int64 value;
  } cases[] = {
      {"1.5K", true, 1536}, {"2k", true, 2048},   {"10KB", false, 0}, {"1X", false, 0},
      {"1e300", false, 0},  {"", true, 0},        {"K", true, 0},     {"7", true, 7},
      {"7B", true, 7},      {"1E", true, int64{1} << 60},             {"-1.5K", true, -1536},
      {"0.4", true, 0},     {"0.5", true, 1},     {"-0.5", true, -1}, {"8E", false, 0},
      {"-8E", true, kint64min},                   {"nan", false, 0},  {"inf", false, 0},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    int64 value = 42;
    EXPECT_EQ(HumanReadableNumBytes::ToInt64(c.text, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 42);
  }
  double d = 1;
  EXPECT(HumanReadableNumBytes::ToDouble("1Z", &d));
  EXPECT_EQ(d, 0x1p70);
  EXPECT(HumanReadableNumBytes::ToDouble("0.5K", &d));
  EXPECT_EQ(d, 512);
  EXPECT_FALSE(HumanReadableNumBytes::ToDouble("1KB", &d));
  EXPECT_EQ(d, 512);
  EXPECT(HumanReadableNumBytes::LessThan("1K", "1025"));
  EXPECT_FALSE(HumanReadableNumBytes::LessThan("1K", "1024"));
  EXPECT(HumanReadableNumBytes::LessThan("junk", "1"));
}

TEST_CASE("Counts with decimal units") {
  struct {
    int64 value;
    const char* want;
  } cases[] = {
      {999, "999"},           {1234, "1.23k"},       {999999, "1000.00k"},
      {1000000, "1.00M"},     {-1234, "-1.23k"},     {1000000000000000, "1E+15"},
      {kint64min, "-9.22E+18"}, {2000000000, "2.00B"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.value);
    EXPECT_EQ(HumanReadableInt::ToString(c.value), c.want);
    EXPECT_EQ(HumanReadableNum::ToString(c.value), c.want);
  }
  struct {
    double value;
    const char* want;
  } doubles[] = {
      {0.5, "0.500"}, {5, "5.00"},      {50, "50.0"},     {500, "500"},
      {1500, "1.50k"}, {4.5e6, "4.50M"}, {-2e9, "-2.00B"}, {1e15, "1E+15"},
  };
  for (const auto& c : doubles) {
    CAPTURE(c.value);
    EXPECT_EQ(HumanReadableNum::DoubleToString(c.value), c.want);
  }

  double d = 0;
  EXPECT(HumanReadableNum::ToDouble("2.5B", &d));
  EXPECT_EQ(d, 2.5e9);
  EXPECT(HumanReadableNum::ToDouble("3K", &d));
  EXPECT_EQ(d, 3000);
  EXPECT_FALSE(HumanReadableNum::ToDouble("3kb", &d));
  EXPECT_EQ(d, 3000);

  int64 n = 0;
  EXPECT(HumanReadableInt::ToInt64("5kb", &n));
  EXPECT_EQ(n, 5000);
  EXPECT(HumanReadableInt::ToInt64("-1.5M", &n));
  EXPECT_EQ(n, -1500000);
  EXPECT(HumanReadableInt::ToInt64("2.5", &n));
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(HumanReadableInt::ToInt64("5x", &n));
  EXPECT_FALSE(HumanReadableInt::ToInt64("1e30", &n));
  EXPECT_FALSE(HumanReadableInt::ToInt64("nan", &n));
  EXPECT_EQ(n, 3);
}

TEST_CASE("Elapsed times print with three significant digits") {
  struct {
    double seconds;
    const char* want;
  } cases[] = {
      {0, "0 us"},        {0.0000015, "1.5 us"}, {0.0015, "1.5 ms"},  {0.0009996, "1 ms"},
      {59.99, "60 s"},    {-90, "-1.5 min"},     {5400, "1.5 h"},     {86400 * 2, "2 days"},
      {86400 * 45, "1.48 months"},               {86400 * 730.485, "2 years"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.seconds);
    EXPECT_EQ(HumanReadableElapsedTime::ToShortString(c.seconds), c.want);
  }
  EXPECT_EQ(HumanReadableElapsedTime::ToShortString(base::Milliseconds(1500)), "1.5 s");
}

TEST_CASE("Elapsed times parse as sums of numbers with units") {
  struct {
    const char* text;
    bool ok;
    double seconds;
  } cases[] = {
      {"3 hours", true, 10800},  {"1 mon", true, 2592000}, {"5 mo", false, 0},
      {"1h -5m", false, 0},      {"1h 30m", true, 5400},   {"1h30m", true, 5400},
      {"2 days", true, 172800},  {" - 2s", true, -2},      {"+1.5 ms", true, 0.0015},
      {"", false, 0},            {"-", false, 0},          {"10", false, 0},
      {"1 microseconds", true, 1e-6}, {"1M", true, 2592000}, {"1y", true, 31536000},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    double seconds = -7;
    EXPECT_EQ(HumanReadableElapsedTime::ToDouble(c.text, &seconds), c.ok);
    EXPECT_EQ(seconds, c.ok ? doctest::Approx(c.seconds) : doctest::Approx(-7));
  }
}

TEST_CASE("TimeIntervalString and SkipLeadingWhitespace") {
  EXPECT_EQ(TimeIntervalString(93784.9), "1:02:03:04");
  EXPECT_EQ(TimeIntervalString(-61.5), "-0:00:01:01");
  EXPECT_EQ(TimeIntervalString(0.0), "0:00:00:00");
  EXPECT_EQ(TimeIntervalString(1e20), TimeIntervalString(2147483647.0));
  const char* text = " \t\nx ";
  EXPECT(SkipLeadingWhitespace(text) == text + 3);
  char writable[] = "  y";
  EXPECT(SkipLeadingWhitespace(writable) == writable + 2);
}

TEST_CASE("Quantities ignore the process locale") {
  const testing::ChildResult r = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    int64 n = 0;
    const bool ok = HumanReadableNumBytes::ToString(1536) == "1.5K" &&
                    HumanReadableNumBytes::ToInt64("1.5K", &n) && n == 1536 &&
                    HumanReadableElapsedTime::ToShortString(0.0015) == "1.5 ms";
    _exit(ok ? 0 : 1);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

}  // namespace
