#include "base/time/posix_time_zone.h"

#include <string>

#include "testing/test.h"

namespace base {
namespace internal {
namespace {

struct Rule {
  PosixTransition::DateFormat format;
  int day;  // J and N
  int month, week, weekday;  // M
  int time_offset;
};

void ExpectRule(const PosixTransition& t, const Rule& r) {
  EXPECT_EQ(t.date_format, r.format);
  if (r.format == PosixTransition::M) {
    EXPECT_EQ(t.month, r.month);
    EXPECT_EQ(t.week, r.week);
    EXPECT_EQ(t.weekday, r.weekday);
  } else {
    EXPECT_EQ(t.day, r.day);
  }
  EXPECT_EQ(t.time_offset, r.time_offset);
}

TEST_CASE("ParsePosixSpec reads abbreviations, offsets and change dates") {
  struct Case {
    const char* spec;
    const char* std_abbr;
    int std_offset;
    const char* dst_abbr;
    int dst_offset;
    Rule start;
    Rule end;
  } cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0", "EST", -18000, "EDT", -14400,
       {PosixTransition::M, 0, 3, 2, 0, 7200},
       {PosixTransition::M, 0, 11, 1, 0, 7200}},
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", "-03", -10800, "-02", -7200,
       {PosixTransition::M, 0, 3, 5, 0, -7200},
       {PosixTransition::M, 0, 10, 5, 0, -3600}},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "CET", 3600, "CEST", 7200,
       {PosixTransition::M, 0, 3, 5, 0, 7200},
       {PosixTransition::M, 0, 10, 5, 0, 10800}},
      {"AAA3BBB2,J60/26,365/1:30:15", "AAA", -10800, "BBB", -7200,
       {PosixTransition::J, 60, 0, 0, 0, 26 * 3600},
       {PosixTransition::N, 365, 0, 0, 0, 5415}},
      {"IST-2IDT,M3.4.4/26,M10.5.0", "IST", 7200, "IDT", 10800,
       {PosixTransition::M, 0, 3, 4, 4, 93600},
       {PosixTransition::M, 0, 10, 5, 0, 7200}},
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "+1030", 37800, "+11", 39600,
       {PosixTransition::M, 0, 10, 1, 0, 7200},
       {PosixTransition::M, 0, 4, 1, 0, 7200}},
  };
  for (const Case& c : cases) {
    const std::string spec = c.spec;
    CAPTURE(spec);
    PosixTimeZone tz;
    REQUIRE(ParsePosixSpec(c.spec, &tz));
    EXPECT_EQ(tz.std_abbr, c.std_abbr);
    EXPECT_EQ(tz.std_offset, c.std_offset);
    EXPECT_EQ(tz.dst_abbr, c.dst_abbr);
    EXPECT_EQ(tz.dst_offset, c.dst_offset);
    ExpectRule(tz.dst_start, c.start);
    ExpectRule(tz.dst_end, c.end);
  }
}

TEST_CASE("ParsePosixSpec reads rules without daylight-saving time") {
  struct Case {
    const char* spec;
    const char* abbr;
    int offset;
  } cases[] = {
      {"<+0330>-3:30", "+0330", 12600},
      {"UTC0", "UTC", 0},
      {"GMT0", "GMT", 0},
      {"<>0", "", 0},
      {"EST+5", "EST", -18000},
      {"ABC-24", "ABC", 86400},
      {"XYZ4:05:06", "XYZ", -(4 * 3600 + 5 * 60 + 6)},
  };
  for (const Case& c : cases) {
    const std::string spec = c.spec;
    CAPTURE(spec);
    PosixTimeZone tz;
    REQUIRE(ParsePosixSpec(c.spec, &tz));
    EXPECT_EQ(tz.std_abbr, c.abbr);
    EXPECT_EQ(tz.std_offset, c.offset);
    EXPECT(tz.dst_abbr.empty());
  }
}

TEST_CASE("ParsePosixSpec refuses malformed rules") {
  const char* const bad[] = {
      ":America/New_York",          // implementation-defined form
      "ES5",                        // two-letter abbreviation
      "EST25",                      // hour beyond 24
      "EST5EDT,M13.2.0,M11.1.0",    // month 13
      "EST5EDT,J0,M11.1.0",         // J counts from 1
      "EST5EDT,M3.6.0,M11.1.0",     // week 6
      "EST5EDT,M3.2.7,M11.1.0",     // weekday 7
      "EST5EDT,M3.2.0,M11.1.0x",    // text after the second rule
      "EST5EDT,M3.2,M11.1.0",       // missing weekday
      "EST5EDT,366,0",              // N day 366
      "EST5EDT",                    // no dates (nothing to derive from)
      "EST5EDT4",                   // no dates
      "EST5EDT,M3.2.0",             // one date
      "EST",                        // no offset
      "",                           // nothing
      "<EST5",                      // unterminated quote
      "EST5:",                      // ':' without minutes
      "EST5:30:",                   // ':' without seconds
      "EST5:60",                    // minutes 60
      "EST5EDT,M3.2.0/200,M11.1.0", // change hour beyond 167
      "EST99999999999",             // beyond INT32_MAX
      "XXX+4:05:06YYY,0/+167,N5",   // no 'N' prefix exists
  };
  for (const char* spec : bad) {
    const std::string s = spec;
    CAPTURE(s);
    PosixTimeZone tz;
    EXPECT_FALSE(ParsePosixSpec(spec, &tz));
  }
  PosixTimeZone tz;
  EXPECT_FALSE(ParsePosixSpec(std::string("UTC0\0x", 6), &tz));
}

}  // namespace
}  // namespace internal
}  // namespace base
