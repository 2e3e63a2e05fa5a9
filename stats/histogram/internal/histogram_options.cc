#include "stats/histogram/internal/histogram_options.h"

#include <string.h>

#include <limits>

namespace stats {
namespace internal {

namespace {
bool SameBits(double a, double b) { return memcmp(&a, &b, sizeof(a)) == 0; }
}  // namespace

bool HistogramOptionsRep::operator==(const HistogramOptionsRep& other) const {
  return bucket_style == other.bucket_style && discrete == other.discrete &&
         max_buckets == other.max_buckets && negative_buckets == other.negative_buckets &&
         SameBits(resolution, other.resolution) &&
         SameBits(initial_delta, other.initial_delta) &&
         SameBits(min_value, other.min_value) &&
         SameBits(max_bucket_start, other.max_bucket_start);
}

}  // namespace internal

HistogramOptions::HistogramOptions(const internal::HistogramOptionsRep& rep)
    : rep_(std::make_shared<internal::HistogramOptionsRep>(rep)),
      boundaries_(std::make_shared<internal::HistogramBoundaries>(rep)) {}

const HistogramOptions& HistogramOptions::Decimal() {
  // A finite largest start lifts the bucket-count limit.
  static const HistogramOptions* const decimal = new HistogramOptions(
      internal::HistogramOptionsRep{DECIMAL, false, 0.05, 1, 0, 1e9, -1, false});
  return *decimal;
}

bool HistogramOptions::operator==(const HistogramOptions& other) const {
  return *rep_ == *other.rep_ && NumBuckets() == other.NumBuckets();
}

}  // namespace stats
