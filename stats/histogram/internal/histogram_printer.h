// stats::HistogramPrinter renders a stats::Histogram as aligned plain text:
// a statistics block (count, average, standard deviation and chosen
// percentiles) and a bucket block (range, count, percentage, cumulative
// percentage and a bar of '#').
//
//   Count: 4  Average: 2.5  StdDev: 1.11803
//   Min: 1  Median: 3  Max: 4
//   ---------------------------------------
//   [ 1, 2) 1 25.000%  25.000% ############
//   ...
//
// stats::internal::TextTable is the column-aligned table behind the bucket
// block. A printer is read-only while printing and may be shared.
#ifndef STATS_HISTOGRAM_INTERNAL_HISTOGRAM_PRINTER_H_
#define STATS_HISTOGRAM_INTERNAL_HISTOGRAM_PRINTER_H_

#include <string>
#include <vector>

namespace stats {

class Histogram;

namespace internal {

class TextTable {
 public:
  enum Align { LEFT = 0, RIGHT = 1 };

  void AddColumn(const std::string& prefix, Align align, const std::string& suffix);
  void AddRow();
  // Appends a cell to the last row; there must be one, with room.
  void AddCell(const std::string& text);
  void set_row_sep(const std::string& sep) { row_sep_ = sep; }
  void ReverseRows();
  // The sum of every column's prefix, width and suffix.
  int Width() const;
  // Pads each cell to its column's width; the last column gets no trailing
  // padding when it has no suffix.
  void ToString(std::string* out) const;

 private:
  struct Column {
    std::string prefix;
    Align align;
    std::string suffix;
    int width;  // the longest cell so far
  };
  std::vector<Column> columns_;
  std::string row_sep_ = "\n";
  std::vector<std::vector<std::string>> data_;
};

}  // namespace internal

class HistogramPrinter {
 public:
  HistogramPrinter();

  void set_print_percentiles(const double* p, int n) { percentiles_.assign(p, p + n); }
  bool print_stats = true;
  bool print_buckets = true;
  // Also buckets with count 0 between the lowest and highest in use.
  bool print_empty_buckets = false;
  // Every bucket from 0 to the last, also for an empty histogram.
  bool print_all_buckets = false;
  int bar_width = 12;  // 0 removes the bar column
  bool reverse_buckets = false;
  std::string line_prefix;
  std::string line_separator = "\n";

  std::string ToString(const Histogram& h) const;
  void ToString(const Histogram& h, std::string* out) const;

 private:
  struct Bucket {
    double start;
    double limit;
    double count;
  };
  std::vector<Bucket> BucketsToShow(const Histogram& h) const;
  void ToStringStats(const Histogram& h, std::string* out) const;
  void ToStringBuckets(const Histogram& h, std::string* out, bool rule) const;

  std::vector<double> percentiles_;
};

}  // namespace stats

#endif  // STATS_HISTOGRAM_INTERNAL_HISTOGRAM_PRINTER_H_
