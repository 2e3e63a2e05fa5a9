// Zones read from compiled zoneinfo files. The files are synthetic, written
// by this test into a scratch directory that TZDIR names before anything
// loads a zone (the loader picks its directory once per process), so this
// is a test binary of its own and needs no system zoneinfo.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/time/time.h"
#include "base/time/time_zone.h"
#include "base/time/time_zone_impl.h"
#include "base/time/zone_info_source.h"
#include "base/time/zoneinfo_test/tzif_writer.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace base {
namespace {

using internal::ConvertUTC;
using internal::TimeZoneImpl;
using internal::TimeZoneInfo;
using testing_tzif::Encode;
using testing_tzif::TzFile;
using testing_tzif::TzType;

int64 Utc(int64 y, int m, int d, int hh, int mm, int ss) {
  return ConvertUTC(y, m, d, hh, mm, ss);
}
Time UtcTime(int64 y, int m, int d, int hh, int mm, int ss) {
  return FromUnixSeconds(Utc(y, m, d, hh, mm, ss));
}

// US-Eastern-like rules: EST/EDT with the 2005-2007 changes listed and the
// rest left to the footer rule.
TzFile Eastern() {
  TzFile f;
  f.types = {{-18000, false, 0}, {-14400, true, 4}};
  f.abbrevs = std::string("EST\0EDT\0", 8);
  f.times = {Utc(2005, 4, 3, 7, 0, 0),  Utc(2005, 10, 30, 6, 0, 0),
             Utc(2006, 4, 2, 7, 0, 0),  Utc(2006, 10, 29, 6, 0, 0),
             Utc(2007, 3, 11, 7, 0, 0), Utc(2007, 11, 4, 6, 0, 0)};
  f.type_indices = {1, 0, 1, 0, 1, 0};
  f.rule = "EST5EDT,M3.2.0,M11.1.0";
  return f;
}

// A southern-hemisphere zone whose last transition enters daylight time.
TzFile Southern() {
  TzFile f;
  f.types = {{36000, false, 0}, {39600, true, 5}};
  f.abbrevs = std::string("AEST\0AEDT\0", 10);
  f.times = {Utc(2008, 4, 5, 16, 0, 0), Utc(2008, 10, 4, 16, 0, 0)};
  f.type_indices = {0, 1};
  f.rule = "AEST-10AEDT,M10.1.0,M4.1.0/3";
  return f;
}

class ZoneDir {
 public:
  ZoneDir() {
    setenv("TZDIR", dir_.path().c_str(), 1);
    Write("Test/Eastern", Encode(Eastern()));
    Write("Test/Southern", Encode(Southern()));
    TzFile gmt;
    gmt.types = {{0, false, 0}};
    gmt.abbrevs = std::string("GMT\0", 4);
    gmt.rule = "GMT0";
    Write("Etc/GMT", Encode(gmt));
  }
  void Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    const size_t slash = path.rfind('/');
    mkdir(path.substr(0, slash).c_str(), 0755);
    testing::WriteFileOrDie(path, bytes);
  }
  const std::string& path() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
};

// Set up before main, so that TZDIR is in place before any zone loads.
ZoneDir* const g_zones = new ZoneDir;

TimeZone Load(const std::string& name) {
  TimeZone tz;
  REQUIRE(LoadTimeZone(name, &tz));
  return tz;
}

// Loads a synthetic file in a child process and returns what it logged;
// the child exits 0 when the load succeeded and 1 when it fell back to UTC.
testing::ChildResult LoadInChild(const std::string& name, const TzFile& file) {
  g_zones->Write(name, Encode(file));
  return testing::RunInChild([&name] {
    TimeZone tz;
    _exit(LoadTimeZone(name, &tz) ? 0 : 1);
  });
}

