#include "stats/histogram/internal/histogram.h"

#include <math.h>

#include <limits>
#include <string>
#include <vector>

#include "stats/histogram/internal/histogram_options.h"
#include "stats/histogram/internal/histogram_printer.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace {
const double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST_CASE("the decimal preset has 390 buckets of steps 1, 2, 5, 10 and up to 1e9") {
  const stats::HistogramOptions& options = stats::HistogramOptions::Decimal();
  EXPECT_FALSE(options.discrete());
  EXPECT_EQ(options.max_buckets(), -1);
  REQUIRE_EQ(options.NumBuckets(), 390);
  std::vector<double> expected;
  for (int i = 0; i <= 30; ++i) expected.push_back(i);
  for (int i = 32; i <= 60; i += 2) expected.push_back(i);
  for (int i = 65; i <= 150; i += 5) expected.push_back(i);
  for (int i = 160; i <= 300; i += 10) expected.push_back(i);
  for (size_t i = 0; i < expected.size(); ++i) {
    CAPTURE(i);
    EXPECT_EQ(options.BucketStart(static_cast<int>(i)), expected[i]);
  }
  EXPECT_EQ(options.BucketStart(389), 1e9);
  EXPECT_EQ(options.BucketStart(390), kInf);
  for (int i = 1; i < 390; ++i) {
    CAPTURE(i);
    EXPECT_LT(options.BucketStart(i - 1), options.BucketStart(i));
  }
}

TEST_CASE("a value belongs to the bucket that starts at or below it") {
  const stats::HistogramOptions& options = stats::HistogramOptions::Decimal();
  const struct {
    double value;
    int bucket;
  } cases[] = {{0, 0},    {0.999, 0}, {1, 1},      {30.5, 30}, {31, 30},
               {32, 31},  {-0.0, 0},  {-5, 0},     {1e9, 389}, {kInf, 389},
               {64.9, 45}, {65, 46}};
  for (const auto& c : cases) {
    CAPTURE(c.value);
    EXPECT_EQ(options.FindBucket(c.value), c.bucket);
  }
  testing::LogLines log;
  EXPECT_EQ(options.FindBucket(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(log.Count("NaN is out of histogram domain"), 1);
}

TEST_CASE("a new histogram is untouched and its percentiles are NaN") {
  stats::Histogram h(stats::HistogramOptions::Decimal());
  EXPECT(h.IsUntouched());
  EXPECT(h.Empty());
  EXPECT_EQ(h.Minimum(), kInf);
  EXPECT_EQ(h.Maximum(), 0);
  EXPECT(isnan(h.Percentile(50)));
  EXPECT_EQ(h.Average(), 0);
  EXPECT_EQ(h.Variance(), 0);
  EXPECT_EQ(h.ToString(), "Count: 0\n");
}

TEST_CASE("percentiles interpolate inside buckets and use the extremes") {
  stats::Histogram h(stats::HistogramOptions::Decimal());
  for (double v : {1.0, 2.0, 3.0, 4.0}) h.Add(v);
  EXPECT_EQ(h.Count(), 4);
  EXPECT_EQ(h.Sum(), 10);
  EXPECT_EQ(h.Percentile(50), 3);
  EXPECT_EQ(h.Percentile(0), 1);
  EXPECT_EQ(h.Percentile(100), 4);
  EXPECT_EQ(h.CountBetween(2, 4), 2);
  EXPECT_EQ(h.CountBetween(4, 2), -2);
  EXPECT_EQ(h.Average(), 2.5);
}

TEST_CASE("the text form shows the statistics and the buckets in use") {
  stats::Histogram h(stats::HistogramOptions::Decimal());
  for (double v : {1.0, 2.0, 2.0, 3.0}) h.Add(v);
  EXPECT_EQ(h.ToString(),
            "Count: 4  Average: 2  StdDev: 0.707107\n"
            "Min: 1  Median: 2.5  Max: 3\n"
            "---------------------------------------\n"
            "[ 1, 2) 1 25.000%  25.000% ######\n"
            "[ 2, 3) 2 50.000%  75.000% ############\n"
            "[ 3, 4) 1 25.000% 100.000% ######\n");
  stats::HistogramPrinter printer;
  printer.bar_width = 0;
  printer.print_stats = false;
  EXPECT_EQ(printer.ToString(h),
            "[ 1, 2) 1 25.000%  25.000%\n"
            "[ 2, 3) 2 50.000%  75.000%\n"
            "[ 3, 4) 1 25.000% 100.000%\n");
}

TEST_CASE("merging adds the other histogram bucket by bucket") {
  stats::Histogram a(stats::HistogramOptions::Decimal());
  stats::Histogram b(stats::HistogramOptions::Decimal());
  a.Add(5);
  b.Add(5);
  b.Add(700);
  b.Add(0.5);
  a.Merge(b);
  EXPECT_EQ(a.Count(), 4);
  EXPECT_EQ(a.Sum(), 710.5);
  EXPECT_EQ(a.Minimum(), 0.5);
  EXPECT_EQ(a.Maximum(), 700);
  EXPECT_EQ(a.BucketCount(5), 2);
  EXPECT_EQ(a.BucketCount(a.FindBucket(700)), 1);
  a.Merge(stats::Histogram(stats::HistogramOptions::Decimal()));
  EXPECT_EQ(a.Count(), 4);
  a.Clear();
  EXPECT(a.IsUntouched());
  EXPECT_EQ(a.BucketCount(5), 0);
}

TEST_CASE("many equal values have a variance of zero, never below") {
  stats::Histogram h(stats::HistogramOptions::Decimal());
  for (int i = 0; i < 1000; ++i) h.Add(0.1);
  EXPECT_EQ(h.Variance(), 0);
  EXPECT_EQ(h.StandardDeviation(), 0);
}

TEST_CASE("a value below the first bucket is counted in bucket 0 and logged") {
  testing::LogLines log;
  stats::Histogram h(stats::HistogramOptions::Decimal());
  h.Add(-1);
  EXPECT_EQ(h.BucketCount(0), 1);
  EXPECT_EQ(h.Minimum(), -1);
  EXPECT_EQ(log.Count("Value -1 is out of histogram domain, should be >= 0"), 1);
}
