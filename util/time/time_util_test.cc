#include "util/time/time_util.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "base/time/time_zone.h"
#include "base/time/zoneinfo_test/tzif_writer.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

int64 Utc(int y, int m, int d, int hh, int mm, int ss) {
  return base::internal::ConvertUTC(y, m, d, hh, mm, ss);
}

// US Pacific time from a synthetic zone file: the changes of 2000, then the
// POSIX rule (clocks go back from 02:00 PDT to 01:00 PST on the first
// Sunday of November).
base::TimeZone Pacific() {
  static base::TimeZone* zone = [] {
    using base::testing_tzif::Encode;
    using base::testing_tzif::TzFile;
    TzFile f;
    f.types = {{-28800, false, 0}, {-25200, true, 4}};
    f.abbrevs = std::string("PST\0PDT\0", 8);
    f.times = {Utc(2000, 4, 2, 10, 0, 0), Utc(2000, 10, 29, 9, 0, 0)};
    f.type_indices = {1, 0};
    f.rule = "PST8PDT,M3.2.0,M11.1.0";
    static testing::TempDir* dir = new testing::TempDir;
    testing::WriteFileOrDie(dir->File("Pacific"), Encode(f));
    base::TimeZone* tz = new base::TimeZone;
    REQUIRE(base::LoadTimeZone(dir->File("Pacific"), tz));
    return tz;
  }();
  return *zone;
}

TEST_CASE("days in UTC: start of day, day steps, differences, with -1 before the epoch") {
  util_time::TimeUtil* tu = util_time::utc();
  EXPECT(tu == util_time::utc());
  EXPECT_EQ(tu->GetDate(Utc(2015, 6, 1, 12, 34, 56)), Utc(2015, 6, 1, 0, 0, 0));
  EXPECT_EQ(tu->AddDays(Utc(2015, 6, 1, 12, 34, 56), 30), Utc(2015, 7, 1, 0, 0, 0));
  EXPECT_EQ(tu->AddDays(0, -1), -1);
  EXPECT_EQ(tu->GetDate(-5), -1);
  EXPECT_EQ(tu->SubtractDates(Utc(2016, 3, 1, 0, 0, 0), Utc(2016, 2, 28, 23, 0, 0)), 2);
  EXPECT_EQ(tu->DaySinceEpoch(Utc(1970, 1, 2, 5, 0, 0)), 1);
  EXPECT_EQ(tu->DaySinceEpoch(-1), -1);
  EXPECT_EQ(tu->YMDToSeconds(2015, 6, 1), Utc(2015, 6, 1, 0, 0, 0));
  EXPECT_EQ(tu->YMDHMSToSeconds(2015, 6, 1, 25, 0, 0), Utc(2015, 6, 2, 1, 0, 0));
  EXPECT_EQ(tu->YMDToSeconds(1969, 12, 31), -1);

  int y, m, d, wd, hh, mm, ss;
  tu->SecondsToYMDDHMS(0, &y, &m, &d, &wd, &hh, &mm, &ss);
  EXPECT_EQ(wd, 4);  // a Thursday
  tu->SecondsToYMDDHMS(Utc(2015, 5, 31, 23, 59, 58), &y, &m, &d, &wd, &hh, &mm, &ss);
  EXPECT_EQ(wd, 0);  // a Sunday
  EXPECT_EQ(ss, 58);
  tu->SecondsToYMDHMS(Utc(2015, 6, 1, 12, 34, 56), &y, &m, &d, &hh, &mm, &ss);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20150601);
  EXPECT_EQ(hh * 10000 + mm * 100 + ss, 123456);
  tu->SecondsToYMD(86400 * 365, &y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 19710101);
}