TEST_CASE("A zoneinfo file loads and breaks instants down by its rules") {
  const TimeZone tz = Load("Test/Eastern");
  EXPECT_EQ(tz.Name(), "Test/Eastern");
  struct Case {
    Time t;
    int64 year;
    int month, day, hour;
    int offset;
    bool is_dst;
    const char* abbr;
  } cases[] = {
      {UtcTime(2000, 1, 1, 12, 0, 0), 2000, 1, 1, 7, -18000, false, "EST"},
      {UtcTime(2005, 4, 3, 6, 59, 59), 2005, 4, 3, 1, -18000, false, "EST"},
      {UtcTime(2005, 4, 3, 7, 0, 0), 2005, 4, 3, 3, -14400, true, "EDT"},
      {UtcTime(2006, 7, 1, 12, 0, 0), 2006, 7, 1, 8, -14400, true, "EDT"},
      {UtcTime(2007, 11, 4, 5, 59, 59), 2007, 11, 4, 1, -14400, true, "EDT"},
      {UtcTime(2007, 11, 4, 6, 0, 0), 2007, 11, 4, 1, -18000, false, "EST"},
      // Beyond the file: the footer's 400 appended years.
      {UtcTime(2030, 3, 10, 6, 59, 59), 2030, 3, 10, 1, -18000, false, "EST"},
      {UtcTime(2030, 3, 10, 7, 0, 0), 2030, 3, 10, 3, -14400, true, "EDT"},
      {UtcTime(2300, 7, 1, 12, 0, 0), 2300, 7, 1, 8, -14400, true, "EDT"},
      {UtcTime(2300, 1, 1, 12, 0, 0), 2300, 1, 1, 7, -18000, false, "EST"},
      // Folded back by 400-year cycles, with the true year.
      {UtcTime(3000, 7, 1, 12, 0, 0), 3000, 7, 1, 8, -14400, true, "EDT"},
      {UtcTime(10000, 7, 1, 12, 0, 0), 10000, 7, 1, 8, -14400, true, "EDT"},
      {UtcTime(10000, 12, 25, 12, 0, 0), 10000, 12, 25, 7, -18000, false, "EST"},
      {UtcTime(123456789, 7, 4, 12, 0, 0), 123456789, 7, 4, 8, -14400, true, "EDT"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.year);
    CAPTURE(c.hour);
    const Time::Breakdown b = c.t.In(tz);
    EXPECT_EQ(b.year, c.year);
    EXPECT_EQ(b.month, c.month);
    EXPECT_EQ(b.day, c.day);
    EXPECT_EQ(b.hour, c.hour);
    EXPECT_EQ(b.offset, c.offset);
    EXPECT_EQ(b.is_dst, c.is_dst);
    EXPECT_EQ(std::string(b.zone_abbr), c.abbr);
  }
  // The far ends take the initial and the last type.
  EXPECT_EQ(std::string(InfinitePast().In(tz).zone_abbr), "EST");
  EXPECT_EQ(InfiniteFuture().In(tz).year, std::numeric_limits<int64>::max());
  EXPECT_EQ(InfiniteFuture().In(tz).offset, -18000);
  const Time::Breakdown max =
      FromUnixSeconds(std::numeric_limits<int64>::max()).In(tz);
  EXPECT_EQ(max.year, 292277026596);
}

