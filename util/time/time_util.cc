#include "util/time/time_util.h"

#include <stdio.h>
#include <time.h>

#include <deque>

#include "base/logging.h"
#include "base/mutex.h"
#include "base/time/duration.h"
#include "base/time/time_text.h"
#include "util/time/civil_time.h"

namespace util_time {

namespace {

typedef internal::CivilTime<internal::DayTag> CivilDay;

// The seconds of the offset the Pacific zone has in standard time.
constexpr long kTavrelTimeZone = 28800;

// -1 for an instant before the Unix epoch, else its time_t.
time_t SimulateErrorBeforeEpoch(base::Time t) {
  return t < base::UnixEpoch() ? -1 : base::ToTimeT(t);
}

Mutex g_local_time_utils_mutex(base::LINKER_INITIALIZED);
// Never freed; elements keep their addresses as it grows.
std::deque<TimeUtil>* g_local_time_utils = nullptr;  // guarded by g_local_time_utils_mutex

}  // namespace

time_t TimeUtil::GetDate(time_t t) const {
  return SimulateErrorBeforeEpoch(CivilDay(base::FromTimeT(t), zone_).In(zone_));
}

time_t TimeUtil::AddDays(time_t t, int n) const {
  CivilDay day(base::FromTimeT(t), zone_);
  day += n;
  return SimulateErrorBeforeEpoch(day.In(zone_));
}

int TimeUtil::DaySinceEpoch(time_t t) const {
  return static_cast<int>(CivilDay(base::FromTimeT(t), zone_) - CivilDay(1970, 1, 1));
}

int TimeUtil::SubtractDates(time_t a, time_t b) const {
  return static_cast<int>(CivilDay(base::FromTimeT(a), zone_) - CivilDay(base::FromTimeT(b), zone_));
}

time_t TimeUtil::YMDToSeconds(int year, int month, int day) const {
  return YMDHMSToSeconds(year, month, day, 0, 0, 0);
}

time_t TimeUtil::YMDHMSToSeconds(int year, int month, int day, int hour, int minute,
                                 int second) const {
  return SimulateErrorBeforeEpoch(
      base::FromDateTime(year, month, day, hour, minute, second, zone_));
}

void TimeUtil::SecondsToYMD(time_t t, int* year, int* month, int* day) const {
  const base::Time::Breakdown b = base::FromTimeT(t).In(zone_);
  *year = static_cast<int>(b.year);
  *month = b.month;
  *day = b.day;
}

void TimeUtil::SecondsToYMDHMS(time_t t, int* year, int* month, int* day, int* hour, int* minute,
                               int* second) const {
  const base::Time::Breakdown b = base::FromTimeT(t).In(zone_);
  *year = static_cast<int>(b.year);
  *month = b.month;
  *day = b.day;
  *hour = b.hour;
  *minute = b.minute;
  *second = b.second;
}

void TimeUtil::SecondsToYMDDHMS(time_t t, int* year, int* month, int* day, int* weekday, int* hour,
                                int* minute, int* second) const {
  const base::Time::Breakdown b = base::FromTimeT(t).In(zone_);
  *year = static_cast<int>(b.year);
  *month = b.month;
  *day = b.day;
  *weekday = b.weekday % 7;  // the breakdown counts Monday 1 to Sunday 7
  *hour = b.hour;
  *minute = b.minute;
  *second = b.second;
}

std::string TimeUtil::FormatSQLDate(time_t t) const {
  if (t == -1) return "";
  return base::FormatTime("%E4Y-%m-%d", base::FromTimeT(t), zone_);
}

std::string TimeUtil::FormatSQLDateTime(time_t t) const {
  if (t == -1) return "";
  return base::FormatTime("%E4Y-%m-%d %H:%M:%S", base::FromTimeT(t), zone_);
}

time_t TimeUtil::ParseSQLDate(const std::string& text) const {
  base::Time t;
  if (!base::ParseTime("%Y-%m-%d", text.substr(0, 10), zone_, &t, nullptr)) return -1;
  return SimulateErrorBeforeEpoch(t);
}

time_t TimeUtil::ParseSQLDateTime(const std::string& text) const {
  const std::string head = text.substr(0, 19);
  base::Time t;
  if (!base::ParseTime("%Y-%m-%d %H:%M:%S", head, zone_, &t, nullptr) &&
      !base::ParseTime("%Y-%m-%dT%H:%M:%S", head, zone_, &t, nullptr)) {
    return -1;
  }
  return SimulateErrorBeforeEpoch(t);
}

std::string TimeUtil::FormatCompact(time_t t) const {
  const base::Time time = base::FromTimeT(t);
  std::string text = base::FormatTime("%E4Y%m%d-%HX%M%S", time, zone_);
  const size_t marker = text.find('X');
  if (marker != std::string::npos) text[marker] = time.In(zone_).is_dst ? 'd' : 's';
  return text;
}

std::string TimeUtil::FormatCompactDateString(time_t t) const {
  if (t == -1) return "";
  return base::FormatTime("%E4Y%m%d", base::FromTimeT(t), zone_);
}

int64 TimeUtil::FormatCompactDateInteger(time_t t) const {
  if (t == -1) return -1;
  const base::Time::Breakdown b = base::FromTimeT(t).In(zone_);
  return b.year * 10000 + b.month * 100 + b.day;
}

bool TimeUtil::ParseCompact(const std::string& text, base::Time* out) const {
  int year, month, day, hour, minute, second, consumed = 0;
  char marker;
  if (sscanf(text.c_str(), "%4d%2d%2d-%2d%c%2d%2d%n", &year, &month, &day, &hour, &marker,
             &minute, &second, &consumed) == 7 &&
      consumed == 16) {
    const base::TimeConversion c =
        base::ConvertDateTime(year, month, day, hour, minute, second, zone_);
    if (!c.normalized && marker == 'd') {
      *out = c.pre;
      return true;
    }
    if (!c.normalized && marker == 's') {
      *out = c.post;
      return true;
    }
  }
  *out = base::FromTimeT(-1);
  return false;
}

time_t TimeUtil::ParseCompact(const std::string& text) const {
  const std::string stamp = text.substr(0, 16);
  base::Time t;
  if (!ParseCompact(stamp, &t)) return -1;
  if (zone_ != base::UTCTimeZone()) {
    const base::Time::Breakdown b = t.In(zone_);
    const char expected = b.is_dst ? 'd' : 's';
    if (stamp.find(expected) == std::string::npos) {
      LOG(ERROR) << "DST field in compact string is specified incorrectly "
                 << " (given: " << stamp << ", actual: " << base::FormatTime(t, zone_)
                 << ", actual DST: " << expected << ")";
      t += b.is_dst ? base::Hours(1) : -base::Hours(1);
    }
  }
  return SimulateErrorBeforeEpoch(t);
}

time_t TimeUtil::ParseCompactDateString(const std::string& text) const {
  base::Time t;
  if (text.size() != 8 || !base::ParseTime("%E4Y%m%d", text, zone_, &t, nullptr)) return -1;
  return SimulateErrorBeforeEpoch(t);
}

time_t TimeUtil::ParseCompactDateInteger(int n) const {
  const int year = n / 10000;
  if (year < 1000 || year > 9999) return -1;
  const base::TimeConversion c =
      base::ConvertDateTime(year, n % 10000 / 100, n % 100, 0, 0, 0, zone_);
  if (c.normalized) return -1;
  return SimulateErrorBeforeEpoch(c.pre);
}

void TimeUtil::CheckTimeZone() {
  tzset();
  CHECK(daylight) << "This system does not have daylight savings time!";
  CHECK_EQ(timezone, kTavrelTimeZone);
  CHECK_STREQ(tzname[0], "PST");
  CHECK_STREQ(tzname[1], "PDT");
}

TimeUtil* utc() {
  static TimeUtil* const instance = new TimeUtil(base::UTCTimeZone());
  return instance;
}

TimeUtil* local() {
  const base::TimeZone zone = base::LocalTimeZone();
  MutexLock lock(&g_local_time_utils_mutex);
  if (g_local_time_utils == nullptr) g_local_time_utils = new std::deque<TimeUtil>;
  for (TimeUtil& tu : *g_local_time_utils) {
    if (tu.time_zone() == zone) return &tu;
  }
  g_local_time_utils->emplace_back(zone);
  return &g_local_time_utils->back();
}

}  // namespace util_time