TEST_CASE("SQL layouts") {
  util_time::TimeUtil* tu = util_time::utc();
  EXPECT_EQ(tu->FormatSQLDate(-1), "");
  EXPECT_EQ(tu->FormatSQLDate(0), "1970-01-01");
  EXPECT_EQ(tu->FormatSQLDateTime(-1), "");
  EXPECT_EQ(tu->FormatSQLDateTime(Utc(2015, 6, 1, 12, 0, 0)), "2015-06-01 12:00:00");
  EXPECT_EQ(tu->ParseSQLDate("2015-06-01 and more"), Utc(2015, 6, 1, 0, 0, 0));
  EXPECT_EQ(tu->ParseSQLDate("2015-xx-01"), -1);
  EXPECT_EQ(tu->ParseSQLDate("1969-12-31"), -1);
  EXPECT_EQ(tu->ParseSQLDateTime("2015-06-01 12:00:00"), Utc(2015, 6, 1, 12, 0, 0));
  EXPECT_EQ(tu->ParseSQLDateTime("2015-06-01T12:00:00"), Utc(2015, 6, 1, 12, 0, 0));
  EXPECT_EQ(tu->ParseSQLDateTime("2015-06-01 12:00:00.75 UTC"), Utc(2015, 6, 1, 12, 0, 0));
  EXPECT_EQ(tu->ParseSQLDateTime("2015-06-01"), -1);
  util_time::TimeUtil pacific(Pacific());
  EXPECT_EQ(pacific.ParseSQLDateTime("2015-06-01 12:00:00"), Utc(2015, 6, 1, 19, 0, 0));
  EXPECT_EQ(pacific.FormatSQLDate(Utc(2015, 6, 1, 3, 0, 0)), "2015-05-31");
}

TEST_CASE("compact dates and stamps") {
  util_time::TimeUtil* tu = util_time::utc();
  EXPECT_EQ(tu->FormatCompactDateInteger(0), 19700101);
  EXPECT_EQ(tu->FormatCompactDateInteger(-1), -1);
  EXPECT_EQ(tu->FormatCompactDateString(Utc(2015, 6, 1, 9, 0, 0)), "20150601");
  EXPECT_EQ(tu->FormatCompactDateString(-1), "");
  EXPECT_EQ(tu->ParseCompactDateString("20150601"), Utc(2015, 6, 1, 0, 0, 0));
  EXPECT_EQ(tu->ParseCompactDateString("2015060"), -1);
  EXPECT_EQ(tu->ParseCompactDateString("201506011"), -1);
  EXPECT_EQ(tu->ParseCompactDateInteger(20150601), Utc(2015, 6, 1, 0, 0, 0));
  EXPECT_EQ(tu->ParseCompactDateInteger(9990601), -1);   // a three-digit year
  EXPECT_EQ(tu->ParseCompactDateInteger(20150230), -1);  // 30 February
  EXPECT_EQ(tu->ParseCompactDateInteger(19690101), -1);  // before the epoch
  EXPECT_EQ(tu->FormatCompact(Utc(2015, 6, 1, 12, 0, 0)), "20150601-12s0000");
  EXPECT_EQ(tu->ParseCompact("20150601-12s0000"), Utc(2015, 6, 1, 12, 0, 0));
  EXPECT_EQ(tu->ParseCompact("20150601-12d0000"), Utc(2015, 6, 1, 12, 0, 0));

  base::Time t;
  EXPECT_FALSE(tu->ParseCompact("20150601-12x0000", &t));
  EXPECT(t == base::FromTimeT(-1));
  EXPECT_FALSE(tu->ParseCompact("20150601-1200000", &t));
  EXPECT_FALSE(tu->ParseCompact("20150631-12s0000", &t));  // normalized
  EXPECT_EQ(tu->ParseCompact("2015060112s0000"), -1);
}