TEST_CASE("Civil times in a spring gap are SKIPPED, in a fall overlap REPEATED") {
  const TimeZone tz = Load("Test/Eastern");
  struct Case {
    const char* what;
    int64 year;
    int month, day, hour, minute;
    TimeConversion::Kind kind;
    Time pre, trans, post;
  } cases[] = {
      {"gap", 2007, 3, 11, 2, 30, TimeConversion::SKIPPED,
       UtcTime(2007, 3, 11, 7, 30, 0), UtcTime(2007, 3, 11, 7, 0, 0),
       UtcTime(2007, 3, 11, 6, 30, 0)},
      {"overlap", 2007, 11, 4, 1, 30, TimeConversion::REPEATED,
       UtcTime(2007, 11, 4, 5, 30, 0), UtcTime(2007, 11, 4, 6, 0, 0),
       UtcTime(2007, 11, 4, 6, 30, 0)},
      {"before the gap", 2007, 3, 11, 1, 59, TimeConversion::UNIQUE,
       UtcTime(2007, 3, 11, 6, 59, 0), UtcTime(2007, 3, 11, 6, 59, 0),
       UtcTime(2007, 3, 11, 6, 59, 0)},
      {"after the gap", 2007, 3, 11, 3, 0, TimeConversion::UNIQUE,
       UtcTime(2007, 3, 11, 7, 0, 0), UtcTime(2007, 3, 11, 7, 0, 0),
       UtcTime(2007, 3, 11, 7, 0, 0)},
      {"summer", 2006, 7, 1, 12, 0, TimeConversion::UNIQUE,
       UtcTime(2006, 7, 1, 16, 0, 0), UtcTime(2006, 7, 1, 16, 0, 0),
       UtcTime(2006, 7, 1, 16, 0, 0)},
      {"before the file", 1990, 7, 1, 12, 0, TimeConversion::UNIQUE,
       UtcTime(1990, 7, 1, 17, 0, 0), UtcTime(1990, 7, 1, 17, 0, 0),
       UtcTime(1990, 7, 1, 17, 0, 0)},
      {"appended gap", 2030, 3, 10, 2, 15, TimeConversion::SKIPPED,
       UtcTime(2030, 3, 10, 7, 15, 0), UtcTime(2030, 3, 10, 7, 0, 0),
       UtcTime(2030, 3, 10, 6, 15, 0)},
      {"folded overlap", 3000, 11, 2, 1, 30, TimeConversion::REPEATED,
       UtcTime(3000, 11, 2, 5, 30, 0), UtcTime(3000, 11, 2, 6, 0, 0),
       UtcTime(3000, 11, 2, 6, 30, 0)},
      {"folded summer", 10000, 7, 1, 12, 0, TimeConversion::UNIQUE,
       UtcTime(10000, 7, 1, 16, 0, 0), UtcTime(10000, 7, 1, 16, 0, 0),
       UtcTime(10000, 7, 1, 16, 0, 0)},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    const TimeConversion tc =
        ConvertDateTime(c.year, c.month, c.day, c.hour, c.minute, 0, tz);
    EXPECT_EQ(tc.kind, c.kind);
    EXPECT(tc.pre == c.pre);
    EXPECT(tc.trans == c.trans);
    EXPECT(tc.post == c.post);
    EXPECT_FALSE(tc.normalized);
    // The earlier instant of a unique or repeated time gives the fields back.
    if (c.kind != TimeConversion::SKIPPED) {
      const Time::Breakdown b = tc.pre.In(tz);
      EXPECT_EQ(b.year, c.year);
      EXPECT_EQ(b.hour, c.hour);
      EXPECT_EQ(b.minute, c.minute);
    }
  }
  // FromDateTime takes pre; FromTM picks by tm_isdst.
  EXPECT(FromDateTime(2007, 11, 4, 1, 30, 0, tz) == UtcTime(2007, 11, 4, 5, 30, 0));
  struct tm tm = {};
  tm.tm_year = 107;
  tm.tm_mon = 10;
  tm.tm_mday = 4;
  tm.tm_hour = 1;
  tm.tm_min = 30;
  tm.tm_isdst = 1;
  EXPECT(FromTM(tm, tz) == UtcTime(2007, 11, 4, 5, 30, 0));
  tm.tm_isdst = 0;
  EXPECT(FromTM(tm, tz) == UtcTime(2007, 11, 4, 6, 30, 0));
  // Carried fields are reported.
  const TimeConversion carried = ConvertDateTime(2007, 3, 11, 0, 60, 0, tz);
  EXPECT(carried.normalized);
  EXPECT_EQ(carried.kind, TimeConversion::UNIQUE);
  EXPECT(carried.pre == UtcTime(2007, 3, 11, 6, 0, 0));
  // Carried into the gap.
  const TimeConversion gap = ConvertDateTime(2007, 3, 11, 1, 60, 0, tz);
  EXPECT(gap.normalized);
  EXPECT_EQ(gap.kind, TimeConversion::SKIPPED);
  EXPECT(gap.post == UtcTime(2007, 3, 11, 6, 0, 0));
}

