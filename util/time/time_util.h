// util_time::TimeUtil: date arithmetic and fixed text layouts (SQL dates,
// compact date stamps) for Unix seconds (time_t) in one time zone, the
// older time_t face of the civil-time types and of FormatTime/ParseTime.
//
//   util_time::TimeUtil* tu = util_time::local();
//   time_t midnight = tu->GetDate(time(nullptr));
//   std::string day = tu->FormatSQLDate(midnight);      // "2015-06-01"
//   time_t t = util_time::utc()->ParseCompact("20150601-12s0000");
//
// Every result that is a time is -1 for "no result", and any instant before
// the Unix epoch is reported as -1 as well. The shared instances live until
// the process ends; the methods are read-only and thread-safe.
#ifndef UTIL_TIME_TIME_UTIL_H_
#define UTIL_TIME_TIME_UTIL_H_

#include <time.h>

#include <string>

#include "base/integral_types.h"
#include "base/time/time.h"
#include "base/time/time_zone.h"

namespace util_time {

class TimeUtil {
 public:
  explicit TimeUtil(base::TimeZone zone) : zone_(zone) {}

  base::TimeZone time_zone() const { return zone_; }

  // The start of t's day in the zone.
  time_t GetDate(time_t t) const;
  // The start of the day n days after t's day.
  time_t AddDays(time_t t, int n) const;
  // t's day minus 1970-01-01, in days.
  int DaySinceEpoch(time_t t) const;
  // a's day minus b's day, in days.
  int SubtractDates(time_t a, time_t b) const;

  time_t YMDToSeconds(int year, int month, int day) const;
  time_t YMDHMSToSeconds(int year, int month, int day, int hour, int minute, int second) const;
  void SecondsToYMD(time_t t, int* year, int* month, int* day) const;
  void SecondsToYMDHMS(time_t t, int* year, int* month, int* day, int* hour, int* minute,
                       int* second) const;
  // weekday: 0 Sunday to 6 Saturday.
  void SecondsToYMDDHMS(time_t t, int* year, int* month, int* day, int* weekday, int* hour,
                        int* minute, int* second) const;

  // "2015-06-01" and "2015-06-01 12:00:00"; the empty text for -1.
  std::string FormatSQLDate(time_t t) const;
  std::string FormatSQLDateTime(time_t t) const;
  // The first 10 (or 19) characters; the date-time may have "T" for the
  // blank. -1 when they do not parse.
  time_t ParseSQLDate(const std::string& text) const;
  time_t ParseSQLDateTime(const std::string& text) const;

  // "20150601-12d0000": date, hour, "d" (daylight-saving time) or "s"
  // (standard time), minute and second.
  std::string FormatCompact(time_t t) const;
  // "20150601"; the empty text for -1.
  std::string FormatCompactDateString(time_t t) const;
  // 20150601; -1 for -1.
  int64 FormatCompactDateInteger(time_t t) const;
  // The instant of a compact stamp: for a repeated local time "d" picks the
  // daylight-saving reading and "s" the standard one. False (and the
  // instant of -1) for anything else.
  bool ParseCompact(const std::string& text, base::Time* out) const;
  // The same on the first 16 characters, reported as time_t; outside UTC a
  // marker that contradicts the instant is logged as an error and the time
  // moved by one hour to match it.
  time_t ParseCompact(const std::string& text) const;
  // Exactly 8 characters, "20150601".
  time_t ParseCompactDateString(const std::string& text) const;
  // A year of 1000-9999 and a date that exists.
  time_t ParseCompactDateInteger(int n) const;

  // Requires, as fatal checks, that the C library's local zone is US
  // Pacific time: daylight-saving time, 28800 seconds west of UTC, and the
  // names "PST" and "PDT".
  static void CheckTimeZone();

 private:
  base::TimeZone zone_;
};

// The shared instance for UTC.
TimeUtil* utc();
// The shared instance for the process's current local zone; a change of
// the local zone gives a new instance, and earlier ones stay valid.
TimeUtil* local();

}  // namespace util_time

#endif  // UTIL_TIME_TIME_UTIL_H_
