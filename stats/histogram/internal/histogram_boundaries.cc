#include "stats/histogram/internal/histogram_boundaries.h"

#include <math.h>

#include <algorithm>
#include <limits>

#include "base/logging.h"
#include "stats/histogram/internal/histogram_options.h"

namespace stats {
namespace internal {

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

// Keeps bits significant binary digits of x, rounding half away from zero.
double RoundToSignificantBits(double x, int bits) {
  int e;
  const double m = frexp(x, &e);
  return ldexp(round(ldexp(m, bits)), e - bits);
}

// The nearest multiple of base, halves up.
double RoundToMultipleOf(double value, double base) {
  CHECK(value >= 0.0);
  CHECK(base > 0.0);
  const double v = value + base / 2;
  if (v == kInfinity) return v;
  return v - fmod(v, base);
}

// A step of the sequence 1, 2, 5, 10, 20, 50, ...; never shrinks.
class DecimalBase {
 public:
  double base() const { return base_; }
  // Grows to the first member b of the sequence with 1.5 b > x.
  void UpdateBase(double x) {
    while (x >= 1.5 * base_) {
      if (phase_ == 1) {
        base_ *= 2.5;
        phase_ = -1;
      } else {
        base_ *= 2;
        ++phase_;
      }
    }
  }

 private:
  double base_ = 1.0;
  int phase_ = 0;
};

}  // namespace

HistogramBoundaries::HistogramBoundaries(const HistogramOptionsRep& rep) {
  // The options of this library are built from the DECIMAL presets only.
  CHECK_EQ(rep.bucket_style, HistogramOptions::DECIMAL);
  CHECK(!rep.negative_buckets);
  if (rep.max_bucket_start == kInfinity) bounds_.reserve(rep.max_buckets + 1);
  GenerateBoundsDecimal(rep.resolution, rep.initial_delta, rep.min_value,
                        rep.max_bucket_start, rep.max_buckets);
  SetBounds();
}

bool HistogramBoundaries::Append(double start, int num_buckets) {
  bounds_.push_back(start);
  return num_buckets < 0 || static_cast<int>(bounds_.size()) < num_buckets;
}

void HistogramBoundaries::GenerateBoundsDecimal(double resolution, double initial_delta,
                                                double min_value, double max_bucket_start,
                                                int num_buckets) {
  if (num_buckets == 0) return;
  const double r = RoundToSignificantBits(resolution, 8);
  const double d = RoundToSignificantBits(initial_delta, 8);
  double scale = 1;
  while (d * scale < 0.75) scale *= 10;
  const double sd = d * scale;
  double x = floor(min_value * scale);
  const double top = floor(max_bucket_start * scale);
  if (x == kInfinity) {
    bounds_.push_back(kInfinity);
    return;
  }
  if (x == -kInfinity) x = nextafter(x, kInfinity);
  DecimalBase base;
  base.UpdateBase(sd);
  const double rem = x >= 0 ? fmod(x, base.base()) : base.base() - fmod(-x, base.base());
  if (x + (base.base() - rem) != x) x -= rem;

  // A new start must differ from the last one once scaled back.
  auto nudge = [&](double next) {
    while (next / scale == bounds_.back()) next = nextafter(next, kInfinity);
    return next;
  };
  // Linear phase: fixed steps of the base while a step is wider than the
  // relative growth (forever with r == 0).
  while (base.base() > x * r) {
    if (!Append(x / scale, num_buckets)) return;
    x = nudge(x + base.base());
    if (x > top || x == kInfinity) return;
  }
  // Geometric phase.
  do {
    if (!Append(x / scale, num_buckets)) return;
    const double step = x * r;
    const double old = base.base();
    base.UpdateBase(step);
    double next = RoundToMultipleOf(x + step, base.base());
    if (r < 1 && next < x + old) next = RoundToMultipleOf(x + old, old);
    x = nudge(next);
  } while (x <= top && x != kInfinity);
}

void HistogramBoundaries::SetBounds() {
  CHECK(!bounds_.empty());
  trivial_limit_ = 0;
  if (bounds_[0] == 0) {
    const size_t n = bounds_.size();
    size_t i = 1;
    while (i < n && bounds_[i] == static_cast<double>(i)) ++i;
    if (i == n) {
      trivial_limit_ = static_cast<double>(n);
    } else if (bounds_[i] < static_cast<double>(i)) {
      trivial_limit_ = bounds_[i];
    } else {
      trivial_limit_ = static_cast<double>(i);
    }
  }
  bounds_.push_back(kInfinity);
}

double HistogramBoundaries::BucketStart(int i) const {
  CHECK(i >= 0);
  CHECK(i <= NumBuckets());
  return bounds_[i];
}

int HistogramBoundaries::FindBucket(double x) const {
  if (x >= 0 && x < trivial_limit_) return static_cast<int>(x);
  if (x == 0) x = 0;  // -0 counts as +0
  if (!(x >= bounds_[0])) {
    if (isnan(x)) LOG(ERROR) << "NaN is out of histogram domain";
    return 0;
  }
  // The last start at or below x; the final +infinity is no start.
  const auto last = bounds_.end() - 1;
  return static_cast<int>(std::upper_bound(bounds_.begin(), last, x) - bounds_.begin()) - 1;
}

}  // namespace internal
}  // namespace stats