TEST_CASE("A southern zone extends its rule in the order the file ended") {
  const TimeZone tz = Load("Test/Southern");
  EXPECT_EQ(UtcTime(2030, 1, 15, 0, 0, 0).In(tz).offset, 39600);
  EXPECT_EQ(UtcTime(2030, 7, 15, 0, 0, 0).In(tz).offset, 36000);
  EXPECT_EQ(std::string(UtcTime(2500, 1, 15, 0, 0, 0).In(tz).zone_abbr), "AEDT");
  const TimeZoneInfo* info = TimeZoneImpl::Get(tz)->info();
  // First Sunday of April 2030 is 7 April: 03:00 AEDT is 16:00 UTC the day
  // before; first Sunday of October is 6 October, 02:00 AEST.
  EXPECT(info->NextTransition(UtcTime(2030, 1, 1, 0, 0, 0)) ==
         UtcTime(2030, 4, 6, 16, 0, 0));
  EXPECT(info->NextTransition(UtcTime(2030, 4, 6, 16, 0, 0)) ==
         UtcTime(2030, 10, 5, 16, 0, 0));
}

TEST_CASE("Past the extended rule, instants and civil times fold into the rule's years") {
  // The file's last year ends daylight time on 20 December, the rule on the
  // first Sunday of November: folding back into that year would take the
  // file's word for the rule's.
  TzFile late_end = Eastern();
  late_end.times[5] = Utc(2007, 12, 20, 6, 0, 0);
  g_zones->Write("Test/LateEnd", Encode(late_end));
  const TimeZone tz = Load("Test/LateEnd");
  const TimeZoneInfo* info = TimeZoneImpl::Get(tz)->info();
  struct Case {
    int64 year;
    int month, day;
    bool dst;
  } cases[] = {{2407, 11, 20, false}, {2807, 11, 20, false}, {2807, 12, 19, false},
               {3207, 7, 1, true},    {2808, 1, 10, false},  {2807, 2, 1, false}};
  for (const Case& c : cases) {
    CAPTURE(c.year);
    CAPTURE(c.month);
    CAPTURE(c.day);
    const Time t = UtcTime(c.year, c.month, c.day, 12, 0, 0);
    const Time::Breakdown b = t.In(tz);
    EXPECT_EQ(b.is_dst, c.dst);
    EXPECT_EQ(b.offset, c.dst ? -14400 : -18000);
    const TimeConversion back =
        info->TimeLocal(b.year, b.month, b.day, b.hour, b.minute, b.second);
    EXPECT(back.kind == TimeConversion::UNIQUE);
    EXPECT(back.pre == t);
  }
}

TEST_CASE("PrevTransition and NextTransition skip nothing and see whole seconds") {
  const TimeZoneInfo* info = TimeZoneImpl::Get(Load("Test/Eastern"))->info();
  const Time spring = UtcTime(2007, 3, 11, 7, 0, 0);
  EXPECT(info->NextTransition(UtcTime(2007, 1, 1, 0, 0, 0)) == spring);
  EXPECT(info->NextTransition(spring) == UtcTime(2007, 11, 4, 6, 0, 0));
  EXPECT(info->PrevTransition(spring) == UtcTime(2006, 10, 29, 6, 0, 0));
  EXPECT(info->PrevTransition(spring + Nanoseconds(1)) == spring);
  EXPECT(info->PrevTransition(UtcTime(2005, 4, 3, 7, 0, 0)) == InfinitePast());
  EXPECT(info->PrevTransition(InfinitePast()) == InfinitePast());
  EXPECT(info->NextTransition(UtcTime(2030, 1, 1, 0, 0, 0)) ==
         UtcTime(2030, 3, 10, 7, 0, 0));
  EXPECT(info->NextTransition(InfiniteFuture()) == InfiniteFuture());
  // The infinite future's previous transition is the last one there is.
  EXPECT(info->PrevTransition(InfiniteFuture()) > UtcTime(2400, 1, 1, 0, 0, 0));
  EXPECT_EQ(info->Description(),
            "#trans=806 #types=2 spec='EST5EDT,M3.2.0,M11.1.0'");
}

