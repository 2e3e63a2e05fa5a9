// stats::internal::HistogramBoundaries: the immutable table of bucket starts
// that a set of histogram options produces, with the lookup from a value to
// its bucket. Bucket i is [BucketStart(i), BucketStart(i + 1)); the last
// bucket ends at +infinity.
//
//   const HistogramBoundaries* b = options.GetBoundaries();
//   int bucket = b->FindBucket(17.5);
//
// Tables are immutable once built and shared freely between threads.
#ifndef STATS_HISTOGRAM_INTERNAL_HISTOGRAM_BOUNDARIES_H_
#define STATS_HISTOGRAM_INTERNAL_HISTOGRAM_BOUNDARIES_H_

#include <vector>

namespace stats {
namespace internal {

struct HistogramOptionsRep;

class HistogramBoundaries {
 public:
  // The table of a parameter record, which must be valid.
  explicit HistogramBoundaries(const HistogramOptionsRep& rep);

  int NumBuckets() const { return static_cast<int>(bounds_.size()) - 1; }
  // +infinity for NumBuckets().
  double BucketStart(int i) const;
  double BucketLimit(int i) const { return BucketStart(i + 1); }
  // The bucket of x: a value equal to a start belongs to the bucket that
  // starts there. -0 counts as +0; values below the first start and NaN
  // (which is logged) fall into bucket 0.
  int FindBucket(double x) const;

 private:
  void GenerateBoundsDecimal(double resolution, double initial_delta, double min_value,
                             double max_bucket_start, int num_buckets);
  // Appends a start; false once num_buckets starts are held.
  bool Append(double start, int num_buckets);
  void SetBounds();

  std::vector<double> bounds_;  // non-decreasing, +infinity last
  // Values in [0, trivial_limit_) lie in the bucket of their integer part.
  double trivial_limit_;
};

}  // namespace internal
}  // namespace stats

#endif  // STATS_HISTOGRAM_INTERNAL_HISTOGRAM_BOUNDARIES_H_
