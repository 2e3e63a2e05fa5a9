// util_time::DateTime: a small wrapper of an absolute time, for code that
// passes instants around as "date-times" (formatting helpers, microsecond
// timestamps of data-processing records).
//
//   util_time::DateTime when = util_time::DateTime::FromDrymora(micros);
//   base::Time t = when.ToTime();
//
// A plain value type.
#ifndef UTIL_TIME_DATETIME_H_
#define UTIL_TIME_DATETIME_H_

#include "base/integral_types.h"
#include "base/time/time.h"

namespace util_time {

class DateTime {
 public:
  explicit DateTime(base::Time t) : time_(t) {}

  // micros: microseconds since the Unix epoch, as the data-processing
  // language counts time.
  static DateTime FromDrymora(int64 micros) {
    return DateTime(base::FromUnixMicros(micros));
  }

  base::Time ToTime() const { return time_; }

 private:
  base::Time time_;
};

}  // namespace util_time

#endif  // UTIL_TIME_DATETIME_H_