TEST_CASE("Equivalent transitions are not reported as transitions") {
  TzFile f;
  f.types = {{3600, false, 0}, {3600, false, 0}, {7200, true, 4}};
  f.abbrevs = std::string("CET\0CST\0", 8);
  f.times = {Utc(2000, 1, 1, 0, 0, 0), Utc(2001, 1, 1, 0, 0, 0),
             Utc(2002, 1, 1, 0, 0, 0)};
  f.type_indices = {1, 2, 0};
  f.rule = "";
  f.footer = false;
  g_zones->Write("Test/Equiv", Encode(f));
  const TimeZoneInfo* info = TimeZoneImpl::Get(Load("Test/Equiv"))->info();
  EXPECT(info->NextTransition(UtcTime(1999, 1, 1, 0, 0, 0)) ==
         UtcTime(2001, 1, 1, 0, 0, 0));
  EXPECT(info->PrevTransition(UtcTime(2001, 6, 1, 0, 0, 0)) ==
         UtcTime(2001, 1, 1, 0, 0, 0));
  EXPECT(info->PrevTransition(UtcTime(2000, 6, 1, 0, 0, 0)) == InfinitePast());
}

TEST_CASE("Faulty zoneinfo files are refused with one warning, yielding UTC") {
  struct Case {
    const char* what;
    TzFile file;
  };
  std::vector<Case> cases;
  auto add = [&cases](const char* what, auto change) {
    TzFile f = Eastern();
    change(&f);
    cases.push_back({what, f});
  };
  add("version 1 only", [](TzFile* f) { f->version = '\0'; });
  add("leap seconds", [](TzFile* f) { f->leapcnt = 1; });
  add("unsorted times", [](TzFile* f) { std::swap(f->times[1], f->times[2]); });
  add("repeated time", [](TzFile* f) { f->times[2] = f->times[1]; });
  add("a transition within the hour the one before repeats", [](TzFile* f) {
    f->times[2] = f->times[1] + 1800;
    f->type_indices[2] = 0;
  });
  add("a transition before the hour the one before repeats has come round",
      [](TzFile* f) { f->times[2] = f->times[1] + 1800; });
  add("type index out of range", [](TzFile* f) { f->type_indices[3] = 2; });
  add("offset of a day", [](TzFile* f) { f->types[0].offset = 86400; });
  add("offset of minus a day", [](TzFile* f) { f->types[1].offset = -86400; });
  add("abbreviation index out of range",
      [](TzFile* f) { f->types[1].abbr_index = 8; });
  add("no types", [](TzFile* f) {
    f->types.clear();
    f->type_indices.clear();
    f->times.clear();
  });
  add("standard indicators of the wrong count", [](TzFile* f) { f->isstdcnt = 1; });
  add("UT indicators of the wrong count", [](TzFile* f) { f->isutcnt = 3; });
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    const testing::ChildResult r = LoadInChild("Bad/Zone", c.file);
    EXPECT_MESSAGE((r.exited && r.exit_code == 1), r.Describe());
    EXPECT_NE(r.err.find("Bad/Zone: Failed to load time zone"), std::string::npos);
  }
  // Truncated files and files that are not zoneinfo at all.
  const std::string good = Encode(Eastern());
  const std::string damaged[] = {
      good.substr(0, 40),
      good.substr(0, 100),
      good.substr(0, good.find("EST5EDT") - 20),
      "TZjf" + good.substr(4),
      "",
      "not a zone file",
  };
  for (const std::string& bytes : damaged) {
    CAPTURE(bytes.size());
    g_zones->Write("Bad/Bytes", bytes);
    const testing::ChildResult r = testing::RunInChild([] {
      TimeZone tz;
      _exit(LoadTimeZone("Bad/Bytes", &tz) || tz != UTCTimeZone() ? 1 : 0);
    });
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  }
}

