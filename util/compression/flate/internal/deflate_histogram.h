// Symbol counts of a deflate block and the estimate of its size in bits,
// by which the compressor chooses block types and splits.
//
//   Histogram h;
//   h.Build(commands, n);
//   double bits = h.EstimateBits();   // computed once, then cached
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_HISTOGRAM_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_HISTOGRAM_H_

#include <stddef.h>
#include <stdint.h>

#include "util/compression/flate/internal/deflate_commands.h"

namespace util {
namespace compression {

constexpr int kFlateStopCode = 256;

class Histogram {
 public:
  static constexpr int kLiteralCodes = 286;
  static constexpr int kDistanceCodes = 44;

  // Counts the commands, plus one end-of-block code.
  void Build(const LiteralOrCopy* commands, int n);
  // whole - part, plus one end-of-block code.
  void BuildBySubtracting(const Histogram& whole, const Histogram& part);
  // Counts the bytes as literals, plus one end-of-block code; the estimate
  // has no distance part.
  void BuildForHuffmanOnly(const uint8_t* data, size_t n);

  double EstimateBits() const;
  double EstimateBitsLiteralAndLength() const;
  double EstimateBitsDistance() const;
  int EstimateBitsHeader() const;

  int32_t literal_[kLiteralCodes];
  int32_t distance_[kDistanceCodes];

 private:
  // -1: not computed, with distances; -2: not computed, literals only;
  // else the estimate.
  mutable double bits_ = -1;
};

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_HISTOGRAM_H_
