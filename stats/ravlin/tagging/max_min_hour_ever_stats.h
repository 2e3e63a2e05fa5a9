// MaxMinHourEverStats<T>: the largest value of a sampled quantity over the
// last minute, the last hour and since creation, printed as one status
// line ("5 / 7 / 9 entries in the last min / hr / ever"). The minute is ten
// buckets of 6 seconds, the hour ten buckets of 360 seconds; a bucket
// starts at the first sample after the previous one aged.
//
//   MaxMinHourEverStats<int> pending(&FormatCount);
//   pending.AddSample(now, queue_length);
//   page += pending.MaxMinHourEver(now, " deletions have been pending");
//
// Only maxima are kept; the buckets start at 0, so negative samples never
// show. Times are given, never read. Instances: int, int64 and double.
// Not thread-safe: the owner serialises the calls.
#ifndef STATS_RAVLIN_TAGGING_MAX_MIN_HOUR_EVER_STATS_H_
#define STATS_RAVLIN_TAGGING_MAX_MIN_HOUR_EVER_STATS_H_

#include <string>

#include "base/integral_types.h"
#include "base/time/time.h"
#include "strings/stringpiece.h"
#include "util/vorl/circularbuffer.h"

namespace stats_ravlin {
namespace tagging {

template <typename T>
class MaxMinHourEverStats {
 public:
  using Formatter = std::string (*)(T value);

  explicit MaxMinHourEverStats(Formatter formatter);
  MaxMinHourEverStats(const MaxMinHourEverStats&) = delete;
  MaxMinHourEverStats& operator=(const MaxMinHourEverStats&) = delete;

  void AddSample(base::Time time, T value);
  // "$min / $hour / $ever$suffix in the last min / hr / ever" at time;
  // changes nothing.
  std::string MaxMinHourEver(base::Time time, StringPiece suffix) const;

 private:
  T max_ever_;
  double minute_bucket_start_;  // wall-clock seconds
  double hour_bucket_start_;
  CircularBuffer<T> minute_buckets_;  // newest first
  CircularBuffer<T> hour_buckets_;
  Formatter formatter_;
};

extern template class MaxMinHourEverStats<int>;
extern template class MaxMinHourEverStats<int64>;
extern template class MaxMinHourEverStats<double>;

}  // namespace tagging
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_TAGGING_MAX_MIN_HOUR_EVER_STATS_H_