TEST_CASE("Footer problems are reported and the file's own data used") {
  struct Case {
    const char* what;
    TzFile file;
    const char* message;
    bool summer_dst;  // daylight time in summer 2030 (the rule is used)
  };
  TzFile extra = Eastern();
  extra.after_footer = "trailing";
  TzFile unparsable = Eastern();
  unparsable.rule = "EST5EDT,M3.2.0";
  TzFile mismatch = Eastern();
  mismatch.rule = "EST5EDT3,M3.2.0,M11.1.0";
  TzFile std_mismatch = Eastern();
  std_mismatch.rule = "XST5XDT,M3.2.0,M11.1.0";
  TzFile too_few = Eastern();
  too_few.times.resize(1);
  too_few.type_indices.resize(1);
  TzFile old = Eastern();
  for (int64& t : old.times) t -= Utc(2010, 1, 1, 0, 0, 0);
  // Whole 400-year cycles keep the calendar: the last two transitions stay
  // in one year, beyond 2^62 seconds.
  TzFile late = Eastern();
  for (int64& t : late.times) t += int64{365500000} * 12622780800;
  TzFile split_years = Eastern();
  split_years.times[5] = Utc(2008, 1, 5, 6, 0, 0);
  TzFile fixed_rule = Eastern();
  fixed_rule.rule = "EST5";
  TzFile wrong_fixed = Eastern();
  wrong_fixed.rule = "EST6";
  const Case cases[] = {
      {"extra data", extra, "Test/Footer: Extra data in version 2 zoneinfo", true},
      {"unparsable rule", unparsable,
       "Test/Footer: Failed to parse 'EST5EDT,M3.2.0'", false},
      {"dst offset mismatch", mismatch,
       "Test/Footer: Transition offset=-14400/DST/abbr=EDT does not match "
       "POSIX spec 'EST5EDT3,M3.2.0,M11.1.0'",
       true},
      {"abbreviation mismatch", std_mismatch,
       "Test/Footer: Transition offset=-18000/STD/abbr=EST does not match "
       "POSIX spec 'XST5XDT,M3.2.0,M11.1.0'",
       true},
      {"too few transitions", too_few,
       "Test/Footer: Too few transitions for POSIX spec", true},
      {"old transitions", old, "Test/Footer: Old transitions for POSIX spec",
       false},
      {"transitions too late", late, "Test/Footer: Transitions too late for POSIX spec",
       false},
      {"final transitions in two years", split_years,
       "Test/Footer: Final transitions not in same year", true},
      {"fixed rule mismatch", wrong_fixed,
       "Test/Footer: Transition offset=-18000/STD/abbr=EST does not match "
       "POSIX spec 'EST6'",
       false},
      {"fixed rule", fixed_rule, nullptr, false},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    g_zones->Write("Test/Footer", Encode(c.file));
    const bool summer_dst = c.summer_dst;
    const testing::ChildResult r = testing::RunInChild([summer_dst] {
      TimeZone tz;
      if (!LoadTimeZone("Test/Footer", &tz)) _exit(2);
      // Without the rule the last listed type stays in force.
      const bool dst = UtcTime(2030, 7, 1, 12, 0, 0).In(tz).is_dst;
      _exit(dst == summer_dst ? 0 : 3);
    });
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
    if (c.message != nullptr) {
      const size_t at = r.err.find(c.message);
      EXPECT_MESSAGE(at != std::string::npos, r.err);
      EXPECT_EQ(r.err.find(c.message, at + 1), std::string::npos);
    } else {
      EXPECT_EQ(r.err.find("Test/Footer"), std::string::npos);
    }
  }
}

TEST_CASE("The rule extends a file whose last transition lies up to 2^62 seconds") {
  constexpr int64 kLimit = int64{1} << 62;
  const int64 year = FromUnixSeconds(kLimit).In(UTCTimeZone()).year;
  const int64 year_start = Utc(year, 1, 1, 0, 0, 0);
  REQUIRE(year_start < kLimit);
  struct Case {
    const char* name;
    int64 last;
    bool extended;
  } cases[] = {{"Test/AtLimit", kLimit, true}, {"Test/PastLimit", kLimit + 1, false}};
  for (const Case& c : cases) {
    CAPTURE(c.last);
    TzFile f = Eastern();
    f.times = {year_start, c.last};
    f.type_indices = {1, 0};
    g_zones->Write(c.name, Encode(f));
    const TimeZoneInfo* info = TimeZoneImpl::Get(Load(c.name))->info();
    EXPECT_EQ(info->Description(), "#trans=" + std::to_string(c.extended ? 802 : 2) +
                                       " #types=2 spec='EST5EDT,M3.2.0,M11.1.0'");
    const Time next = info->NextTransition(FromUnixSeconds(c.last));
    if (c.extended) {
      // The rule's next spring: the second Sunday of March, 2:00 EST.
      const Time::Breakdown b = next.In(UTCTimeZone());
      EXPECT_EQ(b.year, year + 1);
      EXPECT_EQ(b.month, 3);
      EXPECT_EQ(b.weekday, 7);
      EXPECT((b.day > 7 && b.day <= 14));
      EXPECT_EQ(b.hour, 7);
    } else {
      EXPECT(next == InfiniteFuture());
    }
  }
}

