// Zones that need no zoneinfo file: UTC and the fixed offsets, and the
// civil-time bridge of base::Time over them. Zones read from files are
// tested in zoneinfo_test/zoneinfo_test.cc, a process of its own.
#include "base/time/time_zone.h"

#include <string.h>

#include <limits>
#include <string>
#include <thread>

#include "base/time/time.h"
#include "base/time/time_zone_impl.h"
#include "testing/death.h"
#include "testing/test.h"

namespace base {
namespace {

using internal::FixedOffsetFromName;
using internal::FixedOffsetToAbbr;
using internal::FixedOffsetToName;

TEST_CASE("UTC loads without a file and equals the null handle") {
  TimeZone utc;
  REQUIRE(LoadTimeZone("UTC", &utc));
  EXPECT(utc == TimeZone());
  EXPECT(UTCTimeZone() == TimeZone());
  EXPECT_EQ(TimeZone().Name(), "UTC");
  EXPECT_EQ(UTCTimeZone().Name(), "UTC");
  EXPECT(FixedTimeZone(0) == UTCTimeZone());
  EXPECT_EQ(FixedTimeZone(0).Name(), "UTC");
  const Time::Breakdown b = UnixEpoch().In(TimeZone());
  EXPECT_EQ(std::string(b.zone_abbr), "UTC");
  EXPECT(internal::TimeZoneImpl::IsUTC(TimeZone()));
  EXPECT(internal::TimeZoneImpl::IsUTC(utc));
  EXPECT_FALSE(internal::TimeZoneImpl::IsUTC(FixedTimeZone(3600)));
}

TEST_CASE("Fixed-offset names and abbreviations") {
  struct Case {
    int offset;
    const char* name;
    const char* abbr;
  } cases[] = {
      {0, "UTC", "UTC"},
      {-18000, "Fixed/UTC-05:00:00", "UTC-5"},
      {36000, "Fixed/UTC+10:00:00", "UTC+10"},
      {19800, "Fixed/UTC+05:30:00", "UTC+0530"},
      {20745, "Fixed/UTC+05:45:45", "UTC+054545"},
      {3600, "Fixed/UTC+01:00:00", "UTC+1"},
      {-1, "Fixed/UTC-00:00:01", "UTC-000001"},
      {86400, "Fixed/UTC+24:00:00", "UTC+24"},
      {360000, "Fixed/UTC+100:00:00", "UTC+100:00:00"},
      {std::numeric_limits<int>::min(), "Fixed/UTC-596523:14:08",
       "UTC-596523:14:08"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.offset);
    EXPECT_EQ(FixedOffsetToName(c.offset), c.name);
    EXPECT_EQ(FixedOffsetToAbbr(c.offset), c.abbr);
  }
}

TEST_CASE("FixedOffsetFromName accepts 18-character names up to 24 hours") {
  struct Case {
    const char* name;
    bool ok;
    int offset;
  } cases[] = {
      {"UTC", true, 0},
      {"Fixed/UTC+05:30:00", true, 19800},
      {"Fixed/UTC-08:00:00", true, -28800},
      {"Fixed/UTC+00:99:00", true, 5940},
      {"Fixed/UTC+24:00:00", true, 86400},
      {"Fixed/UTC+24:00:01", false, 0},
      {"Fixed/UTC+5:30:00", false, 0},
      {"Fixed/UTC*05:30:00", false, 0},
      {"Fixed/UTC+05-30:00", false, 0},
      {"Fixed/GMT+05:30:00", false, 0},
      {"fixed/UTC+05:30:00", false, 0},
      {"Fixed/UTC+0a:30:00", false, 0},
      {"Fixed/UTC+05:30:00 ", false, 0},
      {"Etc/UTC", false, 0},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    CAPTURE(name);
    int offset = 12345;
    EXPECT_EQ(FixedOffsetFromName(c.name, &offset), c.ok);
    if (c.ok) EXPECT_EQ(offset, c.offset);
  }
  int offset = 0;
  EXPECT_FALSE(FixedOffsetFromName(std::string("Fixed/UTC+05:3\0:00", 18),
                                   &offset));
}

TEST_CASE("Fixed zones load by name without a file and are registered once") {
  const TimeZone est = FixedTimeZone(-18000);
  EXPECT_EQ(est.Name(), "Fixed/UTC-05:00:00");
  EXPECT(FixedTimeZone(-18000) == est);
  EXPECT(est != UTCTimeZone());
  TimeZone tz;
  EXPECT(LoadTimeZone("Fixed/UTC+05:30:00", &tz));
  EXPECT_EQ(std::string(UnixEpoch().In(tz).zone_abbr), "UTC+0530");
  EXPECT(FixedTimeZone(86400) != UTCTimeZone());
  // Beyond 24 hours the name exists but does not load: UTC.
  EXPECT(FixedTimeZone(86401) == UTCTimeZone());
  EXPECT_FALSE(LoadTimeZone("Fixed/UTC+24:00:01", &tz));
  EXPECT(tz == UTCTimeZone());
}

TEST_CASE("A fixed zone breaks the epoch down at its offset") {
  const Time::Breakdown b = UnixEpoch().In(FixedTimeZone(3600));
  EXPECT_EQ(b.year, 1970);
  EXPECT_EQ(b.month, 1);
  EXPECT_EQ(b.day, 1);
  EXPECT_EQ(b.hour, 1);
  EXPECT_EQ(b.minute, 0);
  EXPECT_EQ(b.second, 0);
  EXPECT_EQ(b.weekday, 4);
  EXPECT_EQ(b.yearday, 1);
  EXPECT_EQ(b.offset, 3600);
  EXPECT_FALSE(b.is_dst);
  EXPECT_EQ(std::string(b.zone_abbr), "UTC+1");
  EXPECT(b.subsecond == ZeroDuration());
  const internal::TimeZoneInfo* info =
      internal::TimeZoneImpl::Get(FixedTimeZone(3600))->info();
  EXPECT(info->PrevTransition(UnixEpoch()) == InfinitePast());
  EXPECT(info->NextTransition(UnixEpoch()) == InfiniteFuture());
  EXPECT_EQ(info->Description(), "#trans=1 #types=1 spec=''");
}

TEST_CASE("Time::In breaks instants down in UTC") {
  struct Case {
    Time t;
    int64 year;
    int month, day, hour, minute, second, weekday, yearday;
    Duration subsecond;
  } cases[] = {
      {UnixEpoch(), 1970, 1, 1, 0, 0, 0, 4, 1, ZeroDuration()},
      {FromUnixNanos(-1), 1969, 12, 31, 23, 59, 59, 3, 365, Nanoseconds(999999999)},
      {FromUnixSeconds(951782400), 2000, 2, 29, 0, 0, 0, 2, 60, ZeroDuration()},
      {FromUnixMillis(1435708799500), 2015, 6, 30, 23, 59, 59, 2, 181,
       Milliseconds(500)},
      {FromUnixSeconds(-62135596800), 1, 1, 1, 0, 0, 0, 1, 1, ZeroDuration()},
      {FromUnixSeconds(253402300799), 9999, 12, 31, 23, 59, 59, 5, 365,
       ZeroDuration()},
      {FromUnixSeconds(std::numeric_limits<int64>::max()), 292277026596, 12, 4,
       15, 30, 7, 7, 339, ZeroDuration()},
      {FromUnixSeconds(std::numeric_limits<int64>::min()), -292277022657, 1, 27,
       8, 29, 52, 7, 27, ZeroDuration()},
  };
  for (const Case& c : cases) {
    CAPTURE(c.year);
    const Time::Breakdown b = c.t.In(TimeZone());
    EXPECT_EQ(b.year, c.year);
    EXPECT_EQ(b.month, c.month);
    EXPECT_EQ(b.day, c.day);
    EXPECT_EQ(b.hour, c.hour);
    EXPECT_EQ(b.minute, c.minute);
    EXPECT_EQ(b.second, c.second);
    EXPECT_EQ(b.weekday, c.weekday);
    EXPECT_EQ(b.yearday, c.yearday);
    EXPECT(b.subsecond == c.subsecond);
    EXPECT_EQ(b.offset, 0);
  }
}

TEST_CASE("The infinite instants break down to fixed fields") {
  const Time::Breakdown past = InfinitePast().In(FixedTimeZone(-3600));
  EXPECT_EQ(past.year, std::numeric_limits<int64>::min());
  EXPECT_EQ(past.month, 1);
  EXPECT_EQ(past.day, 1);
  EXPECT_EQ(past.hour, 0);
  EXPECT_EQ(past.weekday, 7);
  EXPECT_EQ(past.yearday, 1);
  EXPECT(past.subsecond == -InfiniteDuration());
  EXPECT_EQ(past.offset, -3600);
  const Time::Breakdown future = InfiniteFuture().In(TimeZone());
  EXPECT_EQ(future.year, std::numeric_limits<int64>::max());
  EXPECT_EQ(future.month, 12);
  EXPECT_EQ(future.day, 31);
  EXPECT_EQ(future.hour, 23);
  EXPECT_EQ(future.minute, 59);
  EXPECT_EQ(future.second, 59);
  EXPECT_EQ(future.weekday, 4);
  EXPECT_EQ(future.yearday, 365);
  EXPECT(future.subsecond == InfiniteDuration());
  EXPECT_EQ(std::string(future.zone_abbr), "UTC");
}

TEST_CASE("ConvertDateTime in a fixed zone is unique and carries fields") {
  const TimeZone tz = FixedTimeZone(-18000);
  const TimeConversion c = ConvertDateTime(2016, 3, 13, 2, 30, 0, tz);
  EXPECT_EQ(c.kind, TimeConversion::UNIQUE);
  EXPECT_FALSE(c.normalized);
  EXPECT(c.pre == FromUnixSeconds(internal::ConvertUTC(2016, 3, 13, 7, 30, 0)));
  EXPECT(c.trans == c.pre);
  EXPECT(c.post == c.pre);
  const TimeConversion n = ConvertDateTime(2016, 2, 30, 0, 0, 0, tz);
  EXPECT(n.normalized);
  EXPECT(n.pre == FromDateTime(2016, 3, 1, 0, 0, 0, tz));
  // Years beyond the range of Time clamp and count as carried.
  const TimeConversion far =
      ConvertDateTime(std::numeric_limits<int64>::max(), 1, 1, 0, 0, 0, tz);
  EXPECT(far.pre == InfiniteFuture());
  EXPECT(far.normalized);
  const TimeConversion early =
      ConvertDateTime(-300000000000, 1, 1, 0, 0, 0, TimeZone());
  EXPECT(early.pre == InfinitePast());
  EXPECT(early.normalized);
}

TEST_CASE("FromDateTime and ConvertDateTime agree in UTC across the range") {
  const int64 years[] = {-292091936940, -1000000, -1, 0, 1970, 2016,
                         1000000, 292091940881, 292277026596};
  for (int64 year : years) {
    CAPTURE(year);
    const TimeConversion c = ConvertDateTime(year, 7, 15, 12, 34, 56, TimeZone());
    EXPECT(FromDateTime(year, 7, 15, 12, 34, 56, TimeZone()) == c.pre);
    const Time::Breakdown b = c.pre.In(TimeZone());
    EXPECT_EQ(b.year, year);
    EXPECT_EQ(b.month, 7);
    EXPECT_EQ(b.second, 56);
  }
}

TEST_CASE("ToTM and FromTM round-trip and carry out-of-range fields") {
  const Time t = FromDateTime(2016, 3, 13, 7, 30, 15, TimeZone());  // Sunday
  const struct tm tm = ToTM(t, TimeZone());
  EXPECT_EQ(tm.tm_year, 116);
  EXPECT_EQ(tm.tm_mon, 2);
  EXPECT_EQ(tm.tm_mday, 13);
  EXPECT_EQ(tm.tm_hour, 7);
  EXPECT_EQ(tm.tm_min, 30);
  EXPECT_EQ(tm.tm_sec, 15);
  EXPECT_EQ(tm.tm_wday, 0);
  EXPECT_EQ(tm.tm_yday, 72);
  EXPECT_EQ(tm.tm_isdst, 0);
  EXPECT_EQ(tm.tm_gmtoff, 0);
  EXPECT_EQ(std::string(tm.tm_zone), "UTC");
  EXPECT(FromTM(tm, TimeZone()) == t);

  struct tm dec = {};
  dec.tm_year = 116;
  dec.tm_mon = -1;
  dec.tm_mday = 1;
  EXPECT(FromTM(dec, TimeZone()) == FromDateTime(2015, 12, 1, 0, 0, 0, TimeZone()));
  dec.tm_mon = std::numeric_limits<int>::max();
  EXPECT(FromTM(dec, TimeZone()) ==
         FromDateTime(2016 + 178956970, 8, 1, 0, 0, 0, TimeZone()));
  // A fixed zone goes through the zone's look-up.
  const TimeZone plus2 = FixedTimeZone(7200);
  struct tm local = ToTM(t, plus2);
  EXPECT_EQ(local.tm_hour, 9);
  EXPECT_EQ(local.tm_gmtoff, 7200);
  EXPECT(FromTM(local, plus2) == t);
  // Years beyond the int range clamp.
  const struct tm far = ToTM(FromUnixSeconds(std::numeric_limits<int64>::max()),
                             TimeZone());
  EXPECT_EQ(far.tm_year, std::numeric_limits<int>::max() - 1900);
  const struct tm early = ToTM(InfinitePast(), TimeZone());
  EXPECT_EQ(early.tm_year, std::numeric_limits<int>::min());
}

TEST_CASE("A name that cannot be loaded is UTC, with one warning") {
  const testing::ChildResult r = testing::RunInChild([] {
    TimeZone tz;
    if (LoadTimeZone("No/Such_Zone", &tz)) _exit(2);
    if (tz != UTCTimeZone()) _exit(3);
    if (LoadTimeZone("No/Such_Zone", &tz)) _exit(4);
    if (tz != UTCTimeZone()) _exit(5);
    _exit(0);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  const std::string warning = "No/Such_Zone: Failed to load time zone";
  const size_t first = r.err.find(warning);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos);
}

TEST_CASE("Two threads loading the same new name end with one zone") {
  TimeZone a;
  TimeZone b;
  std::thread t1([&a] { LoadTimeZone("Fixed/UTC+03:00:00", &a); });
  std::thread t2([&b] { LoadTimeZone("Fixed/UTC+03:00:00", &b); });
  t1.join();
  t2.join();
  EXPECT(a == b);
  EXPECT_EQ(a.Name(), "Fixed/UTC+03:00:00");
}

TEST_CASE("ClearTimeZoneMapTestOnly forgets names but keeps handles valid") {
  const TimeZone before = FixedTimeZone(7 * 3600);
  internal::ClearTimeZoneMapTestOnly();
  EXPECT_EQ(before.Name(), "Fixed/UTC+07:00:00");
  EXPECT_EQ(UnixEpoch().In(before).hour, 7);
  const TimeZone after = FixedTimeZone(7 * 3600);
  EXPECT(after != before);  // loaded again as a new zone
  EXPECT(UTCTimeZone() == TimeZone());
}

TEST_CASE("Registry invariants are fatal checks") {
  EXPECT_DEATH(
      {
        internal::TimeZoneImpl impl("UTC");
        impl.LoadTimeZoneInfo();
        impl.LoadTimeZoneInfo();
      },
      "Check info_ == NULL failed: Unexpected LoadTimeZoneInfo() call");
}

}  // namespace
}  // namespace base
