#include "util/compression/flate/internal/deflate_histogram.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>

#include "base/logging.h"

namespace util {
namespace compression {
namespace {

// ln(i), and 0 for i = 0.
const std::array<float, 256> kLogTable = [] {
  std::array<float, 256> t{};
  for (int i = 1; i < 256; ++i) t[i] = static_cast<float>(log(static_cast<double>(i)));
  return t;
}();

// The entropy of a group of counts in bits, at least one bit per symbol.
double Entropy(const int32_t* counts, int n) {
  int32_t sum = 0;
  double t = 0;
  for (int i = 0; i < n; ++i) {
    const int32_t c = counts[i];
    if (c == 0) continue;
    sum += c;
    t += c <= 255 ? c * static_cast<double>(kLogTable[c]) : c * log(static_cast<double>(c));
  }
  if (sum > 0) t -= sum * log(static_cast<double>(sum));
  const double h = t * -1.4426950408889634;
  return std::max(static_cast<double>(sum), h);
}

// The estimated header cost of runs of equal counts, summed in single
// precision.
float RunCost(const int32_t* counts, int n) {
  float sum = 0;
  int i = 0;
  while (i < n) {
    int r = 1;
    while (i + r < n && counts[i + r] == counts[i]) ++r;
    double cost;
    if (r < 4) {
      cost = counts[i] != 0 ? r * 2.6 : r * 1.6;
    } else {
      cost = counts[i] != 0 ? 0.69 * r + 2.4 : 0.23 * r + 1.4;
    }
    sum = static_cast<float>(sum + cost);
    i += r;
  }
  return sum;
}

}  // namespace

void Histogram::Build(const LiteralOrCopy* commands, int n) {
  memset(literal_, 0, sizeof(literal_));
  memset(distance_, 0, sizeof(distance_));
  bits_ = -1;
  for (int i = 0; i < n; ++i) {
    const LiteralOrCopy c = commands[i];
    if (c.is_literal()) {
      ++literal_[c.literal()];
    } else {
      ++literal_[256 + LiteralOrCopy::lookup_length_code[c.length()]];
      int bits;
      uint32_t extra;
      ++distance_[BackwardDistance::Code(c.distance(), &bits, &extra)];
    }
  }
  CHECK(0 == literal_[kFlateStopCode]);
  literal_[kFlateStopCode] = 1;
}

void Histogram::BuildBySubtracting(const Histogram& whole, const Histogram& part) {
  for (int i = 0; i < kLiteralCodes; ++i) literal_[i] = whole.literal_[i] - part.literal_[i];
  for (int i = 0; i < kDistanceCodes; ++i) {
    distance_[i] = whole.distance_[i] - part.distance_[i];
  }
  literal_[kFlateStopCode] = 1;
  bits_ = -1;
}

void Histogram::BuildForHuffmanOnly(const uint8_t* data, size_t n) {
  memset(literal_, 0, sizeof(literal_));
  memset(distance_, 0, sizeof(distance_));
  bits_ = -2;
  for (size_t i = 0; i < n; ++i) ++literal_[data[i]];
  literal_[kFlateStopCode] = 1;
}

double Histogram::EstimateBitsLiteralAndLength() const {
  double bits = Entropy(literal_, kLiteralCodes);
  for (int s = 265; s <= 284; ++s) bits += literal_[s] * ((s - 261) >> 2);
  return bits;
}

double Histogram::EstimateBitsDistance() const {
  double bits = Entropy(distance_, kDistanceCodes);
  for (int c = 4; c < kDistanceCodes; ++c) bits += distance_[c] * ((c - 2) >> 1);
  return bits;
}

int Histogram::EstimateBitsHeader() const {
  const float sum = RunCost(literal_, kLiteralCodes) + RunCost(distance_, kDistanceCodes);
  return static_cast<int>(sum) + 74;
}

double Histogram::EstimateBits() const {
  if (bits_ >= 0) return bits_;
  const double distance = bits_ == -1 ? EstimateBitsDistance() : 0;
  bits_ = EstimateBitsLiteralAndLength() + EstimateBitsHeader() + distance;
  return bits_;
}

}  // namespace compression
}  // namespace util
