// stats::HistogramOptions: how a stats::Histogram divides the real line into
// buckets. A small handle: the parameters live in a shared record and the
// bucket table computed from them is shared by every copy, so copying
// options and histograms is cheap.
//
//   stats::Histogram waits(stats::HistogramOptions::Decimal());
//
// Decimal() starts buckets at multiples of a step of 1, 2 or 5 times a power
// of ten, the step growing with the start by about 5% (0, 1, ..., 30, 32,
// ..., 60, 65, ..., 150, 160, ...), up to a last start of 10^9; values are
// not taken to be whole numbers.
//
// Options are immutable after construction and may be shared between
// threads.
#ifndef STATS_HISTOGRAM_INTERNAL_HISTOGRAM_OPTIONS_H_
#define STATS_HISTOGRAM_INTERNAL_HISTOGRAM_OPTIONS_H_

#include <memory>

#include "stats/histogram/internal/histogram_boundaries.h"

namespace stats {
namespace internal {

// The parameters of a bucket table.
struct HistogramOptionsRep {
  int bucket_style;
  bool discrete;            // values are whole numbers
  double resolution;        // relative growth of the bucket width
  double initial_delta;     // width of the first buckets
  double min_value;         // start of bucket 0
  double max_bucket_start;  // no bucket starts above it
  int max_buckets;          // -1: no count limit
  bool negative_buckets;

  // Bucketing fields equal, doubles by bit pattern.
  bool operator==(const HistogramOptionsRep& other) const;
};

}  // namespace internal

class HistogramOptions {
 public:
  // The numbers of the stored state message.
  enum BucketStyle {
    DECIMAL = 0,
    DISCRETE = 1,
    NOT_ROUNDED = 2,
    EXPLICIT = 3,
    LEGACY_DECIMAL = 4,
    LEGACY_DISCRETE = 5,
  };

  // The process-wide DECIMAL preset for real values.
  static const HistogramOptions& Decimal();

  BucketStyle bucket_style() const { return static_cast<BucketStyle>(rep_->bucket_style); }
  bool discrete() const { return rep_->discrete; }
  double resolution() const { return rep_->resolution; }
  double initial_delta() const { return rep_->initial_delta; }
  double min_value() const { return rep_->min_value; }
  double max_bucket_start() const { return rep_->max_bucket_start; }
  int max_buckets() const { return rep_->max_buckets; }
  bool negative_buckets() const { return rep_->negative_buckets; }

  // Valid while this object (or a copy sharing it) lives.
  const internal::HistogramBoundaries* GetBoundaries() const { return boundaries_.get(); }
  int NumBuckets() const { return boundaries_->NumBuckets(); }
  double BucketStart(int i) const { return boundaries_->BucketStart(i); }
  int FindBucket(double x) const { return boundaries_->FindBucket(x); }

  // Equal records with tables of the same size.
  bool operator==(const HistogramOptions& other) const;
  bool operator!=(const HistogramOptions& other) const { return !(*this == other); }

 private:
  explicit HistogramOptions(const internal::HistogramOptionsRep& rep);

  std::shared_ptr<const internal::HistogramOptionsRep> rep_;
  std::shared_ptr<const internal::HistogramBoundaries> boundaries_;
};

}  // namespace stats

#endif  // STATS_HISTOGRAM_INTERNAL_HISTOGRAM_OPTIONS_H_
