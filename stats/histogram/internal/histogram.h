// stats::Histogram records a stream of double values into the buckets of
// its options and keeps the exact count, sum, sum of squares, minimum and
// maximum beside the bucket counts. From them it answers the mean and the
// deviation, the estimated number of values between two numbers, and
// percentiles. Histograms with different options can be merged; the other
// histogram's counts are then spread over this one's buckets.
//
//   stats::Histogram h(stats::HistogramOptions::Decimal());
//   h.Add(12.5);
//   double median = h.Percentile(50);
//   std::string text = h.ToString();   // statistics and buckets
//
// A histogram has no lock; callers that share one guard it.
#ifndef STATS_HISTOGRAM_INTERNAL_HISTOGRAM_H_
#define STATS_HISTOGRAM_INTERNAL_HISTOGRAM_H_

#include <string>
#include <vector>

#include "stats/histogram/internal/histogram_options.h"

namespace stats {

class Histogram {
 public:
  // How a threshold is estimated where the buckets leave it open.
  enum ThresholdEstimate {
    kLowestAbove = -1,  // the smallest value the first value at or above it can have
    kInterpolate = 0,
    kHighestBelow = 1,  // the largest value the last value below it can have
  };

  explicit Histogram(const HistogramOptions& options);
  Histogram(const Histogram&) = default;
  Histogram& operator=(const Histogram&) = default;

  const HistogramOptions& options() const { return options_; }

  // Forgets every value.
  void Clear();
  void Add(double x);
  // Adds the other histogram's values; with other options its counts are
  // spread over this histogram's buckets by interpolation.
  void Merge(const Histogram& other);

  double Count() const { return count_; }
  double Sum() const { return sum_; }
  double Minimum() const { return min_; }
  double Maximum() const { return max_; }
  double Average() const;
  double Variance() const;
  double StandardDeviation() const;

  int NumBuckets() const { return boundaries_->NumBuckets(); }
  double BucketStart(int i) const { return boundaries_->BucketStart(i); }
  double BucketLimit(int i) const { return boundaries_->BucketLimit(i); }
  int FindBucket(double x) const { return boundaries_->FindBucket(x); }
  double BucketCount(int i) const;
  int MinBucket() const { return FindBucket(min_); }
  int MaxBucket() const { return static_cast<int>(buckets_.size()) - 1; }
  // Nothing recorded since the last Clear.
  bool IsUntouched() const { return min_ > max_; }
  bool Empty() const { return count_ == 0; }

  // The estimated number of values in [lo, hi); negative when lo > hi.
  double CountBetween(double lo, double hi) const;
  // The threshold below which count_below values lie.
  double ThresholdForCountBelow(double count_below, ThresholdEstimate e) const;
  // p in percent; NaN for an empty histogram.
  double Percentile(double p) const;

  // The statistics (count, average, deviation, minimum, median, maximum)
  // and the buckets in use, as the default HistogramPrinter writes them.
  std::string ToString() const;

 private:
  void UpdateRange(double x, int b);
  void UpdateRangeMin(double x);
  void UpdateRangeMax(double x, int b);
  double SmallestValueInBucket(int i) const;
  double LargestValueInBucket(int i, ThresholdEstimate e) const;
  double LowerEdge(int i) const;
  double UpperEdge(int i, ThresholdEstimate e) const;
  double BucketCountBetween(int i, double lo, double hi) const;
  double MoreAccurateMinimum() const;
  double MoreAccurateMaximum(ThresholdEstimate e) const;
  double ThresholdOutsideExtremes(double count_below, ThresholdEstimate e) const;
  // Inside bucket b, f of whose values lie below the threshold.
  double ThresholdInsideBucket(int b, double f, ThresholdEstimate e) const;

  HistogramOptions options_;
  const internal::HistogramBoundaries* boundaries_;  // held by options_
  std::vector<double> buckets_;  // counts from bucket 0 to the highest reached
  double min_;                   // +infinity while untouched
  double max_;                   // BucketStart(0) while untouched
  double count_;
  double sum_;
  double sum_of_squares_;
};

}  // namespace stats

#endif  // STATS_HISTOGRAM_INTERNAL_HISTOGRAM_H_