TEST_CASE("A footer rule whose dates run backwards is not used") {
  TzFile f = Eastern();
  f.rule = "EST5EDT,J300,J100";  // leaves EST in late October, EDT in April
  const testing::ChildResult r = LoadInChild("Test/Backwards", f);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_NE(r.err.find("Test/Backwards: POSIX spec 'EST5EDT,J300,J100' gives "
                       "transitions out of order"),
            std::string::npos);
}

TEST_CASE("The initial type is the first standard type when type 0 is used") {
  struct Case {
    const char* what;
    std::vector<TzType> types;
    std::vector<uint8> indices;
    const char* abbr_before;
  } cases[] = {
      {"type 0 unused", {{0, false, 0}, {3600, false, 4}, {7200, true, 8}},
       {1, 2}, "AAA"},
      {"type 0 standard and used", {{0, false, 0}, {3600, true, 4}, {7200, false, 8}},
       {1, 0}, "AAA"},
      {"type 0 daylight, first standard below the first used",
       {{0, true, 0}, {3600, false, 4}, {7200, true, 8}}, {2, 0}, "BBB"},
      {"type 0 daylight, standard found above",
       {{0, true, 0}, {3600, true, 4}, {7200, false, 8}}, {0, 1}, "CCC"},
      {"only daylight types", {{0, true, 0}, {3600, true, 4}}, {1, 0}, "AAA"},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    TzFile f;
    f.types = c.types;
    f.abbrevs = std::string("AAA\0BBB\0CCC\0", 12);
    f.times = {Utc(2000, 1, 1, 0, 0, 0), Utc(2001, 1, 1, 0, 0, 0)};
    f.type_indices = c.indices;
    f.footer = false;
    const std::string name = "Test/Initial" + std::to_string(&c - cases);
    g_zones->Write(name, Encode(f));
    const TimeZone tz = Load(name);
    EXPECT_EQ(std::string(UtcTime(1990, 1, 1, 0, 0, 0).In(tz).zone_abbr),
              c.abbr_before);
  }
}

TEST_CASE("Special names: Etc/Unknown, absolute paths, file: and escapes") {
  const TimeZone unknown = Load("Etc/Unknown");
  EXPECT_EQ(unknown.Name(), "Etc/Unknown");
  EXPECT_EQ(std::string(UnixEpoch().In(unknown).zone_abbr), "GMT");
  EXPECT(unknown != Load("Etc/GMT"));

  const std::string absolute = g_zones->path() + "/Test/Eastern";
  EXPECT_EQ(UnixEpoch().In(Load(absolute)).offset, -18000);
  EXPECT_EQ(UnixEpoch().In(Load("file:Test/Eastern")).offset, -18000);

  // A relative name may not climb out of the zoneinfo directory.
  TimeZone tz;
  EXPECT_FALSE(LoadTimeZone("Test/../Test/Eastern", &tz));
  EXPECT(tz == UTCTimeZone());
  EXPECT_FALSE(LoadTimeZone("../" + g_zones->path().substr(g_zones->path().rfind('/') + 1) +
                                "/Test/Eastern",
                            &tz));
}

