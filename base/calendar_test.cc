#include "base/calendar.h"

#include <limits.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "base/time/time.h"
#include "base/time/time_zone.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"

namespace {

struct Date {
  int year, month, day;
};

TEST_CASE("leap years and month lengths follow the Gregorian rules") {
  EXPECT(IfLeapYear(2000));
  EXPECT(IfLeapYear(2024));
  EXPECT_FALSE(IfLeapYear(1900));
  EXPECT_FALSE(IfLeapYear(2023));
  EXPECT_EQ(GetDaysInMonth(1900, 2), 28);
  EXPECT_EQ(GetDaysInMonth(2000, 2), 29);
  EXPECT_EQ(GetDaysInMonth(2001, 13), 0);
  EXPECT_EQ(GetDaysInMonth(2001, 0), 0);
  EXPECT_EQ(GetDaysInMonth(2001, 4), 30);
  EXPECT(IfDayExists(2020, 2, 29));
  EXPECT_FALSE(IfDayExists(2021, 2, 29));
  EXPECT_FALSE(IfDayExists(2021, 1, 0));
}

TEST_CASE("Julian day numbers count days from the fixed origin, across leap days") {
  EXPECT_EQ(YMDToJulian(1970, 1, 1), 2440588);
  EXPECT_EQ(YMDToJulian(2000, 1, 1) - YMDToJulian(1999, 12, 31), 1);
  EXPECT_EQ(YMDToJulian(2000, 3, 1) - YMDToJulian(2000, 2, 28), 2);
  EXPECT_EQ(YMDToJulian(1900, 3, 1) - YMDToJulian(1900, 2, 28), 1);
  EXPECT_EQ(JulianToSeconds(2440589), 86400);
  EXPECT_EQ(SecondsToJulian(86399), 2440588);
  EXPECT_EQ(SecondsToJulian(-1), 2440588);  // truncates toward zero
  EXPECT_EQ(SecondsToJulian(-86400), 2440587);

  // Every day from 1600 to 2400 maps to the day count of the civil-time
  // library and back.
  const base::TimeZone utc = base::UTCTimeZone();
  for (int j = YMDToJulian(1600, 1, 1); j <= YMDToJulian(2400, 12, 31); ++j) {
    int y, m, d;
    JulianToYMD(j, &y, &m, &d);
    if (YMDToJulian(y, m, d) != j || !IfDayExists(y, m, d)) {
      CAPTURE(j);
      FAIL("round trip");
    }
    const int64 secs = base::ToUnixSeconds(base::FromDateTime(y, m, d, 0, 0, 0, utc));
    if (secs != JulianToSeconds(j)) {
      CAPTURE(j);
      FAIL("day count");
    }
  }
  EXPECT_DEATH(YMDToJulian(2020, 13, 1), "month out of range: 13");
}

TEST_CASE("GetNthNextDay moves an existing date by any number of days") {
  struct Case {
    Date from;
    int n;
    Date to;
  };
  const Case cases[] = {
      {{2020, 2, 28}, 1, {2020, 2, 29}},    {{2021, 1, 1}, -1, {2020, 12, 31}},
      {{2020, 1, 1}, 365, {2020, 12, 31}},  {{2019, 12, 31}, 60, {2020, 2, 29}},
      {{2020, 3, 1}, -159, {2019, 9, 24}},  {{2020, 3, 1}, -1, {2020, 2, 29}},
      {{1, 1, 1}, -1, {0, 12, 31}},         {{2020, 5, 31}, 0, {2020, 5, 31}},
      {{2000, 1, 1}, 100000, {2273, 10, 16}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.from.year);
    CAPTURE(c.from.month);
    CAPTURE(c.from.day);
    CAPTURE(c.n);
    Date d = c.from;
    EXPECT(GetNthNextDay(c.n, &d.year, &d.month, &d.day));
    EXPECT_EQ(d.year, c.to.year);
    EXPECT_EQ(d.month, c.to.month);
    EXPECT_EQ(d.day, c.to.day);
    // Both paths agree.
    Date j = c.from;
    internal::GetNthNextDayUsingJulian(c.n, &j.year, &j.month, &j.day);
    EXPECT_EQ(j.day, c.to.day);
  }
  Date bad = {2021, 2, 29};
  EXPECT_FALSE(GetNthNextDay(1, &bad.year, &bad.month, &bad.day));
  EXPECT_EQ(bad.day, 29);
  Date far = {2020, 1, 1};
  EXPECT_FALSE(GetNthNextDay(INT_MAX, &far.year, &far.month, &far.day));
  EXPECT_EQ(far.year, 2020);
}

TEST_CASE("UTC conversions give -1 outside their range") {
  EXPECT_EQ(YMDHMSToSeconds(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(YMDHMSToSeconds(1969, 12, 31, 23, 59, 59), -1);
  EXPECT_EQ(YMDHMSToSeconds(2038, 1, 19, 3, 14, 7), 2147483647);
  EXPECT_EQ(YMDHMSToSeconds(2038, 1, 19, 3, 14, 8), -1);
  EXPECT_EQ(YMDHMSToTimet(2038, 1, 19, 3, 14, 8), 2147483648);
  EXPECT_EQ(YMDToSeconds(2015, 6, 1), 1433116800);
  EXPECT_EQ(YMDToTimet(2015, 6, 1), 1433116800);
  EXPECT_EQ(YMDHMSToSeconds(2015, 5, 31, 24, 0, 0), 1433116800);  // carried

  struct tm tm;
  memset(&tm, 0, sizeof tm);
  tm.tm_year = 115;
  tm.tm_mon = 5;
  tm.tm_mday = 1;
  tm.tm_hour = 12;
  tm.tm_isdst = 1;  // ignored
  EXPECT_EQ(mkgmtime(&tm), 1433160000);
  EXPECT_EQ(mkgmtime_timet(&tm), 1433160000);
  tm.tm_year = 140;
  EXPECT_EQ(mkgmtime(&tm), -1);
  EXPECT_GT(mkgmtime_timet(&tm), 2147483647);
  tm.tm_year = 60;
  EXPECT_EQ(mkgmtime_timet(&tm), -1);
}

TEST_CASE("ISO 8601 dates and ranges") {
  int j = 0;
  EXPECT(Iso8601DateToJulian("1970-01-01", &j));
  EXPECT_EQ(j, 2440588);
  EXPECT_FALSE(Iso8601DateToJulian("1970-01-01x", &j));
  EXPECT_FALSE(Iso8601DateToJulian("1970-02-30", &j));
  EXPECT_FALSE(Iso8601DateToJulian("1970-02", &j));

  struct Case {
    const char* text;
    bool ok;
    int first, last;
  };
  const Case cases[] = {
      {"..2020-01-31", true, INT32_MIN, YMDToJulian(2020, 1, 31)},
      {"2020-01-31..", true, YMDToJulian(2020, 1, 31), INT32_MAX},
      {"..", true, INT32_MIN, INT32_MAX},
      {"2020-01-01..2020-01-31", true, YMDToJulian(2020, 1, 1), YMDToJulian(2020, 1, 31)},
      {"2020-01-01 and more..2020-01-31", true, YMDToJulian(2020, 1, 1),
       YMDToJulian(2020, 1, 31)},
      {"2020-01-31..2020-01-01", false, 0, 0},
      {"2020-13-01..2020-12-31", false, 0, 0},
      {"2020-01-01..2020-12-31x", false, 0, 0},
      {"2020-01-01", false, 0, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    int first = 0, last = 0;
    EXPECT_EQ(Iso8601DateRangeToJulian(c.text, &first, &last), c.ok);
    if (c.ok) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(last, c.last);
    }
  }
}

TEST_CASE("rfc_strptime reads the HTTP date layouts, whatever the process locale") {
  const testing::ChildResult r = testing::RunInChild([] {
    if (!testing::UseCommaDecimalLocale()) _exit(2);
    const char* const texts[] = {
        "Sun, 06 Nov 1994 08:49:37 GMT",
        "Sunday, 06-Nov-94 08:49:37 GMT",
        "Sun Nov  6 08:49:37 1994",
        "Sun, Nov  6 08:49:37 1994",
    };
    for (const char* text : texts) {
      struct tm tm;
      if (!rfc_strptime(text, &tm)) _exit(3);
      if (mkgmtime(&tm) != 784111777) _exit(4);
    }
    struct tm tm;
    if (rfc_strptime("not a date", &tm)) _exit(5);
    _exit(0);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

TEST_CASE("interval texts") {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {TimeIntervalString(-3661), "-0:01:01:01"},
      {TimeIntervalString(90061), "1:01:01:01"},
      {TimeIntervalString(61, 1), "1:01"},
      {TimeIntervalString(5, 3), "0:00:05"},
      {TimeIntervalString(5, 1), "5"},
      {TimeIntervalString(-5, 4), "-0:00:00:05"},
      {TimeIntervalString(3600, 1), "1:00:00"},
      {TimeIntervalStringSubsecond(1500, 1, 3), "1.500"},
      {TimeIntervalStringSubsecond(-90061005, 1, 3), "-1:01:01:01.005"},
      {TimeIntervalStringSubsecond(42, 2, 0), "0:42"},
      {TimeIntervalStringSubsecond(7, 1, 9), "0.000000007"},
      {MakeIntervalString(1), "1 sec "},
      {MakeIntervalString(59), "59 secs"},
      {MakeIntervalString(61), "1 min  1 sec "},
      {MakeIntervalString(3661), "1 hour  1 min "},
      {MakeIntervalString(7320), "2 hours 2 mins"},
      {MakeIntervalString(90061), "1 day  1 hour "},
  };
  for (const Case& c : cases) {
    CAPTURE(c.want);
    EXPECT_EQ(c.got, c.want);
  }
  EXPECT_DEATH(TimeIntervalStringSubsecond(1, 1, 10), "Check failed: power >= 0 && power <= 9 ");
}

}  // namespace
