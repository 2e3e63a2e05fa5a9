// The text form of durations: the compact unit form such as "1h2m3.5s",
// "1.5ms", "250ns", "0", "inf" and "-inf". Used in logs, check messages,
// stream output and flags of type base::Duration.
//
//   base::FormatDuration(base::Minutes(90))          // "1h30m"
//   base::Duration d;
//   if (!base::ParseDuration("1.5s", &d)) ...         // d is 1.5 s
//
// Numbers are read and written as in the "C" locale whatever setlocale has
// chosen. Thread-safe.
#ifndef BASE_TIME_DURATION_TEXT_H_
#define BASE_TIME_DURATION_TEXT_H_

#include <string>

#include "base/time/duration.h"

namespace base {

// Exact: every duration has a finite text (hours, minutes, then seconds
// with up to 11 decimals; below a second one sub-second unit).
std::string FormatDuration(Duration d);

// Reads an optional sign and then "0", "inf", or one or more number-unit
// terms (units ns, us, ms, s, m, h) with nothing between them. On failure
// returns false and leaves *d unchanged.
bool ParseDuration(const std::string& text, Duration* d);

// The flag registry's hooks for flags of type base::Duration. ParseFlag
// never writes *error.
bool ParseFlag(const std::string& text, Duration* d, std::string* error);
std::string UnparseFlag(Duration d);

}  // namespace base

#endif  // BASE_TIME_DURATION_TEXT_H_
