// The POSIX TZ rule strings that end a zoneinfo file, such as
// "EST5EDT,M3.2.0,M11.1.0": standard and daylight-saving abbreviations and
// offsets, and the dates on which daylight-saving time starts and ends. The
// zoneinfo loader derives the transitions after the file's last one from
// them.
//
//   PosixTimeZone tz;
//   if (ParsePosixSpec("CET-1CEST,M3.5.0,M10.5.0/3", &tz)) ...
//
// Pure functions; thread-safe.
#ifndef BASE_TIME_POSIX_TIME_ZONE_H_
#define BASE_TIME_POSIX_TIME_ZONE_H_

#include <string>

#include "base/integral_types.h"

namespace base {
namespace internal {

// The date and time of one change between standard and daylight-saving
// time.
struct PosixTransition {
  enum DateFormat {
    J = 0,  // Jn: day 1-365, 29 February never counted
    N = 1,  // n: day 0-365, 29 February counted
    M = 2,  // Mm.w.d: weekday d (0 = Sunday) of week w (5 = last) of month m
  };
  DateFormat date_format = J;
  int16 day = 0;      // J and N
  int8 month = 0;     // M: 1-12
  int8 week = 0;      // M: 1-5
  int8 weekday = 0;   // M: 0-6
  // Seconds after local midnight (of the offset in force before the
  // change); may be negative or beyond one day.
  int32 time_offset = 0;
};

struct PosixTimeZone {
  std::string std_abbr;
  int std_offset = 0;    // seconds east of UTC
  std::string dst_abbr;  // empty: no daylight-saving time
  int dst_offset = 0;    // seconds east of UTC
  PosixTransition dst_start;
  PosixTransition dst_end;
};

// True when the whole of spec was parsed into *res. A rule that names a
// daylight-saving abbreviation must also give both change dates. On false
// *res may hold partial results.
bool ParsePosixSpec(const std::string& spec, PosixTimeZone* res);

}  // namespace internal
}  // namespace base

#endif  // BASE_TIME_POSIX_TIME_ZONE_H_
