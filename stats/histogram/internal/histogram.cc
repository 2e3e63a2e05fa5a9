#include "stats/histogram/internal/histogram.h"

#include <math.h>

#include <limits>

#include "base/logging.h"
#include "stats/histogram/internal/histogram_printer.h"

namespace stats {

namespace {
const double kInfinity = std::numeric_limits<double>::infinity();
}  // namespace

Histogram::Histogram(const HistogramOptions& options)
    : options_(options), boundaries_(options_.GetBoundaries()) {
  Clear();
}

void Histogram::Clear() {
  int n = 1;
  while (n < NumBuckets() && BucketStart(n) == BucketStart(0)) ++n;
  buckets_.assign(n, 0.0);
  min_ = kInfinity;
  max_ = BucketStart(0);
  count_ = 0;
  sum_ = 0;
  sum_of_squares_ = 0;
}

void Histogram::Add(double x) {
  count_ += 1;
  sum_ += x;
  sum_of_squares_ += x * x;
  const int b = FindBucket(x);
  UpdateRange(x, b);
  buckets_[b] += 1;
}

void Histogram::UpdateRange(double x, int b) {
  if (x < min_) UpdateRangeMin(x);
  if (x > max_) UpdateRangeMax(x, b);
}

void Histogram::UpdateRangeMin(double x) {
  min_ = x;
  if (BucketStart(0) > x) {
    LOG(ERROR) << "Value " << x << " is out of histogram domain, should be >= " << BucketStart(0);
  }
}

void Histogram::UpdateRangeMax(double x, int b) {
  max_ = x;
  const size_t new_size = b + 1;
  CHECK(new_size >= buckets_.size());
  CHECK(new_size <= static_cast<size_t>(boundaries_->NumBuckets()));
  if (buckets_.capacity() < new_size &&
      static_cast<size_t>(NumBuckets()) < 2 * buckets_.size()) {
    buckets_.reserve(NumBuckets());
  }
  buckets_.resize(new_size, 0.0);
}

void Histogram::Merge(const Histogram& other) {
  if (other.IsUntouched()) return;
  const int b0 = FindBucket(other.min_);
  const int b1 = FindBucket(other.max_);
  if (other.min_ < min_) {
    if (other.min_ < other.BucketStart(0)) {
      min_ = other.min_;  // the other histogram logged it already
    } else {
      UpdateRangeMin(other.min_);
    }
  }
  if (other.max_ > max_) UpdateRangeMax(other.max_, b1);
  if (options_ == other.options_) {
    for (int i = b0; i <= b1; ++i) buckets_[i] += other.BucketCount(i);
  } else {
    if (other.min_ < BucketStart(0)) buckets_[0] += other.CountBetween(other.min_, BucketStart(0));
    for (int i = b0; i <= b1; ++i) {
      buckets_[i] += other.CountBetween(BucketStart(i), BucketLimit(i));
    }
  }
  count_ += other.count_;
  sum_ += other.sum_;
  sum_of_squares_ += other.sum_of_squares_;
}

double Histogram::Average() const { return Empty() ? 0 : sum_ / count_; }

double Histogram::Variance() const {
  if (Empty()) return 0;
  const double v = (sum_of_squares_ * count_ - sum_ * sum_) / (count_ * count_);
  // Rounding may leave a small negative remainder.
  if (v < sum_of_squares_ * std::numeric_limits<double>::epsilon()) return 0;
  return v;
}

double Histogram::StandardDeviation() const { return sqrt(Variance()); }

double Histogram::BucketCount(int i) const {
  CHECK(i >= 0);
  CHECK(i < boundaries_->NumBuckets());
  return i < static_cast<int>(buckets_.size()) ? buckets_[i] : 0.0;
}

double Histogram::SmallestValueInBucket(int i) const {
  double s = BucketStart(i);
  if (options_.discrete() && ceil(s) < BucketLimit(i)) s = ceil(s);
  return s;
}

double Histogram::LargestValueInBucket(int i, ThresholdEstimate e) const {
  const double l = BucketLimit(i);
  if (options_.discrete()) return std::max(ceil(l) - 1, BucketStart(i));
  if (e == kHighestBelow) return nextafter(l, BucketStart(i));
  return l;
}

double Histogram::LowerEdge(int i) const {
  return i == MinBucket() ? min_ : std::min(SmallestValueInBucket(i), max_);
}

double Histogram::UpperEdge(int i, ThresholdEstimate e) const {
  return i == MaxBucket() ? max_ : std::max(LargestValueInBucket(i, e), min_);
}

double Histogram::BucketCountBetween(int i, double lo, double hi) const {
  double a = LowerEdge(i);
  double b = UpperEdge(i, kInterpolate);
  const double c = buckets_[i];
  const bool discrete = options_.discrete();
  if (b < lo) return 0;
  if (lo <= a) {
    if (hi > b || hi == kInfinity) return c;
    if (hi <= a) return 0;
    if (discrete) {
      b = b + 1;
      hi = ceil(hi);
    }
    lo = a;
  } else if (hi > b || hi == kInfinity) {
    if (discrete) {
      b = b + 1;
      lo = ceil(lo);
    }
    hi = b;
  } else {
    if (hi <= a) return 0;
    if (discrete) {
      b = b + 1;
      lo = ceil(lo);
      hi = ceil(hi);
    }
  }
  if (hi - lo != kInfinity) return c * (hi - lo) / (b - a);
  return a == -kInfinity && b == kInfinity ? c / 2 : c;
}

double Histogram::CountBetween(double lo, double hi) const {
  if (lo > hi) return -CountBetween(hi, lo);
  if (IsUntouched() || lo > max_ || hi < min_) return 0;
  if (isnan(lo)) return lo;
  if (isnan(hi)) return hi;
  const int b0 = FindBucket(std::max(lo, min_));
  const int b1 = FindBucket(std::min(hi, max_));
  if (b0 == b1) return BucketCountBetween(b0, lo, hi);
  double count = BucketCountBetween(b0, lo, BucketLimit(b0));
  for (int i = b0 + 1; i < b1; ++i) count += buckets_[i];
  return count + BucketCountBetween(b1, BucketStart(b1), hi);
}

double Histogram::MoreAccurateMinimum() const {
  const int lo = MinBucket();
  const int hi = MaxBucket();
  if (hi >= lo && buckets_[lo] != 0) return min_;
  for (int i = lo + 1; i <= hi; ++i) {
    if (buckets_[i] != 0) return SmallestValueInBucket(i);
  }
  return kInfinity;
}

double Histogram::MoreAccurateMaximum(ThresholdEstimate e) const {
  const int lo = MinBucket();
  const int hi = MaxBucket();
  if (buckets_[hi] != 0) return max_;
  for (int i = hi - 1; i >= lo; --i) {
    if (buckets_[i] != 0) return LargestValueInBucket(i, e);
  }
  return BucketStart(0);
}

double Histogram::ThresholdOutsideExtremes(double x, ThresholdEstimate e) const {
  if (e == kHighestBelow && x <= 0) return BucketStart(0);
  if (e == kLowestAbove && x >= count_) return kInfinity;
  if (x <= 0) {
    return x >= count_ ? std::numeric_limits<double>::quiet_NaN() : MoreAccurateMinimum();
  }
  CHECK(x >= count_) << "count_below >= count_";
  return MoreAccurateMaximum(e);
}

double Histogram::ThresholdForCountBelow(double x, ThresholdEstimate e) const {
  if (isnan(x)) return x;
  if (x <= 0 || x >= count_) return ThresholdOutsideExtremes(x, e);
  const int lo = MinBucket();
  const int hi = MaxBucket();
  if (x > count_ / 2) {
    const double need = count_ - x;
    double sum = 0;
    int b = hi;
    for (; b >= lo; --b) {
      sum += buckets_[b];
      if (sum >= need) break;
    }
    if (b < lo) return MoreAccurateMinimum();
    if (sum > need) return ThresholdInsideBucket(b, sum - need, e);
    // The threshold falls in the gap below bucket b.
    double u = std::min(SmallestValueInBucket(b), max_);
    if (e == kLowestAbove) return u;
    if (b == hi && buckets_[b] <= 1) u = max_;
    int j = b - 1;
    while (j >= lo && buckets_[j] == 0) --j;
    if (j < lo) return MoreAccurateMinimum();
    double l = std::max(LargestValueInBucket(j, e), min_);
    if (e == kHighestBelow) return l;
    if (j == lo && buckets_[j] <= 1) l = min_;
    return (l + u) / 2;
  }
  double sum = 0;
  int b = lo;
  for (; b <= hi; ++b) {
    sum += buckets_[b];
    if (sum >= x) break;
  }
  if (b > hi) return MoreAccurateMaximum(e);
  if (sum > x) return ThresholdInsideBucket(b, x - (sum - buckets_[b]), e);
  // The threshold falls in the gap above bucket b.
  double l = std::max(LargestValueInBucket(b, e), min_);
  if (e == kHighestBelow) return l;
  if (b == lo && buckets_[b] <= 1) l = min_;
  int j = b + 1;
  while (j <= hi && buckets_[j] == 0) ++j;
  if (j > hi) return MoreAccurateMaximum(e);
  double u = std::min(SmallestValueInBucket(j), max_);
  if (e == kLowestAbove) return u;
  if (j == hi && buckets_[j] <= 1) u = max_;
  return (l + u) / 2;
}

double Histogram::ThresholdInsideBucket(int b, double f, ThresholdEstimate e) const {
  const int lo = MinBucket();
  const int hi = MaxBucket();
  const double start = b == lo ? min_ : std::min(SmallestValueInBucket(b), max_);
  if (e == kLowestAbove) return start;
  const double end = b == hi ? max_ : std::max(LargestValueInBucket(b, e), min_);
  if (e == kHighestBelow) return end;
  double m = buckets_[b];
  if (b == lo) {
    // The minimum is one of this bucket's values and lies at start.
    f -= 1;
    m -= 1;
    if (b == hi) {
      m -= 1;
      if (m <= 0) {
        if (f < m / 2) return start;
        if (f > m / 2) return end;
        return start == -kInfinity && end == kInfinity ? end : (start + end) / 2;
      }
      if (f >= m) return end;
    }
    if (f <= 0) return start;
  } else if (b == hi) {
    m -= 1;
    if (f >= m) return end;
  }
  if (start == end) return start;
  if (start == -kInfinity) return end == kInfinity && f >= m / 2 ? end : start;
  const double top = options_.discrete() ? end + 1 : end;
  double v = start + (top - start) * f / m;
  if (options_.discrete()) v = std::min(std::max(floor(v), start), end);
  return v;
}

double Histogram::Percentile(double p) const {
  return ThresholdForCountBelow(count_ * p / 100, kInterpolate);
}

std::string Histogram::ToString() const { return HistogramPrinter().ToString(*this); }

}  // namespace stats
