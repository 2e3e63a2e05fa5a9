// Calendar helpers of the older time interface: Gregorian dates as (year,
// month 1-12, day 1-31) ints, Julian day numbers, Unix seconds, UTC
// counterparts of mktime, strptime wrappers and texts for intervals.
//
//   int j = YMDToJulian(2020, 2, 28);          // 2458908
//   GetNthNextDay(1, &y, &m, &d);              // 2020-02-29
//   time_t t = mkgmtime_timet(&tm);             // the tm read as UTC
//   std::string s = TimeIntervalString(-3661); // "-0:01:01:01"
//
// Conversions that cannot give a result return -1 or false; a month outside
// 1-12 given to YMDToJulian is a fatal error. UTC conversions go through
// base::FromDateTime and base::FromTM; parsing runs in the "C" locale.
// Pure functions; any thread.
#ifndef BASE_CALENDAR_H_
#define BASE_CALENDAR_H_

#include <time.h>

#include <string>

#include "base/integral_types.h"

bool IfLeapYear(int year);
// 0 for a month outside 1-12.
int GetDaysInMonth(int year, int month);
bool IfDayExists(int year, int month, int day);

// Julian day numbers: 2440588 is 1970-01-01.
int YMDToJulian(int year, int month, int day);
void JulianToYMD(int julian, int* year, int* month, int* day);
int64 JulianToSeconds(int julian);
// secs / 86400 truncated toward zero, plus 2440588.
int SecondsToJulian(int64 secs);

// Unix seconds of UTC civil fields (out-of-range fields are carried); -1
// before the epoch or past INT32_MAX (the ...Timet forms: past the largest
// time_t).
int64 YMDToSeconds(int year, int month, int day);
int64 YMDHMSToSeconds(int year, int month, int day, int hour, int minute, int second);
time_t YMDToTimet(int year, int month, int day);
time_t YMDHMSToTimet(int year, int month, int day, int hour, int minute, int second);

// The tm read as UTC (tm_isdst ignored); -1 before the epoch or past
// INT32_MAX (mkgmtime_timet: past the largest time_t).
time_t mkgmtime(const struct tm* tm);
time_t mkgmtime_timet(const struct tm* tm);

// mktime of the local civil fields (normalising them), but -1 for every
// negative result. (It belongs with the binary logs' helpers, which the
// base library cannot reach; it lives here beside its UTC counterparts.)
time_t gmktime(struct tm* tm);

// Moves an existing date by n days (either direction); false, with the
// date unchanged, when it does not exist or the result would leave the
// range of Julian day numbers.
bool GetNthNextDay(int n, int* year, int* month, int* day);

// "Y-M-D" and nothing after it, of a date that exists.
bool Iso8601DateToJulian(const char* text, int* julian);
// "first..last", either side may be empty (INT32_MIN, INT32_MAX); true when
// both dates exist and last >= first.
bool Iso8601DateRangeToJulian(const char* text, int* first, int* last);

// strptime in the "C" locale: the position after the parsed text, or null.
char* gstrptime(const char* text, const char* format, struct tm* tm);
// Zeroes *tm and tries the HTTP date layouts in turn; true when one of
// them matches a prefix of text.
bool rfc_strptime(const char* text, struct tm* tm);

// "[-]d:hh:mm:ss".
std::string TimeIntervalString(int secs);
// The same with only as many leading fields as needed, at least min_fields.
std::string TimeIntervalString(int secs, int min_fields);
// value counts units of 10^-power seconds (power 0-9, else fatal); the
// fraction follows with exactly power digits.
std::string TimeIntervalStringSubsecond(int64 value, int min_fields, int power);
// "1 hour  1 min " style: the two largest units, each followed by "s" or,
// for a count of 1, a blank.
std::string MakeIntervalString(int secs);

namespace internal {

// The steps behind GetNthNextDay, on a date that exists.
void GetNthNextDayUsingJulian(int n, int* year, int* month, int* day);
void GetNthNextDayCarefully(int n, int* year, int* month, int* day);
void GetNthPreviousDayCarefully(int n, int* year, int* month, int* day);

}  // namespace internal

#endif  // BASE_CALENDAR_H_
