#include "base/time/time_text.h"

#include <unistd.h>

#include <limits>
#include <sstream>
#include <string>

#include "base/time/time_zone.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"

namespace base {
namespace {

constexpr Duration kTick = internal::MakeDuration(0, 1);

Time Utc(int64 y, int m, int d, int hh, int mm, int ss) {
  return FromDateTime(y, m, d, hh, mm, ss, TimeZone());
}

TEST_CASE("FormatTime writes RFC 3339 with as many decimals as needed") {
  struct Case {
    Time t;
    const char* text;
  } cases[] = {
      {UnixEpoch(), "1970-01-01T00:00:00+00:00"},
      {UnixEpoch() + Milliseconds(1500), "1970-01-01T00:00:01.5+00:00"},
      {UnixEpoch() + Nanoseconds(1), "1970-01-01T00:00:00.000000001+00:00"},
      {UnixEpoch() + kTick, "1970-01-01T00:00:00.00000000025+00:00"},
      {FromUnixNanos(-1), "1969-12-31T23:59:59.999999999+00:00"},
      {Utc(2015, 2, 3, 4, 5, 6), "2015-02-03T04:05:06+00:00"},
      {Utc(-5, 1, 1, 0, 0, 0), "-5-01-01T00:00:00+00:00"},
      {Utc(123456789, 12, 31, 23, 59, 59), "123456789-12-31T23:59:59+00:00"},
      {FromUnixSeconds(std::numeric_limits<int64>::max()),
       "292277026596-12-04T15:30:07+00:00"},
      {InfiniteFuture(), "infinite-future"},
      {InfinitePast(), "infinite-past"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(FormatTime(c.t, TimeZone()), c.text);
    EXPECT_EQ(FormatTime(RFC3339_full, c.t, UTCTimeZone()), c.text);
  }
}

TEST_CASE("FormatTime handles its own directives and the %E extensions") {
  const Time t = Utc(2016, 3, 5, 7, 8, 9) + Microseconds(1999600);  // :10.9996
  const TimeZone minus = FixedTimeZone(-(3 * 3600 + 30 * 60));
  struct Case {
    const char* format;
    Time t;
    TimeZone tz;
    const char* text;
  } cases[] = {
      {"%Y|%m|%d|%e|%H|%M|%S", t, TimeZone(), "2016|03|05| 5|07|08|10"},
      {"%E3S", UnixEpoch() + Microseconds(1999600), TimeZone(), "01.999"},
      {"%E0S", UnixEpoch() + Microseconds(1999600), TimeZone(), "01"},
      {"%E*S", UnixEpoch() + Seconds(2), TimeZone(), "02"},
      {"%E25S", UnixEpoch() + Nanoseconds(5), TimeZone(),
       "00.000000005000000000"},
      {"%Y", Utc(5, 1, 1, 0, 0, 0), TimeZone(), "5"},
      {"%E4Y", Utc(5, 1, 1, 0, 0, 0), TimeZone(), "0005"},
      {"%Y", Utc(-5, 1, 1, 0, 0, 0), TimeZone(), "-5"},
      {"%E4Y", Utc(-5, 1, 1, 0, 0, 0), TimeZone(), "-005"},
      {"%E4Y", Utc(12345, 1, 1, 0, 0, 0), TimeZone(), "12345"},
      {"%z", UnixEpoch(), minus, "-0330"},
      {"%Ez", UnixEpoch(), minus, "-03:30"},
      {"%z %Ez", UnixEpoch(), FixedTimeZone(19800), "+0530 +05:30"},
      {"%z", UnixEpoch(), FixedTimeZone(-30), "+0000"},
      {"%Z", UnixEpoch(), minus, "UTC-0330"},
      {"%s", FromUnixSeconds(-1), minus, "-1"},
      {"%s", FromUnixMillis(1500), TimeZone(), "1"},
      {"%%Y", UnixEpoch(), TimeZone(), "%Y"},
      {"100%", UnixEpoch(), TimeZone(), "100%"},
      {"%%%Y", UnixEpoch(), TimeZone(), "%1970"},
      {"plain text", UnixEpoch(), TimeZone(), "plain text"},
      {"", UnixEpoch(), TimeZone(), ""},
      // Other directives go to strftime, with the text around them.
      {"%a, %d %b %Y", Utc(2016, 3, 5, 0, 0, 0), TimeZone(), "Sat, 05 Mar 2016"},
      {"%j|%y|%p %Y", Utc(2016, 3, 5, 13, 0, 0), TimeZone(), "065|16|PM 2016"},
      {"x%ay%Y", Utc(2016, 3, 5, 0, 0, 0), TimeZone(), "xSaty2016"},
      {"%%%a%%", Utc(2016, 3, 5, 0, 0, 0), TimeZone(), "%Sat%"},
      {"%Ec|%EC", Utc(2016, 3, 5, 0, 0, 0), TimeZone(),
       "Sat Mar  5 00:00:00 2016|20"},
  };
  for (const Case& c : cases) {
    const std::string format = c.format;
    CAPTURE(format);
    EXPECT_EQ(FormatTime(c.format, c.t, c.tz), c.text);
  }
  EXPECT_EQ(FormatTime(RFC1123_full, Utc(2016, 3, 5, 7, 8, 9), minus),
            "Sat, 05 Mar 2016 03:38:09 -0330");
  EXPECT_EQ(FormatTime(RFC1123_no_wday, Utc(2016, 3, 5, 7, 8, 9), TimeZone()),
            "05 Mar 2016 07:08:09 +0000");
  EXPECT_EQ(FormatTime(RFC3339_sec, t, TimeZone()), "2016-03-05T07:08:10+00:00");
}

TEST_CASE("FormatTime without a zone and operator<< use the local zone") {
  const testing::ChildResult r = testing::RunInChild([] {
    setenv("TZ", "Fixed/UTC+02:00:00", 1);
    std::ostringstream os;
    os << UnixEpoch();
    if (os.str() != "1970-01-01T02:00:00+02:00") _exit(2);
    if (FormatTime(UnixEpoch()) != os.str()) _exit(3);
    _exit(0);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("ParseTime reads what FormatTime writes") {
  struct Case {
    const char* format;
    const char* input;
    Time t;
  } cases[] = {
      {RFC3339_full, "1970-01-01T00:00:00+00:00", UnixEpoch()},
      {RFC3339_full, "2015-02-03T04:05:06Z", Utc(2015, 2, 3, 4, 5, 6)},
      {RFC3339_full, "2015-02-03T04:05:06.5+05:30",
       Utc(2015, 2, 2, 22, 35, 6) + Milliseconds(500)},
      {RFC3339_full, "2015-02-03T04:05:06+0530", Utc(2015, 2, 2, 22, 35, 6)},
      {RFC3339_full, "2015-02-03T04:05:06-03", Utc(2015, 2, 3, 7, 5, 6)},
      {RFC3339_full, "2015-02-03T04:05:06.12345678901234567890Z",
       Utc(2015, 2, 3, 4, 5, 6) + Nanoseconds(123456789)},
      {RFC3339_full, "1970-01-01T00:00:00.00000000025Z", UnixEpoch() + kTick},
      {RFC3339_full, "1970-01-01T00:00:00.0000000002Z", UnixEpoch()},
      {RFC3339_full, "-5-01-01T00:00:00Z", Utc(-5, 1, 1, 0, 0, 0)},
      {RFC3339_sec, "2015-06-30T23:59:60Z", Utc(2015, 7, 1, 0, 0, 0)},
      {"%Y-%m-%d %H:%M:%S", "2015-06-30 23:59:60", Utc(2015, 7, 1, 0, 0, 0)},
      {RFC3339_full, "2015-12-31T23:59:60.75Z", Utc(2016, 1, 1, 0, 0, 0)},
      {"%Y-%m-%d", "2015-02-28", Utc(2015, 2, 28, 0, 0, 0)},
      {"%s", "-1", FromUnixSeconds(-1)},
      {"%s", "1234567890", FromUnixSeconds(1234567890)},
      {"%H", "7", Utc(1970, 1, 1, 7, 0, 0)},
      {"%E4Y-%m", "0201-03", Utc(201, 3, 1, 0, 0, 0)},
      {"%E4Y", "-005", Utc(-5, 1, 1, 0, 0, 0)},
      {"%E3S", "07.25", UnixEpoch() + Milliseconds(7250)},
      {"%E0S", "07", UnixEpoch() + Seconds(7)},
      {"%Y %z", "2000 -0130", Utc(2000, 1, 1, 1, 30, 0)},
      {"%Y %Z", "2000 EST", Utc(2000, 1, 1, 0, 0, 0)},
      {"  %Y  ", "2000", Utc(2000, 1, 1, 0, 0, 0)},
      {"%E4Y%m%d", "20160305", Utc(2016, 3, 5, 0, 0, 0)},
      {"%d %b %Y", "05 Mar 2016", Utc(2016, 3, 5, 0, 0, 0)},
      {RFC1123_full, "Sat, 05 Mar 2016 03:38:09 -0330", Utc(2016, 3, 5, 7, 8, 9)},
      {"%I:%M %p", "01:30 PM", Utc(1970, 1, 1, 13, 30, 0)},
      {"%I:%M %p", "12:30 AM", Utc(1970, 1, 1, 0, 30, 0)},
      {"%p %I", "PM 3", Utc(1970, 1, 1, 15, 0, 0)},
      {"%I %p %H", "3 PM 04", Utc(1970, 1, 1, 4, 0, 0)},
      {"%Y", "infinite-future", InfiniteFuture()},
      {"%Y", "  infinite-past \t", InfinitePast()},
      {RFC3339_full, "\tinfinite-future  ", InfiniteFuture()},
      {"%Y", " 1999 ", Utc(1999, 1, 1, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    const std::string input = c.input;
    CAPTURE(input);
    Time t = Utc(1111, 1, 1, 0, 0, 0);
    std::string err;
    REQUIRE_MESSAGE(ParseTime(c.format, c.input, &t, &err), err);
    EXPECT_MESSAGE(t == c.t, FormatTime(t, TimeZone()));
  }
}

TEST_CASE("ParseTime uses the zone unless the input carries an offset") {
  const TimeZone plus2 = FixedTimeZone(7200);
  Time t;
  REQUIRE(ParseTime("%Y-%m-%d %H:%M", "2016-03-05 10:00", plus2, &t, nullptr));
  EXPECT(t == Utc(2016, 3, 5, 8, 0, 0));
  REQUIRE(ParseTime("%Y-%m-%d %H:%M%Ez", "2016-03-05 10:00+01:00", plus2, &t,
                    nullptr));
  EXPECT(t == Utc(2016, 3, 5, 9, 0, 0));
  REQUIRE(ParseTime("%s", "-1", plus2, &t, nullptr));
  EXPECT(t == FromUnixSeconds(-1));
  // Round trips in a zone.
  const Time when = Utc(2016, 3, 5, 7, 8, 9) + Nanoseconds(123);
  REQUIRE(ParseTime(RFC3339_full, FormatTime(RFC3339_full, when, plus2), plus2,
                    &t, nullptr));
  EXPECT(t == when);
}

TEST_CASE("ParseTime failures give one of three messages and leave *t alone") {
  struct Case {
    const char* format;
    const char* input;
    const char* err;
  } cases[] = {
      {"%Y-%m-%d", "2015-02-30", "Out-of-range field"},
      {"%Y-%m-%d", "2015-13-01", "Failed to parse input"},
      {"%E4Y", "201", "Failed to parse input"},
      {"%Y-%m-%d", "2015-02-28x", "Illegal trailing data in input string"},
      {"%Y", "2015 x", "Illegal trailing data in input string"},
      {"%Y-%m-%d", "2015/02/28", "Failed to parse input"},
      {"%Y-%m-%d", "2015-02", "Failed to parse input"},
      {"%H", "24", "Failed to parse input"},
      {"%M", "60", "Failed to parse input"},
      {"%S", "61", "Failed to parse input"},
      {"%d", "0", "Failed to parse input"},
      {"%d", "-0", "Failed to parse input"},
      {"%Y", "-", "Failed to parse input"},
      {"%Y", "2147483648", "Failed to parse input"},
      {"%s", "9223372036854775808", "Failed to parse input"},
      {"%Y%", "2015", "Failed to parse input"},
      {"%z", "+5", "Failed to parse input"},
      {"%z", "0530", "Failed to parse input"},
      {"%z", "+2400", "Failed to parse input"},
      {"%Ez", "z", "Failed to parse input"},
      {"%E*S", "05.", "Failed to parse input"},
      {"%Z", "", "Failed to parse input"},
      {"%a", "Xyz", "Failed to parse input"},
      {"%Y", "infinite-futurex", "Failed to parse input"},
      {"%Y", "", "Failed to parse input"},
  };
  for (const Case& c : cases) {
    const std::string input = c.input;
    const std::string format = c.format;
    CAPTURE(format);
    CAPTURE(input);
    Time t = Utc(1111, 1, 1, 0, 0, 0);
    std::string err;
    EXPECT_FALSE(ParseTime(c.format, c.input, &t, &err));
    EXPECT_EQ(err, c.err);
    EXPECT(t == Utc(1111, 1, 1, 0, 0, 0));
    EXPECT_FALSE(ParseTime(c.format, c.input, &t, nullptr));
  }
  // The minimum int64 is readable; its negation is not.
  Time t;
  EXPECT(ParseTime("%s", "-9223372036854775808", &t, nullptr));
  EXPECT(t == FromUnixSeconds(std::numeric_limits<int64>::min()));
}

TEST_CASE("Time text ignores a locale with a decimal comma") {
  const testing::ChildResult r = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    const Time t = UnixEpoch() + Milliseconds(1500);
    if (FormatTime(t, TimeZone()) != "1970-01-01T00:00:01.5+00:00") _exit(3);
    Time parsed;
    if (!ParseTime(RFC3339_full, "1970-01-01T00:00:01.5+00:00", &parsed,
                   nullptr) ||
        parsed != t) {
      _exit(4);
    }
    _exit(0);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

}  // namespace
}  // namespace base
