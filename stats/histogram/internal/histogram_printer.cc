#include "stats/histogram/internal/histogram_printer.h"

#include <math.h>

#include <algorithm>
#include <limits>

#include "base/c_locale.h"
#include "base/logging.h"
#include "stats/histogram/internal/histogram.h"

namespace stats {

namespace internal {

void TextTable::AddColumn(const std::string& prefix, Align align, const std::string& suffix) {
  columns_.push_back(Column{prefix, align, suffix, 0});
}

void TextTable::AddRow() { data_.emplace_back(); }

void TextTable::AddCell(const std::string& text) {
  CHECK(!data_.empty());
  std::vector<std::string>* row = &data_.back();
  CHECK(row->size() < columns_.size());
  Column& column = columns_[row->size()];
  column.width = std::max(column.width, static_cast<int>(text.size()));
  row->push_back(text);
}

void TextTable::ReverseRows() { std::reverse(data_.begin(), data_.end()); }

int TextTable::Width() const {
  int width = 0;
  for (const Column& c : columns_) {
    width += static_cast<int>(c.prefix.size() + c.suffix.size()) + c.width;
  }
  return width;
}

void TextTable::ToString(std::string* out) const {
  for (const std::vector<std::string>& row : data_) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& c = columns_[i];
      const std::string cell = i < row.size() ? row[i] : std::string();
      const int pad = c.width - static_cast<int>(cell.size());
      out->append(c.prefix);
      if (c.align == RIGHT) out->append(pad, ' ');
      out->append(cell);
      if (i + 1 == columns_.size() && c.suffix.empty()) break;
      if (c.align == LEFT) out->append(pad, ' ');
      out->append(c.suffix);
    }
    out->append(row_sep_);
  }
}

}  // namespace internal

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

std::string FormatStat(const char* name, double value, bool discrete) {
  return discrete ? base::CLocalePrintf("%s: %.2f", name, value)
                  : base::CLocalePrintf("%s: %g", name, value);
}

std::string FormatPercentile(double p, double value, bool discrete) {
  std::string name;
  if (p == 0) {
    name = "Min";
  } else if (p == 100) {
    name = "Max";
  } else if (p == 50) {
    name = "Median";
  } else {
    name = base::CLocalePrintf("%g%%", p);
  }
  return discrete ? base::CLocalePrintf("%s: %.0f", name.c_str(), value)
                  : base::CLocalePrintf("%s: %g", name.c_str(), value);
}

double ClipToRange(double x, double lo, double hi) {
  if (isnan(x)) return lo;
  return std::min(std::max(x, lo), hi);
}

}  // namespace

HistogramPrinter::HistogramPrinter() : percentiles_{0, 50, 100} {}

std::string HistogramPrinter::ToString(const Histogram& h) const {
  std::string out;
  ToString(h, &out);
  return out;
}

void HistogramPrinter::ToString(const Histogram& h, std::string* out) const {
  if (print_stats) ToStringStats(h, out);
  if (print_buckets && (!h.Empty() || print_all_buckets)) ToStringBuckets(h, out, print_stats);
}

std::vector<HistogramPrinter::Bucket> HistogramPrinter::BucketsToShow(const Histogram& h) const {
  std::vector<Bucket> buckets;
  const int first = print_all_buckets ? 0 : h.MinBucket();
  const int last = print_all_buckets ? h.NumBuckets() - 1 : h.MaxBucket();
  for (int i = first; i <= last; ++i) {
    const double count = h.BucketCount(i);
    if (count != 0 || print_empty_buckets || print_all_buckets) {
      buckets.push_back(Bucket{h.BucketStart(i), h.BucketLimit(i), count});
    }
  }
  return buckets;
}

void HistogramPrinter::ToStringStats(const Histogram& h, std::string* out) const {
  const bool discrete = h.options().discrete();
  out->append(line_prefix);
  out->append(base::CLocalePrintf("Count: %.12g", h.Count()));
  if (h.Empty()) {
    out->append(line_separator);
    return;
  }
  out->append("  " + FormatStat("Average", h.Average(), discrete));
  out->append("  " + FormatStat("StdDev", h.StandardDeviation(), discrete));
  out->append(line_separator);
  if (percentiles_.empty()) return;
  for (size_t i = 0; i < percentiles_.size(); ++i) {
    if (i % 4 != 0) {
      out->append("  ");
    } else {
      if (i > 0) out->append(line_separator);
      out->append(line_prefix);
    }
    out->append(FormatPercentile(percentiles_[i], h.Percentile(percentiles_[i]), discrete));
  }
  out->append(line_separator);
}

void HistogramPrinter::ToStringBuckets(const Histogram& h, std::string* out, bool rule) const {
  const bool discrete = h.options().discrete();
  const double pct = h.Empty() ? 0 : 100 / h.Count();
  const std::vector<Bucket> buckets = BucketsToShow(h);
  double largest = 0;
  for (const Bucket& b : buckets) {
    if (b.count < kInfinity) largest = std::max(largest, b.count);
  }
  const double scale = largest == 0 ? 0 : bar_width / largest;

  internal::TextTable table;
  table.set_row_sep(line_separator);
  table.AddColumn("", internal::TextTable::LEFT, "");
  table.AddColumn("[ ", internal::TextTable::RIGHT, ",");
  table.AddColumn(" ", internal::TextTable::RIGHT, discrete ? "]" : ")");
  table.AddColumn(" ", internal::TextTable::RIGHT, "");
  table.AddColumn(" ", internal::TextTable::RIGHT, "%");
  table.AddColumn(" ", internal::TextTable::RIGHT, "%");
  if (bar_width != 0) table.AddColumn("", internal::TextTable::LEFT, "");

  double running = 0;
  for (const Bucket& b : buckets) {
    running += b.count;
    table.AddRow();
    table.AddCell(line_prefix);
    table.AddCell(discrete ? base::CLocalePrintf("%.0f", ceil(b.start))
                           : base::CLocalePrintf("%.12g", b.start));
    table.AddCell(discrete ? base::CLocalePrintf("%.0f", ceil(b.limit) - 1)
                           : base::CLocalePrintf("%.12g", b.limit));
    table.AddCell(base::CLocalePrintf("%.12g", b.count));
    table.AddCell(base::CLocalePrintf("%.3f", b.count * pct));
    table.AddCell(base::CLocalePrintf("%.3f", running * pct));
    if (bar_width != 0) {
      const int n = static_cast<int>(ClipToRange(round(b.count * scale), 0, bar_width));
      if (n > 0) table.AddCell(" " + std::string(n, '#'));
    }
  }
  if (reverse_buckets) table.ReverseRows();
  if (rule) {
    out->append(line_prefix);
    out->append(std::string(table.Width() - line_prefix.size(), '-'));
    out->append(line_separator);
  }
  table.ToString(out);
}

}  // namespace stats