TEST_CASE("in a zone with daylight-saving time the marker tells repeated hours apart") {
  util_time::TimeUtil pacific(Pacific());
  EXPECT_EQ(pacific.FormatCompact(Utc(2015, 6, 1, 19, 0, 0)), "20150601-12d0000");
  EXPECT_EQ(pacific.FormatCompact(Utc(2015, 1, 1, 20, 0, 0)), "20150101-12s0000");
  // 2015-11-01 01:30 happens twice: first in PDT (08:30 UTC), then in PST.
  base::Time daylight, standard;
  REQUIRE(pacific.ParseCompact("20151101-01d3000", &daylight));
  REQUIRE(pacific.ParseCompact("20151101-01s3000", &standard));
  EXPECT(daylight == base::FromUnixSeconds(Utc(2015, 11, 1, 8, 30, 0)));
  EXPECT(standard - daylight == base::Hours(1));
  EXPECT_EQ(pacific.ParseCompact("20151101-01d3000"), Utc(2015, 11, 1, 8, 30, 0));
  EXPECT_EQ(pacific.ParseCompact("20151101-01s3000"), Utc(2015, 11, 1, 9, 30, 0));
}

TEST_CASE("a compact stamp with the wrong marker is logged and moved by one hour") {
  const testing::ChildResult r = testing::RunInChild([] {
    util_time::TimeUtil pacific(Pacific());
    // Noon in winter marked as daylight time: read as 11:00 PST.
    if (pacific.ParseCompact("20150101-12d0000 trailing") != Utc(2015, 1, 1, 19, 0, 0)) _exit(2);
    // Noon in summer marked as standard time: read as 13:00 PDT.
    if (pacific.ParseCompact("20150601-12s0000") != Utc(2015, 6, 1, 20, 0, 0)) _exit(3);
    _exit(0);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT(r.err.find("DST field in compact string is specified incorrectly  (given: "
                    "20150101-12d0000, actual: 2015-01-01T12:00:00-08:00, actual DST: s)") !=
         std::string::npos);
  EXPECT(r.err.find("(given: 20150601-12s0000, actual: 2015-06-01T12:00:00-07:00, actual DST: d)") !=
         std::string::npos);
}

TEST_CASE("local() keeps one instance per local zone, and earlier ones stay valid") {
  const testing::ChildResult r = testing::RunInChild([] {
    setenv("TZ", "UTC", 1);
    util_time::TimeUtil* first = util_time::local();
    if (util_time::local() != first) _exit(2);
    if (first->time_zone() != base::UTCTimeZone()) _exit(3);
    setenv("TZ", "Fixed/UTC+05:00:00", 1);
    util_time::TimeUtil* second = util_time::local();
    if (second == first) _exit(4);
    if (first->FormatSQLDateTime(0) != "1970-01-01 00:00:00") _exit(5);
    if (second->FormatSQLDateTime(0) != "1970-01-01 05:00:00") _exit(6);
    setenv("TZ", "UTC", 1);
    _exit(util_time::local() == first ? 0 : 7);
  });
  EXPECT_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.exit_code, 0);
}

TEST_CASE("CheckTimeZone accepts only US Pacific time") {
  const testing::ChildResult pacific = testing::RunInChild([] {
    setenv("TZ", "PST8PDT,M3.2.0,M11.1.0", 1);
    util_time::TimeUtil::CheckTimeZone();
  });
  EXPECT_MESSAGE(pacific.exited, pacific.Describe());
  EXPECT_EQ(pacific.exit_code, 0);

  struct Case {
    const char* tz;
    const char* text;
  };
  const Case cases[] = {
      {"UTC0", "Check failed: daylight This system does not have daylight savings time!"},
      {"EST5EDT,M3.2.0,M11.1.0", "Check failed: timezone == kTavrelTimeZone (18000 vs. 28800)"},
      {"XST8XDT,M3.2.0,M11.1.0", "PST"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.tz);
    EXPECT_DEATH(
        {
          setenv("TZ", c.tz, 1);
          util_time::TimeUtil::CheckTimeZone();
        },
        c.text);
  }
}

}  // namespace
