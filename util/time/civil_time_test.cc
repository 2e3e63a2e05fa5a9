#include "util/time/civil_time.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "base/time/time_zone.h"
#include "base/time/zoneinfo_test/tzif_writer.h"
#include "testing/temp_dir.h"
#include "testing/test.h"
#include "util/time/datetime.h"

namespace util_time {
namespace {

using internal::CivilTime;
using internal::DayTag;
using internal::HourTag;
using internal::MinuteTag;
using internal::MonthTag;
using internal::SecondTag;
using internal::YearTag;
using CivilSecond = CivilTime<SecondTag>;
using CivilMinute = CivilTime<MinuteTag>;
using CivilHour = CivilTime<HourTag>;
using CivilDay = CivilTime<DayTag>;
using CivilMonth = CivilTime<MonthTag>;
using CivilYear = CivilTime<YearTag>;

constexpr int64 kMax64 = std::numeric_limits<int64>::max();
constexpr int64 kMin64 = std::numeric_limits<int64>::min();

TEST_CASE("Civil times carry out-of-range fields and align to their tag") {
  struct Case {
    std::string actual;
    const char* expected;
  } cases[] = {
      {Format(CivilDay(2016, 2, 30)), "2016-03-01"},
      {Format(CivilMonth(2016, 13)), "2017-01"},
      {Format(CivilSecond(2016, 1, 1, 0, 0, 60)), "2016-01-01T00:01:00"},
      {Format(CivilSecond(2016, 12, 31, 24, 0, 0)), "2017-01-01T00:00:00"},
      {Format(CivilDay(2016, 0, 1)), "2015-12-01"},
      {Format(CivilDay(2016, 1, 0)), "2015-12-31"},
      {Format(CivilDay(2016, 1, std::numeric_limits<int>::max())),
       "5881626-07-10"},
      {Format(CivilMinute(2016, 3, 13, 12, 34, 56)), "2016-03-13T12:34"},
      {Format(CivilHour(2016, 3, 13, 12, 34, 56)), "2016-03-13T12"},
      {Format(CivilYear(2016, 12, 31)), "2016"},
      {Format(CivilDay()), "1970-01-01"},
      {Format(CivilDay(CivilSecond(2016, 3, 13, 12, 0, 0))), "2016-03-13"},
      {Format(CivilSecond(CivilMonth(2016, 3))), "2016-03-01T00:00:00"},
      {Format(CivilYear(5)), "5"},
      {Format(CivilMonth(-1, 12)), "-1-12"},
      {Format(CivilDay(-1, 2, 29)), "-1-03-01"},
      {Format(CivilDay(0, 2, 29)), "0-02-29"},
      {Format(CivilSecond(kMax64, 12, 31, 23, 59, 59)),
       "9223372036854775807-12-31T23:59:59"},
      {Format(CivilSecond(kMin64, 1, 1, 0, 0, 0)),
       "-9223372036854775808-01-01T00:00:00"},
      {Format(CivilDay(kMax64 - 1, 12, 32)), "9223372036854775807-01-01"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.expected);
    EXPECT_EQ(c.actual, c.expected);
  }
  const CivilSecond s(2016, 3, 13, 12, 34, 56);
  EXPECT_EQ(s.Year(), 2016);
  EXPECT_EQ(s.Month(), 3);
  EXPECT_EQ(s.Day(), 13);
  EXPECT_EQ(s.Hour(), 12);
  EXPECT_EQ(s.Minute(), 34);
  EXPECT_EQ(s.Second(), 56);
  EXPECT_EQ(CivilHour(s).Minute(), 0);
}

TEST_CASE("Day arithmetic steps days and counts them") {
  const CivilDay d(2016, 2, 28);
  EXPECT_EQ(Format(d + 1), "2016-02-29");
  EXPECT_EQ(Format(d + 2), "2016-03-01");
  EXPECT_EQ(Format(d - 59), "2015-12-31");
  EXPECT_EQ(Format(d + 146097), "2416-02-28");
  EXPECT_EQ(Format(d + std::numeric_limits<int>::max()), "5881626-09-07");
  EXPECT_EQ(CivilDay(2017, 1, 1) - CivilDay(2016, 1, 1), 366);
  EXPECT_EQ(CivilDay(2016, 1, 1) - CivilDay(2017, 1, 1), -366);
  EXPECT_EQ(CivilDay(2400, 3, 1) - CivilDay(2000, 3, 1), 146097);
  CivilDay e = d;
  e -= std::numeric_limits<int>::min();
  EXPECT(e == d + std::numeric_limits<int>::max() + 1);
  e -= std::numeric_limits<int>::max();
  e -= 1;
  EXPECT(e == d);
  e += -1;
  EXPECT_EQ(Format(e), "2016-02-27");
  // Far years: days counted without overflow.
  EXPECT_EQ(CivilDay(kMax64, 12, 31) - CivilDay(kMax64, 1, 1), 364);
  EXPECT_EQ(CivilDay(kMin64, 12, 31) - CivilDay(kMin64, 1, 1), 365);  // leap
  EXPECT_EQ(CivilDay(kMax64 - 399, 1, 1) - CivilDay(kMax64 - 799, 1, 1), 146097);
  EXPECT_EQ(CivilDay(kMin64 + 800, 1, 1) - CivilDay(kMin64 + 400, 1, 1), 146097);
  EXPECT_EQ(Format(CivilDay(kMax64, 12, 30) + 1), "9223372036854775807-12-31");
}

TEST_CASE("Step and Difference work at every granularity") {
  using internal::Difference;
  using internal::Fields;
  using internal::Step;
  const Fields f = CivilSecond(2016, 1, 31, 23, 59, 59).fields();
  struct Case {
    const char* what;
    std::string stepped;
    const char* expected;
  } cases[] = {
      {"+1 s", Format(CivilSecond(Step(SecondTag(), f, 1))), "2016-02-01T00:00:00"},
      {"-86400 s", Format(CivilSecond(Step(SecondTag(), f, -86400))),
       "2016-01-30T23:59:59"},
      {"+61 min", Format(CivilSecond(Step(MinuteTag(), f, 61))),
       "2016-02-01T01:00:59"},
      {"+25 h", Format(CivilSecond(Step(HourTag(), f, 25))), "2016-02-02T00:59:59"},
      {"+1 month", Format(CivilSecond(Step(MonthTag(), f, 1))),
       "2016-03-02T23:59:59"},
      {"-13 months", Format(CivilSecond(Step(MonthTag(), f, -13))),
       "2014-12-31T23:59:59"},
      {"+4 years", Format(CivilSecond(Step(YearTag(), f, 4))), "2020-01-31T23:59:59"},
      {"INT32_MAX s", Format(CivilSecond(Step(SecondTag(), f, std::numeric_limits<int>::max()))),
       "2084-02-19T03:14:06"},
      {"INT32_MIN months", Format(CivilMonth(Step(MonthTag(), CivilMonth(2016, 1).fields(),
                                                  std::numeric_limits<int>::min()))),
       "-178954955-05"},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    EXPECT_EQ(c.stepped, c.expected);
  }
  const Fields a = CivilSecond(2017, 3, 1, 1, 2, 3).fields();
  const Fields b = CivilSecond(2016, 2, 28, 23, 0, 0).fields();
  EXPECT_EQ(Difference(YearTag(), a, b), 1);
  EXPECT_EQ(Difference(MonthTag(), a, b), 13);
  EXPECT_EQ(Difference(DayTag(), a, b), 367);
  EXPECT_EQ(Difference(HourTag(), a, b), 367 * 24 - 22);
  EXPECT_EQ(Difference(MinuteTag(), a, b), (367 * 24 - 22) * 60 + 2);
  EXPECT_EQ(Difference(SecondTag(), a, b), ((367 * 24 - 22) * 60 + 2) * 60 + 3);
  EXPECT_EQ(Difference(SecondTag(), b, a), -(((367 * 24 - 22) * 60 + 2) * 60 + 3));
}

TEST_CASE("Weekdays and the next and previous weekday") {
  EXPECT_EQ(CivilDay(1970, 1, 1).Weekday(), 4);
  EXPECT_EQ(CivilDay(2016, 3, 14).Weekday(), 1);
  EXPECT_EQ(CivilDay(2000, 1, 1).Weekday(), 6);
  EXPECT_EQ(CivilDay(1, 1, 1).Weekday(), 1);
  EXPECT_EQ(CivilDay(-1, 12, 31).Weekday(), 5);
  EXPECT_EQ(CivilDay(kMax64, 12, 31).Weekday(),
            CivilDay(kMax64 % 400 + 2400, 12, 31).Weekday());
  const CivilDay monday(2016, 3, 14);
  struct Case {
    int weekday;
    const char* next;
    const char* prev;
  } cases[] = {
      {1, "2016-03-21", "2016-03-07"},
      {2, "2016-03-15", "2016-03-08"},
      {6, "2016-03-19", "2016-03-12"},
      {7, "2016-03-20", "2016-03-13"},
      {0, "2016-03-20", "2016-03-13"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.weekday);
    EXPECT_EQ(Format(NextWeekday(monday, c.weekday)), c.next);
    EXPECT_EQ(Format(PrevWeekday(monday, c.weekday)), c.prev);
  }
}

TEST_CASE("Parse reads exactly the layout of the granularity") {
  CivilSecond s;
  REQUIRE(Parse("2015-02-03T04:05:06", &s));
  EXPECT_EQ(Format(s), "2015-02-03T04:05:06");
  CivilMonth m;
  REQUIRE(Parse("-1-12", &m));
  EXPECT_EQ(m.Year(), -1);
  EXPECT_EQ(m.Month(), 12);
  EXPECT_EQ(Format(m), "-1-12");
  CivilDay d;
  REQUIRE(Parse("2016-02-29", &d));
  EXPECT_EQ(Format(d), "2016-02-29");
  REQUIRE(Parse("9223372036854775807-12-31", &d));
  EXPECT_EQ(d.Year(), kMax64);
  REQUIRE(Parse("-9223372036854775808-02-29", &d));  // a leap year
  EXPECT_EQ(Format(d), "-9223372036854775808-02-29");
  CivilYear y;
  REQUIRE(Parse("123456789012", &y));
  EXPECT_EQ(y.Year(), 123456789012);

  const CivilSecond before = s;
  struct Bad {
    const char* text;
  } bad[] = {{"2015-02-03"}, {"2015-02-03T04:05:06x"}, {"2015-02-30T00:00:00"},
             {""}, {"x2015-02-03T04:05:06"}, {"2015-02-03 04:05:06"}};
  for (const Bad& b : bad) {
    CAPTURE(b.text);
    EXPECT_FALSE(Parse(b.text, &s));
    EXPECT(s == before);
  }
  EXPECT_FALSE(Parse("2015-02-29", &d));
  EXPECT_FALSE(Parse("2015-02-03x", &d));
}

TEST_CASE("ParseCivilTime accepts any granularity") {
  CivilDay d;
  REQUIRE(ParseCivilTime("2015-02-03T04:05", &d));
  EXPECT_EQ(Format(d), "2015-02-03");
  CivilSecond s;
  REQUIRE(ParseCivilTime("2015-02", &s));
  EXPECT_EQ(Format(s), "2015-02-01T00:00:00");
  REQUIRE(ParseCivilTime("2015-02-03", &s));
  EXPECT_EQ(Format(s), "2015-02-03T00:00:00");
  CivilYear y;
  REQUIRE(ParseCivilTime("2015-02-03T04:05:06", &y));
  EXPECT_EQ(Format(y), "2015");
  REQUIRE(ParseCivilTime("-42", &y));
  EXPECT_EQ(y.Year(), -42);
  const CivilSecond before = s;
  EXPECT_FALSE(ParseCivilTime("2015-02-03x", &s));
  EXPECT_FALSE(ParseCivilTime("2015-02-03T", &s));
  EXPECT(s == before);
}

TEST_CASE("Compact decimal forms read the fields in order") {
  const CivilSecond s(2015, 2, 3, 4, 5, 6);
  EXPECT_EQ(ToCompactInt(s), 20150203040506);
  EXPECT_EQ(ToCompactInt(CivilDay(2015, 2, 3)), 20150203);
  EXPECT_EQ(ToCompactInt(CivilSecond(-2015, 2, 3, 4, 5, 6)), -20150203040506);
  EXPECT_EQ(ToCompactInt(CivilDay(-1, 12, 31)), -11231);
  CivilSecond back;
  REQUIRE(FromCompactInt(20150203040506, &back));
  EXPECT(back == s);
  REQUIRE(FromCompactInt(-20150203040506, &back));
  EXPECT(back == CivilSecond(-2015, 2, 3, 4, 5, 6));
  const CivilSecond kept = back;
  EXPECT_FALSE(FromCompactInt(20150230000000, &back));  // 30 February
  EXPECT_FALSE(FromCompactInt(20151301000000, &back));
  EXPECT_FALSE(FromCompactInt(20150203240000, &back));
  EXPECT(back == kept);
  CivilDay day;
  REQUIRE(FromCompactInt(20160229, &day));
  EXPECT_EQ(Format(day), "2016-02-29");
  EXPECT_FALSE(FromCompactInt(20150229, &day));
  EXPECT_FALSE(FromCompactInt(kMin64, &day));
}

TEST_CASE("Compact packed forms round-trip and sort chronologically") {
  const std::vector<CivilSecond> seconds = {
      CivilSecond(-100000, 1, 1, 0, 0, 0), CivilSecond(-2, 12, 31, 23, 59, 59),
      CivilSecond(-1, 1, 1, 0, 0, 0),      CivilSecond(-1, 6, 15, 12, 30, 30),
      CivilSecond(0, 1, 1, 0, 0, 0),       CivilSecond(2015, 2, 3, 4, 5, 6),
      CivilSecond(2015, 2, 3, 4, 5, 7),    CivilSecond(99999999, 12, 31, 23, 59, 59),
  };
  std::vector<int64> packed;
  for (const CivilSecond& s : seconds) {
    CAPTURE(Format(s));
    const int64 v = ToCompactIntPacked(s);
    CivilSecond back;
    REQUIRE(FromCompactIntPacked(v, &back));
    EXPECT(back == s);
    packed.push_back(v);
  }
  EXPECT(std::is_sorted(packed.begin(), packed.end()));
  EXPECT_EQ(ToCompactIntPacked(CivilSecond(2015, 2, 3, 4, 5, 6)),
            (int64{2015} << 26) + (2 << 22) + (3 << 17) + (4 << 12) + (5 << 6) + 6);
  EXPECT_EQ(ToCompactIntPacked(CivilDay(2015, 2, 3)), (int64{2015} << 9) + 64 + 3);
  EXPECT_EQ(ToCompactIntPacked(CivilDay(-1, 1, 1)), -(1 << 9) + 32 + 1);
  CivilDay d;
  REQUIRE(FromCompactIntPacked(-(1 << 9) + 32 + 1, &d));
  EXPECT_EQ(Format(d), "-1-01-01");
  const CivilDay kept = d;
  EXPECT_FALSE(FromCompactIntPacked((int64{2015} << 9) + (2 << 5) + 30, &d));
  EXPECT_FALSE(FromCompactIntPacked((int64{2015} << 9) + (13 << 5) + 1, &d));
  EXPECT_FALSE(FromCompactIntPacked(int64{2015} << 9, &d));  // day 0
  EXPECT(d == kept);
}

TEST_CASE("Civil times order chronologically") {
  EXPECT(CivilDay(-1, 12, 31) < CivilDay(0, 1, 1));
  EXPECT(CivilSecond(2016, 1, 1, 0, 0, 1) > CivilSecond(2016, 1, 1, 0, 0, 0));
  EXPECT(CivilMonth(2016, 2) == CivilMonth(CivilDay(2016, 2, 20)));
  EXPECT(CivilMonth(2016, 2) != CivilMonth(2016, 3));
  EXPECT(CivilDay(kMin64, 1, 1) <= CivilDay(kMax64, 1, 1));
  EXPECT(CivilYear(5) >= CivilYear(5));
}

TEST_CASE("A day starts at midnight, or when the clocks jump past it") {
  // A zone that moves from UTC-3 to UTC-2 at local midnight on 2016-10-16
  // and back from 01:00 to 00:00 on 2017-02-19 (00:00 happens twice).
  using base::testing_tzif::Encode;
  using base::testing_tzif::TzFile;
  TzFile f;
  f.types = {{-10800, false, 0}, {-7200, true, 4}};
  f.abbrevs = std::string("-03\0-02\0", 8);
  f.times = {base::internal::ConvertUTC(2016, 10, 16, 3, 0, 0),
             base::internal::ConvertUTC(2017, 2, 19, 3, 0, 0)};
  f.type_indices = {1, 0};
  f.footer = false;
  testing::TempDir dir;
  testing::WriteFileOrDie(dir.File("Midnight"), Encode(f));
  base::TimeZone tz;
  REQUIRE(base::LoadTimeZone(dir.File("Midnight"), &tz));

  EXPECT(CivilDay(2016, 10, 16).In(tz) ==
         base::FromUnixSeconds(base::internal::ConvertUTC(2016, 10, 16, 3, 0, 0)));
  EXPECT(CivilDay(2016, 10, 15).In(tz) ==
         base::FromUnixSeconds(base::internal::ConvertUTC(2016, 10, 15, 3, 0, 0)));
  // Repeated midnight: the first occurrence (still daylight time).
  EXPECT(CivilDay(2017, 2, 19).In(tz) ==
         base::FromUnixSeconds(base::internal::ConvertUTC(2017, 2, 19, 3, 0, 0) -
                               3600));
  // And the day of an instant in the zone.
  const base::Time t =
      base::FromUnixSeconds(base::internal::ConvertUTC(2016, 10, 16, 2, 30, 0));
  EXPECT_EQ(Format(CivilDay(t, tz)), "2016-10-15");
  EXPECT_EQ(Format(CivilDay(t, base::TimeZone())), "2016-10-16");
  EXPECT(CivilDay(1970, 1, 1).In(base::TimeZone()) == base::UnixEpoch());
}

TEST_CASE("DateTime wraps an instant") {
  const DateTime d = DateTime::FromDrymora(-1500000);
  EXPECT(d.ToTime() == base::FromUnixMicros(-1500000));
  EXPECT(DateTime(base::InfiniteFuture()).ToTime() == base::InfiniteFuture());
}

}  // namespace
}  // namespace util_time
