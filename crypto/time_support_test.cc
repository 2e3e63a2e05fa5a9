#include "crypto/time_support.h"

#include <string.h>

#include "testing/test.h"

namespace {

struct tm Tm(int year, int month, int day, int hour, int minute, int second) {
  struct tm tm;
  memset(&tm, 0, sizeof(tm));
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

bool Same(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

TEST_CASE("adjusting a broken-down time carries across days, months and years") {
  struct Case {
    struct tm from;
    int days;
    long seconds;
    struct tm to;
  } cases[] = {
      {Tm(2000, 1, 1, 0, 0, 0), 0, -1, Tm(1999, 12, 31, 23, 59, 59)},
      {Tm(1999, 12, 31, 23, 59, 59), 0, 1, Tm(2000, 1, 1, 0, 0, 0)},
      {Tm(2000, 2, 28, 12, 0, 0), 1, 0, Tm(2000, 2, 29, 12, 0, 0)},
      {Tm(1900, 2, 28, 12, 0, 0), 1, 0, Tm(1900, 3, 1, 12, 0, 0)},
      {Tm(2024, 3, 1, 1, 0, 0), -1, -7200, Tm(2024, 2, 28, 23, 0, 0)},
      {Tm(2024, 1, 1, 0, 0, 0), 0, 86400L * 366 + 61, Tm(2025, 1, 1, 0, 1, 1)},
      {Tm(9999, 12, 31, 23, 59, 59), 0, 0, Tm(9999, 12, 31, 23, 59, 59)},
  };
  for (const Case& c : cases) {
    CAPTURE(c.seconds);
    struct tm tm = c.from;
    REQUIRE(TESSEL_gmtime_adj(&tm, c.days, c.seconds));
    EXPECT(Same(tm, c.to));
  }
}

TEST_CASE("adjusting outside the years 1900 to 9999 fails and leaves the time") {
  struct Case {
    struct tm from;
    int days;
    long seconds;
  } cases[] = {
      {Tm(9999, 12, 31, 23, 59, 59), 0, 1},
      {Tm(1900, 1, 1, 0, 0, 0), 0, -1},
      {Tm(2000, 1, 1, 0, 0, 0), -1000000000, 0},
  };
  for (const Case& c : cases) {
    struct tm tm = c.from;
    EXPECT(!TESSEL_gmtime_adj(&tm, c.days, c.seconds));
    EXPECT(Same(tm, c.from));
  }
}

TEST_CASE("the difference of two times has days and seconds of one sign") {
  struct Case {
    struct tm from, to;
    int days, seconds;
  } cases[] = {
      {Tm(2000, 1, 1, 12, 0, 0), Tm(2000, 1, 2, 11, 0, 0), 0, 82800},
      {Tm(2000, 1, 2, 11, 0, 0), Tm(2000, 1, 1, 12, 0, 0), 0, -82800},
      {Tm(2000, 1, 1, 12, 0, 0), Tm(2000, 1, 3, 13, 0, 0), 2, 3600},
      {Tm(2000, 1, 3, 13, 0, 0), Tm(2000, 1, 1, 12, 0, 0), -2, -3600},
      {Tm(1999, 12, 31, 0, 0, 0), Tm(2000, 3, 1, 0, 0, 0), 61, 0},
  };
  for (const Case& c : cases) {
    int days = 99, seconds = 99;
    REQUIRE(TESSEL_gmtime_diff(&days, &seconds, &c.from, &c.to));
    EXPECT(days == c.days);
    EXPECT(seconds == c.seconds);
  }
  EXPECT(TESSEL_gmtime_diff(nullptr, nullptr, &cases[0].from, &cases[0].to));
}

TEST_CASE("gmtime breaks a time_t down in UTC") {
  const time_t t = 946684799;  // 1999-12-31 23:59:59 UTC
  struct tm tm;
  REQUIRE(TESSEL_gmtime(&t, &tm) == &tm);
  EXPECT(Same(tm, Tm(1999, 12, 31, 23, 59, 59)));
}

}  // namespace
