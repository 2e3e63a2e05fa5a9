// Text forms of instants: FormatTime and ParseTime turn a base::Time into
// text in a zone and back, with strftime-style directives. The directives
// Y m d e H M S z Z s and the extensions %Ez (+hh:mm), %E*S (seconds with
// as many fraction digits as needed), %E<n>S (n fraction digits, truncated)
// and %E4Y (at least four year characters) are handled here, exactly and
// for 64-bit years; any other directive goes to the C library's strftime or
// strptime (and so follows the current locale). The infinite instants read
// and write as "infinite-future" and "infinite-past".
//
//   base::FormatTime(base::RFC3339_full, t, base::UTCTimeZone())
//       // "2015-02-03T04:05:06.5+00:00"
//   std::string err;
//   if (!base::ParseTime(base::RFC3339_full, text, &t, &err)) ...
//
// Thread-safe.
#ifndef BASE_TIME_TIME_TEXT_H_
#define BASE_TIME_TIME_TEXT_H_

#include <string>

#include "base/time/time.h"
#include "base/time/time_zone.h"

namespace base {

extern const char RFC3339_full[];     // "%Y-%m-%dT%H:%M:%E*S%Ez"
extern const char RFC3339_sec[];      // "%Y-%m-%dT%H:%M:%S%Ez"
extern const char RFC1123_full[];     // "%a, %d %b %Y %H:%M:%S %z"
extern const char RFC1123_no_wday[];  // "%d %b %Y %H:%M:%S %z"

std::string FormatTime(const std::string& format, Time t, TimeZone tz);
// The same without making a string of the format.
std::string FormatTime(const char* format, Time t, TimeZone tz);
// RFC3339_full in tz.
std::string FormatTime(Time t, TimeZone tz);
// RFC3339_full in the local time zone (also what operator<< writes).
std::string FormatTime(Time t);

// Reads input in format; fields are taken in tz unless the input carries an
// offset (then UTC plus that offset) or %s (seconds since the epoch). On
// failure returns false, leaves *t unchanged and, when err is not null,
// stores "Failed to parse input", "Illegal trailing data in input string"
// or "Out-of-range field".
bool ParseTime(const std::string& format, const std::string& input,
               TimeZone tz, Time* t, std::string* err);
// The same in UTC.
bool ParseTime(const std::string& format, const std::string& input, Time* t,
               std::string* err);
// The two above without making a string of the format.
bool ParseTime(const char* format, const std::string& input, TimeZone tz,
               Time* t, std::string* err);
bool ParseTime(const char* format, const std::string& input, Time* t,
               std::string* err);

}  // namespace base

#endif  // BASE_TIME_TIME_TEXT_H_