TEST_CASE("localtime follows TZ") {
  struct Case {
    const char* tz;
    const char* name;
  } cases[] = {
      {":Test/Eastern", "Test/Eastern"},
      {"Test/Eastern", "Test/Eastern"},
      {"", "UTC"},
      {":", "UTC"},
      {"Fixed/UTC+01:00:00", "Fixed/UTC+01:00:00"},
  };
  for (const Case& c : cases) {
    const std::string value = c.tz;
    CAPTURE(value);
    const std::string want = c.name;
    const testing::ChildResult r = testing::RunInChild([&value, &want] {
      setenv("TZ", value.c_str(), 1);
      TimeZone tz;
      if (!LoadTimeZone("localtime", &tz)) _exit(2);
      _exit(LocalTimeZone().Name() == want && tz == LocalTimeZone() ? 0 : 3);
    });
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  }
  // TZ unset: the zone of /etc/localtime, named "localtime" when it loads.
  testing::ChildResult unset = testing::RunInChild([] {
    unsetenv("TZ");
    TimeZone tz;
    if (LoadTimeZone("localtime", &tz)) {
      _exit(LocalTimeZone().Name() == "localtime" ? 0 : 3);
    }
    _exit(LocalTimeZone() == UTCTimeZone() ? 0 : 4);
  });
  EXPECT_MESSAGE((unset.exited && unset.exit_code == 0), unset.Describe());
  // A zone named by TZ that does not load: LocalTimeZone is UTC, unreported.
  const testing::ChildResult r = testing::RunInChild([] {
    setenv("TZ", "No/Such", 1);
    _exit(LocalTimeZone() == UTCTimeZone() ? 0 : 3);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("The zoneinfo directory comes from TZDIR, else the system's") {
  const std::string dir = g_zones->path();
  testing::ChildResult r = testing::RunInChild([&dir] {
    setenv("TZDIR", dir.c_str(), 1);
    const int fd = internal::FileZoneInfoSource::ZoneInfoDirFd();
    _exit(fd >= 0 ? 0 : 1);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_NE(r.err.find("Using TZDIR zoneinfo directory " + dir), std::string::npos);

  r = testing::RunInChild([] {
    setenv("TZDIR", "/nonexistent/zoneinfo", 1);
    internal::FileZoneInfoSource::ZoneInfoDirFd();
    _exit(0);
  });
  EXPECT_NE(r.err.find("Failed to open TZDIR zoneinfo directory "
                       "/nonexistent/zoneinfo (errno=2)"),
            std::string::npos);
  // Then a system directory, or none at all.
  EXPECT((r.err.find("Using system zoneinfo directory") != std::string::npos ||
          r.err.find("Could not find zoneinfo directory") != std::string::npos));
}

TEST_CASE("A cleared name is read again from its file") {
  TzFile f = Eastern();
  g_zones->Write("Test/Changing", Encode(f));
  const TimeZone first = Load("Test/Changing");
  EXPECT_EQ(UnixEpoch().In(first).offset, -18000);
  f.types[0].offset = -21600;
  f.rule = "CST6CDT,M3.2.0,M11.1.0";
  g_zones->Write("Test/Changing", Encode(f));
  EXPECT_EQ(UnixEpoch().In(Load("Test/Changing")).offset, -18000);  // cached
  internal::ClearTimeZoneMapTestOnly();
  const TimeZone second = Load("Test/Changing");
  EXPECT_EQ(UnixEpoch().In(second).offset, -21600);
  EXPECT_EQ(UnixEpoch().In(first).offset, -18000);  // old handle still valid
}

TEST_CASE("Concurrent look-ups share a zone and its hints") {
  const TimeZone tz = Load("Test/Eastern");
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&tz, &wrong, t] {
      for (int i = 0; i < 2000; ++i) {
        const int64 year = 2005 + (i + t) % 40;
        const Time summer = UtcTime(year, 7, 1, 12, 0, 0);
        const Time winter = UtcTime(year, 1, 15, 12, 0, 0);
        if (summer.In(tz).offset != -14400 || winter.In(tz).offset != -18000) {
          ++wrong;
        }
        const TimeConversion c = ConvertDateTime(year, 7, 1, 8, 0, 0, tz);
        if (c.pre != summer) ++wrong;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace base
