#include "stats/ravlin/tagging/max_min_hour_ever_stats.h"

#include <algorithm>

#include "strings/substitute.h"

namespace stats_ravlin {
namespace tagging {
namespace {

constexpr double kMinuteBucketSeconds = 6;
constexpr double kHourBucketSeconds = 360;
constexpr int kBuckets = 10;

// Bucket widths passed since the newest bucket began, at most kBuckets.
int StaleEntries(double now, double bucket_start, double width) {
  if (width <= 0) return 0;
  const double d = (now - bucket_start) / width;
  if (d <= 0) return 0;
  if (d > kBuckets) return kBuckets;
  return static_cast<int>(d);
}

template <typename T>
void AddBucketSample(double now, double* bucket_start, double width, T value,
                     CircularBuffer<T>* buckets) {
  const int n = StaleEntries(now, *bucket_start, width);
  if (n > 0) {
    *bucket_start = now;
    for (int i = 0; i < n; ++i) buckets->push_front(T());
  }
  if (buckets->front() < value) buckets->front() = value;
}

// The largest of the buckets that have not aged by now.
template <typename T>
T WindowMax(double now, double bucket_start, double width, const CircularBuffer<T>& buckets) {
  const int stale = StaleEntries(now, bucket_start, width);
  const int held = static_cast<int>(buckets.size());
  if (stale >= held) return T();
  auto it = buckets.begin();
  T max = *it;
  for (int newest = held - stale; newest > 0; --newest, ++it) max = std::max(max, *it);
  return max;
}

}  // namespace

template <typename T>
MaxMinHourEverStats<T>::MaxMinHourEverStats(Formatter formatter)
    : max_ever_(),
      minute_bucket_start_(0),
      hour_bucket_start_(0),
      minute_buckets_(kBuckets),
      hour_buckets_(kBuckets),
      formatter_(formatter) {
  minute_buckets_.push_front(T());
  hour_buckets_.push_front(T());
}

template <typename T>
void MaxMinHourEverStats<T>::AddSample(base::Time time, T value) {
  if (value > max_ever_) max_ever_ = value;
  const double now = base::ToWallTime(time);
  AddBucketSample(now, &minute_bucket_start_, kMinuteBucketSeconds, value, &minute_buckets_);
  AddBucketSample(now, &hour_bucket_start_, kHourBucketSeconds, value, &hour_buckets_);
}

template <typename T>
std::string MaxMinHourEverStats<T>::MaxMinHourEver(base::Time time, StringPiece suffix) const {
  const double now = base::ToWallTime(time);
  return strings::Substitute(
      "$0 / $1 / $2$3 in the last min / hr / ever",
      formatter_(WindowMax(now, minute_bucket_start_, kMinuteBucketSeconds, minute_buckets_)),
      formatter_(WindowMax(now, hour_bucket_start_, kHourBucketSeconds, hour_buckets_)),
      formatter_(max_ever_), suffix);
}

template class MaxMinHourEverStats<int>;
template class MaxMinHourEverStats<int64>;
template class MaxMinHourEverStats<double>;

}  // namespace tagging
}  // namespace stats_ravlin
