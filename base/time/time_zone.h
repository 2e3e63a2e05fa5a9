// Time zones: the handle through which the whole library names a zone, and
// the process-wide registry that loads each zone once by name and keeps it
// for the life of the process.
//
//   base::TimeZone tz;
//   if (!base::LoadTimeZone("America/New_York", &tz)) ...   // tz is UTC then
//   base::Time::Breakdown b = base::Now().In(tz);
//   base::TimeZone fixed = base::FixedTimeZone(-5 * 3600);  // "UTC-5"
//
// Names: "UTC"; "localtime" (the zone named by the TZ environment variable,
// else /etc/localtime); fixed offsets "Fixed/UTC+hh:mm:ss"; anything else
// is a compiled zoneinfo file under the zoneinfo directory (TZDIR, else the
// system's). A name that cannot be loaded yields UTC, with one warning per
// process. Handles are small values, never invalidated, and every function
// here is thread-safe.
#ifndef BASE_TIME_TIME_ZONE_H_
#define BASE_TIME_TIME_ZONE_H_

#include <string>

namespace base {

namespace internal {
class TimeZoneImpl;
}  // namespace internal

// A handle to a loaded, immutable zone; a null handle (the default) is UTC.
class TimeZone {
 public:
  constexpr TimeZone() : impl_(nullptr) {}
  explicit TimeZone(const internal::TimeZoneImpl* impl) : impl_(impl) {}

  // The name the zone was loaded under; "UTC" for a null handle.
  std::string Name() const;

 private:
  friend class internal::TimeZoneImpl;
  const internal::TimeZoneImpl* impl_;
};

// Identity of the zones the handles resolve to (a null handle is UTC). Two
// names that load the same rules are still different zones.
bool operator==(TimeZone a, TimeZone b);
inline bool operator!=(TimeZone a, TimeZone b) { return !(a == b); }

// Always sets *tz: the named zone, or UTC when it cannot be loaded (false).
bool LoadTimeZone(const std::string& name, TimeZone* tz);
TimeZone UTCTimeZone();
// The process's local zone, UTC when it cannot be loaded.
TimeZone LocalTimeZone();
// The zone of a fixed offset east of UTC, named FixedOffsetToName(offset);
// UTC for offsets beyond 24 hours.
TimeZone FixedTimeZone(int offset_seconds);

}  // namespace base

#endif  // BASE_TIME_TIME_ZONE_H_
