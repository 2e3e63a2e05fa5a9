// The inside of the zone registry: the rules interface every loaded zone
// answers, the registry entry a TimeZone handle points to, and the
// fixed-offset names. For the zone code and its tests.
//
// Lookup contract. LocalTime(t) gives the civil fields of t in the zone
// (for the infinite instants, fixed fields with the infinite subsecond).
// TimeLocal(fields) carries out-of-range fields and classifies the civil
// time:
//   UNIQUE    it occurs once; pre == trans == post.
//   SKIPPED   it lies in a gap where the clocks jump forward: trans is the
//             jump; pre is the instant under the offset before it (after
//             trans), post the instant under the offset after it (before
//             trans).
//   REPEATED  it occurs twice where the clocks go back: trans is the
//             change; pre is the earlier occurrence, post the later.
// normalized is set when a field was carried or an instant was clamped to
// an infinite one. All three instants are whole seconds.
#ifndef BASE_TIME_TIME_ZONE_IMPL_H_
#define BASE_TIME_TIME_ZONE_IMPL_H_

#include <memory>
#include <string>

#include "base/integral_types.h"
#include "base/time/time.h"
#include "base/time/time_zone.h"

namespace base {
namespace internal {

// The rules of one zone; immutable once loaded except for search hints.
class TimeZoneInfo {
 public:
  virtual ~TimeZoneInfo() = default;
  virtual std::string Description() const = 0;
  // The latest transition strictly before t, or InfinitePast().
  virtual Time PrevTransition(Time t) const = 0;
  // The earliest transition strictly after t, or InfiniteFuture().
  virtual Time NextTransition(Time t) const = 0;
  virtual Time::Breakdown LocalTime(Time t) const = 0;
  virtual TimeConversion TimeLocal(int64 year, int month, int day, int hour,
                                   int minute, int second) const = 0;

  // New rules for the name (fixed offsets without a file, else a zoneinfo
  // file), owned by the caller; null, with a warning logged, on failure.
  static TimeZoneInfo* Load(const std::string& name);
};

// One registry entry: a name and its rules. Never destroyed while the
// process runs.
class TimeZoneImpl {
 public:
  explicit TimeZoneImpl(const std::string& name) : name_(name) {}
  TimeZoneImpl(const TimeZoneImpl&) = delete;
  TimeZoneImpl& operator=(const TimeZoneImpl&) = delete;

  // The handle's zone; UTC (loaded on first use) for a null handle.
  static const TimeZoneImpl* Get(TimeZone tz);
  // The handle is null or the "UTC" entry itself.
  static bool IsUTC(TimeZone tz);

  const std::string& Name() const { return name_; }
  Time::Breakdown LocalTime(Time t) const { return info_->LocalTime(t); }
  TimeConversion TimeLocal(int64 year, int month, int day, int hour,
                           int minute, int second) const {
    return info_->TimeLocal(year, month, day, hour, minute, second);
  }
  const TimeZoneInfo* info() const { return info_.get(); }

  // Loads the rules of the name; false when they cannot be loaded. Called
  // once, by the registry, under its exclusive lock.
  bool LoadTimeZoneInfo();

 private:
  const std::string name_;
  std::unique_ptr<TimeZoneInfo> info_;
};

// "Fixed/UTC+hh:mm:ss" (or "UTC") to an offset of at most 24 hours.
bool FixedOffsetFromName(const std::string& name, int* offset);
// "UTC" for 0, else "Fixed/UTC+hh:mm:ss".
std::string FixedOffsetToName(int offset);
// The abbreviation of a fixed zone: "UTC", "UTC-5", "UTC+0530",
// "UTC+054545".
std::string FixedOffsetToAbbr(int offset);

// Forgets every name but "UTC", freeing nothing (handles stay valid), so a
// forgotten name is loaded again on its next use.
void ClearTimeZoneMapTestOnly();

}  // namespace internal
}  // namespace base

#endif  // BASE_TIME_TIME_ZONE_IMPL_H_
