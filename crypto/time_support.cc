#include "crypto/time_support.h"

namespace {

constexpr long kSecondsPerDay = 86400;

// The Fliegel–Van Flandern conversions between a proleptic Gregorian date
// and a julian day number; every division truncates toward zero.
long DateToJulian(long y, long m, long d) {
  const long a = (m - 14) / 12;
  return (1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 -
         (3 * ((y + 4900 + a) / 100)) / 4 + d - 32075;
}

void JulianToDate(long jd, long* y, long* m, long* d) {
  long l = jd + 68569;
  const long n = (4 * l) / 146097;
  l -= (146097 * n + 3) / 4;
  const long i = (4000 * (l + 1)) / 1461001;
  l = l - (1461 * i) / 4 + 31;
  const long j = (80 * l) / 2447;
  *d = l - (2447 * j) / 80;
  l = j / 11;
  *m = j + 2 - (12 * l);
  *y = 100 * (n - 49) + i + l;
}

// The julian day and the second of that day of *tm moved by the offset.
bool JulianAdj(const struct tm* tm, int offset_days, long offset_seconds, long* out_day,
               int* out_seconds) {
  const int offset_hms = static_cast<int>(offset_seconds % kSecondsPerDay);
  const long offset_whole_days = offset_seconds / kSecondsPerDay;
  int time_sec = tm->tm_hour * 3600 + tm->tm_min * 60 + tm->tm_sec + offset_hms;
  int carry = 0;
  if (time_sec >= kSecondsPerDay) {
    carry = 1;
    time_sec -= kSecondsPerDay;
  } else if (time_sec < 0) {
    carry = -1;
    time_sec += kSecondsPerDay;
  }
  const long day = DateToJulian(tm->tm_year + 1900L, tm->tm_mon + 1L, tm->tm_mday) +
                   offset_days + offset_whole_days + carry;
  if (day < 0) return false;
  *out_day = day;
  *out_seconds = time_sec;
  return true;
}

}  // namespace

struct tm* TESSEL_gmtime(const time_t* time, struct tm* result) {
  return gmtime_r(time, result);
}

int TESSEL_gmtime_adj(struct tm* tm, int days, long seconds) {
  long day;
  int time_sec;
  if (!JulianAdj(tm, days, seconds, &day, &time_sec)) return 0;
  long year, month, mday;
  JulianToDate(day, &year, &month, &mday);
  if (year < 1900 || year > 9999) return 0;
  tm->tm_year = static_cast<int>(year - 1900);
  tm->tm_mon = static_cast<int>(month - 1);
  tm->tm_mday = static_cast<int>(mday);
  tm->tm_hour = time_sec / 3600;
  tm->tm_min = (time_sec / 60) % 60;
  tm->tm_sec = time_sec % 60;
  return 1;
}

int TESSEL_gmtime_diff(int* out_days, int* out_seconds, const struct tm* from,
                       const struct tm* to) {
  long from_day, to_day;
  int from_sec, to_sec;
  if (!JulianAdj(from, 0, 0, &from_day, &from_sec) || !JulianAdj(to, 0, 0, &to_day, &to_sec)) {
    return 0;
  }
  long diff_day = to_day - from_day;
  int diff_sec = to_sec - from_sec;
  if (diff_day > 0 && diff_sec < 0) {
    diff_day--;
    diff_sec += kSecondsPerDay;
  }
  if (diff_day < 0 && diff_sec > 0) {
    diff_day++;
    diff_sec -= kSecondsPerDay;
  }
  if (out_days != nullptr) *out_days = static_cast<int>(diff_day);
  if (out_seconds != nullptr) *out_seconds = diff_sec;
  return 1;
}
