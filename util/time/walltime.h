// Wall-time helpers of the older time interface: times as "wall time", a
// double count of seconds since the Unix epoch with fractions. They parse
// wall times from a strptime format, a list of numeric layouts and W3C
// date-time text, split them into a struct tm, print them into a fixed
// buffer, and describe spans and a time relative to now:
//
//   double t;
//   if (WallTime_Parse_W3CDateTime("2015-06-01T14:00:00+02:00", &t)) ...
//   WallTime_PrintBuffer buf;
//   LOG(INFO) << WallTime_Print(t, &buf);          // 2015/06/01-14:00:00.000
//   WallTime_DeltaTimeString(3900)                 // "1 hour 5 min"
//   WallTime_NowAndThen(now, then)                 // "yesterday at 14:05 (1 day 2 hours ago)"
//
// Local-time work goes through the C library (localtime_r, mktime) in the
// process's local zone; month names and numbers are those of the "C"
// locale whatever the process has set. Parsers write their output only on
// success. Thread-safe.
#ifndef UTIL_TIME_WALLTIME_H_
#define UTIL_TIME_WALLTIME_H_

#include <time.h>

#include <string>

// Room for the printed text of a wall time: at most 31 characters.
typedef char WallTime_PrintBuffer[32];

// Reads text with the strptime format; fields the format does not set
// keep their values from *defaults (zero without defaults). A fraction of
// a second may end the text when the format ends with "%S". The fields are
// local time when local, else UTC.
bool WallTime_Parse_Timezone(const char* text, const char* format, const struct tm* defaults,
                             bool local, double* out);
bool WallTime_Parse(const char* text, const char* format, double* out, const struct tm* defaults);

// The first of the numeric layouts ("%m/%d %H:%M" ... "%H:%M:%S") that reads
// the whole text.
bool WallTime_ParseNumeric_Timezone(const char* text, const struct tm* defaults, bool local,
                                    double* out);
bool WallTime_ParseNumeric(const char* text, double* out, const struct tm* defaults);

// Whether the format reads the whole text.
bool MatchFormat(const char* text, const char* format);

// W3C date-time text, in UTC: "2015", "2015-06", "2015-06-01", or a date
// and time to the minute or second (with a fraction) followed by "Z" or a
// "+hh:mm"/"-hh:mm" offset. A null or empty text sets *out to 0 and fails.
bool WallTime_Parse_W3CDateTime(const char* text, double* out);

// The civil fields of floor(t) and the rest of the second; false (with a
// zeroed tm) when t is not a representable time.
bool WallTime_Split_Timezone(double t, bool local, struct tm* out, double* subsecond);
bool WallTime_Split(double t, struct tm* out, double* subsecond);

// strftime of t into the buffer, with the rounded microseconds in *usec
// (when usec is not null); "Invalid time: <t>" for a time that cannot be
// split.
const char* WallTime_PrintFormat_Timezone(double t, const char* format, bool local,
                                          WallTime_PrintBuffer* buffer, int* usec);
// "2015/06/01-14:00:00.000"; the milliseconds are rounded but never carried
// into the second.
const char* WallTime_Print_Timezone(double t, bool local, WallTime_PrintBuffer* buffer);
const char* WallTime_Print(double t, WallTime_PrintBuffer* buffer);
std::string WallTime_ToString_Timezone(double t, bool local);
std::string WallTime_ToString(double t);

// A span in words ("1 day 1 hour", "500.0msec"); negative spans with "-".
std::string WallTime_DeltaTimeString(double secs);
// "in 5 min 0 sec" or, for a negative span, "5 min 0 sec ago".
std::string WallTime_ElapsedTimeString(double secs);
// "never" for then == 0; else when then is ("today at 14:05", "June 01 at
// 14:05", ...) and, in parentheses, how far it is from now.
std::string WallTime_NowAndThen(double now, double then);

#endif  // UTIL_TIME_WALLTIME_H_
