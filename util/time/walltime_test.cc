#include "util/time/walltime.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <limits>
#include <string>

#include "base/time/time.h"
#include "testing/death.h"
#include "testing/locale.h"
#include "testing/test.h"

namespace {

double Utc(int y, int m, int d, int hh, int mm, int ss) {
  return static_cast<double>(base::internal::ConvertUTC(y, m, d, hh, mm, ss));
}

// Runs body in a child whose local zone is US Eastern time (by a POSIX
// rule the C library reads), in the comma-decimal German locale when asked;
// the child exits with body's result.
testing::ChildResult InEastern(int (*body)(), bool german = false) {
  return testing::RunInChild([=] {
    if (german && !testing::UseCommaDecimalLocale()) _exit(100);
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    _exit(body());
  });
}

TEST_CASE("a strptime format with a trailing fraction of a second, in local time") {
  const testing::ChildResult r = InEastern(
      [] {
        double t = -1;
        if (!WallTime_Parse("2015-06-01 12:00:00.25", "%Y-%m-%d %H:%M:%S", &t, nullptr)) return 1;
        if (t != Utc(2015, 6, 1, 16, 0, 0) + 0.25) return 2;  // EDT is UTC-4
        double u = -1;
        if (WallTime_Parse("2015-06-01 12:00:00.25x", "%Y-%m-%d %H:%M:%S", &u, nullptr)) return 3;
        if (WallTime_Parse("2015-06-01 12:00:00 ", "%Y-%m-%d %H:%M:%S", &u, nullptr)) return 4;
        if (u != -1) return 5;  // untouched on failure
        if (!WallTime_Parse_Timezone("2015-06-01 12:00:00.5", "%Y-%m-%d %H:%M:%S", nullptr, false,
                                     &t) ||
            t != Utc(2015, 6, 1, 12, 0, 0) + 0.5) {
          return 6;
        }
        // A format not ending in %S takes no fraction.
        if (WallTime_Parse("2015-06-01 12:00.5", "%Y-%m-%d %H:%M", &u, nullptr)) return 7;
        if (WallTime_Parse("1960-01-01", "%Y-%m-%d", &u, nullptr)) return 8;  // before the epoch
        return 0;
      },
      true);
  EXPECT_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.exit_code, 0);
}

TEST_CASE("numeric layouts take the first that reads the whole text, with defaults") {
  struct tm defaults;
  memset(&defaults, 0, sizeof defaults);
  defaults.tm_year = 115;
  defaults.tm_mday = 1;
  struct Case {
    const char* text;
    double want;
  };
  const Case cases[] = {
      {"06/01 12:30", Utc(2015, 6, 1, 12, 30, 0)},
      {"06/01-12:30:15", Utc(2015, 6, 1, 12, 30, 15)},
      {"2016/02/29 01:02", Utc(2016, 2, 29, 1, 2, 0)},
      {"2016-02-29 01:02:03", Utc(2016, 2, 29, 1, 2, 3)},
      {"2016-02-29", Utc(2016, 2, 29, 0, 0, 0)},
      {"12/24", Utc(2015, 12, 24, 0, 0, 0)},
      {"13:45", Utc(2015, 1, 1, 13, 45, 0)},
      {"13:45:59", Utc(2015, 1, 1, 13, 45, 59)},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    double t = -1;
    EXPECT(WallTime_ParseNumeric_Timezone(c.text, &defaults, false, &t));
    EXPECT_EQ(t, c.want);
  }
  double t = -1;
  EXPECT_FALSE(WallTime_ParseNumeric_Timezone("June 1", &defaults, false, &t));
  EXPECT_EQ(t, -1);
  EXPECT(MatchFormat("2015", "%Y"));
  EXPECT_FALSE(MatchFormat("2015-06", "%Y"));
}

