// Calendar arithmetic on broken-down UTC times, through julian day numbers
// so that it does not depend on the C library's time zone or time_t range:
// adding days and seconds to a time and the difference of two times.
//
//   struct tm tm;
//   TESSEL_gmtime(&now, &tm);
//   TESSEL_gmtime_adj(&tm, 30, 0);  // thirty days later
//
// No shared state.
#ifndef CRYPTO_TIME_SUPPORT_H_
#define CRYPTO_TIME_SUPPORT_H_

#include <time.h>

extern "C" {

// *time broken down as UTC into *result; null when it cannot be.
struct tm* TESSEL_gmtime(const time_t* time, struct tm* result);

// Moves *tm by the days and seconds (either sign). Fails, leaving *tm as it
// was, when the result falls outside the years 1900 to 9999.
int TESSEL_gmtime_adj(struct tm* tm, int days, long seconds);

// The difference to - from as days and seconds of the same sign; either
// output may be null. 0 when a time lies before the julian epoch.
int TESSEL_gmtime_diff(int* out_days, int* out_seconds, const struct tm* from,
                       const struct tm* to);

}  // extern "C"

#endif  // CRYPTO_TIME_SUPPORT_H_