TEST_CASE("W3C date-time text") {
  struct Case {
    const char* text;
    bool ok;
    double want;
  };
  const double noon = Utc(2015, 6, 1, 12, 0, 0);
  const Case cases[] = {
      {"2015", true, Utc(2015, 1, 1, 0, 0, 0)},
      {"2015-06", true, Utc(2015, 6, 1, 0, 0, 0)},
      {"2015-06-01", true, Utc(2015, 6, 1, 0, 0, 0)},
      {"2015-06-01T12:00:00Z", true, noon},
      {"2015-06-01T14:00:00+02:00", true, noon},
      {"2015-06-01T07:30:00-04:30", true, noon},
      {"2015-06-01T12:00Z", true, noon},
      {"2015-06-01T12:00:00.25Z", true, noon + 0.25},
      {"2015-06-01T12:00:00", false, 0},
      {"2015-06-01T12:00:00+24:00", false, 0},
      {"2015-06-01T12:00:00+02:60", false, 0},
      {"2015-06-01T12:00:00+0200", false, 0},
      {"2015-06-01T12Z", false, 0},
      {"2015-06-1", false, 0},
      {"15-06-01", false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    double t = -1;
    EXPECT_EQ(WallTime_Parse_W3CDateTime(c.text, &t), c.ok);
    EXPECT_EQ(t, c.ok ? c.want : -1);
  }
  double t = -1;
  EXPECT_FALSE(WallTime_Parse_W3CDateTime("", &t));
  EXPECT_EQ(t, 0);
  t = -1;
  EXPECT_FALSE(WallTime_Parse_W3CDateTime(nullptr, &t));
  EXPECT_EQ(t, 0);
}

TEST_CASE("splitting and printing, with milliseconds that never carry") {
  struct tm tm;
  double sub = -1;
  REQUIRE(WallTime_Split_Timezone(Utc(2015, 6, 1, 12, 0, 0) + 0.75, false, &tm, &sub));
  EXPECT_EQ(tm.tm_hour, 12);
  EXPECT_EQ(sub, 0.75);
  EXPECT_FALSE(WallTime_Split_Timezone(std::numeric_limits<double>::quiet_NaN(), false, &tm, &sub));
  EXPECT_FALSE(WallTime_Split_Timezone(1e300, false, &tm, &sub));
  EXPECT_EQ(tm.tm_mday, 0);
  EXPECT_EQ(sub, 0);

  WallTime_PrintBuffer buffer;
  EXPECT_EQ(std::string(WallTime_Print_Timezone(Utc(2015, 6, 1, 12, 0, 5) + 0.9996, false, &buffer)),
            "2015/06/01-12:00:05.999");
  EXPECT_EQ(std::string(WallTime_Print_Timezone(Utc(1969, 12, 31, 23, 59, 59) + 0.5, false, &buffer)),
            "1969/12/31-23:59:59.500");
  EXPECT_EQ(std::string(WallTime_Print_Timezone(1e300, false, &buffer)), "1900/01/00-00:00:00.000");
  EXPECT_EQ(WallTime_ToString_Timezone(0.25, false), "1970/01/01-00:00:00.250");

  int usec = -1;
  EXPECT_EQ(std::string(WallTime_PrintFormat_Timezone(Utc(2015, 6, 1, 12, 0, 0) + 0.9999996,
                                                      "%Y-%m-%d %H:%M:%S", false, &buffer, &usec)),
            "2015-06-01 12:00:00");
  EXPECT_EQ(usec, 999999);
  EXPECT_EQ(std::string(WallTime_PrintFormat_Timezone(1e300, "%Y", false, &buffer, nullptr)),
            "Invalid time: 10000000000000000");  // cut to the buffer's 31 characters
  EXPECT_EQ(strlen(buffer), 31u);
}

TEST_CASE("printing names months and writes numbers as in the C locale") {
  const testing::ChildResult r = InEastern(
      [] {
        WallTime_PrintBuffer buffer;
        const std::string june = WallTime_PrintFormat_Timezone(Utc(2015, 6, 1, 16, 0, 0), "%B %d",
                                                               true, &buffer, nullptr);
        if (june != "June 01") return 1;
        const std::string invalid = WallTime_PrintFormat_Timezone(
            std::numeric_limits<double>::infinity(), "%B", true, &buffer, nullptr);
        if (invalid != "Invalid time: inf") return 2;
        if (WallTime_DeltaTimeString(0.5) != "500.0msec") return 3;
        if (WallTime_DeltaTimeString(400 * 86400) != "1.1 yrs") return 4;
        return 0;
      },
      true);
  EXPECT_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.exit_code, 0);
}

TEST_CASE("span texts: units, plurals and strict thresholds") {
  struct Case {
    double secs;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "500.0msec"},
      {0, "0.0sec"},
      {1, "1 sec"},
      {59.9, "59 sec"},
      {60, "60 sec"},
      {61, "1 min 1 sec"},
      {3600, "60 min 0 sec"},
      {3900, "1 hour 5 min"},
      {7261, "2 hours 1 min"},
      {86400, "24 hours 0 min"},
      {90061, "1 day 1 hour"},
      {2 * 86400 + 7200, "2 days 2 hours"},
      {40 * 86400, "1 month and 9 days"},
      {2629746 + 86400, "1 month and 1 day"},
      {3 * 2629746, "3 months and 0 days"},
      {400 * 86400, "1.1 yrs"},
      {-61, "-1 min 1 sec"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.secs);
    EXPECT_EQ(WallTime_DeltaTimeString(c.secs), c.text);
  }
  EXPECT_EQ(WallTime_ElapsedTimeString(-300), "5 min 0 sec ago");
  EXPECT_EQ(WallTime_ElapsedTimeString(300), "in 5 min 0 sec");
}

TEST_CASE("now and then in words") {
  const testing::ChildResult r = testing::RunInChild([] {
    setenv("TZ", "UTC", 1);
    tzset();
    const double now = Utc(2015, 6, 10, 20, 0, 0);
    struct Case {
      double then;
      const char* text;
    };
    const Case cases[] = {
        {Utc(2015, 6, 10, 18, 30, 0), "today at 18:30 (1 hour 30 min ago)"},
        {Utc(2015, 6, 11, 9, 5, 0), "tomorrow at 09:05 (in 13 hours 5 min)"},
        {Utc(2015, 6, 9, 17, 59, 0), "yesterday at 17:59 (1 day 2 hours ago)"},
        {Utc(2015, 3, 2, 0, 0, 0), "March 02 at 00:00 (3 months and 9 days ago)"},
        {Utc(2014, 12, 31, 23, 0, 0), "December 31, 2014 at 23:00 (5 months and 8 days ago)"},
    };
    int i = 0;
    for (const Case& c : cases) {
      ++i;
      const std::string got = WallTime_NowAndThen(now, c.then);
      if (got != c.text) {
        fprintf(stderr, "case %d: %s\n", i, got.c_str());
        _exit(i);
      }
    }
    if (WallTime_NowAndThen(now, 0) != "never") _exit(20);
    if (WallTime_NowAndThen(now, 1e300).rfind(" (", 0) != 0) _exit(21);
    _exit(0);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("a span that is not a number fails the span text's check") {
  EXPECT_DEATH(WallTime_DeltaTimeString(-std::numeric_limits<double>::infinity() * 0),
               "Check failed: secs >= 0");
}

}  // namespace
