// The inflater's bit reader: a 64-bit buffer filled from the least
// significant bit upward (the deflate bit order) out of the chunks a FlateIn
// hands out. Reading past the end of the input is not an error here: the
// bits read as zeros and the count of buffered bits goes negative, which the
// inflater checks where it matters.
//
// Used by one thread at a time.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_BIT_READER_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_BIT_READER_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "base/macros.h"
#include "util/compression/flate_io.h"

namespace util {
namespace compression {
namespace inflate {

class BitReader {
 public:
  // The size of the chunks asked of the input.
  static constexpr size_t kChunkSize = 8192;

  BitReader()
      : bits_(0),
        num_bits_(0),
        in_(nullptr),
        next_(nullptr),
        end_(nullptr),
        finished_(true) {}

  // Starts reading in, asking it for the first chunk at once.
  void Reset(FlateIn* in);

  // Gives back to the input what was taken but not consumed (nothing after
  // a read past the end), and detaches from it.
  void Finished();

  // Whether more bits were consumed than the input held.
  bool ReadPastEnd() const { return num_bits_ < 0; }

  // The buffered bits, the next one lowest.
  uint64_t bits() const { return bits_; }
  void Consume(int n) {
    bits_ >>= n;
    num_bits_ -= n;
  }

  // The next n bits (n <= 32) as a number.
  uint32_t Read(int n) {
    if (num_bits_ < n) Fill56();
    const uint32_t v = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    Consume(n);
    return v;
  }

  // Ensure at least 32 / 56 buffered bits while input remains.
  void Fill32() {
    if (num_bits_ >= 32) return;
    if (PREDICT_TRUE(end_ - next_ >= 4 && num_bits_ >= 0)) {
      uint32_t v;
      memcpy(&v, next_, 4);
      bits_ |= static_cast<uint64_t>(v) << num_bits_;
      num_bits_ += 32;
      next_ += 4;
      return;
    }
    SlowFill();
  }
  void Fill56() {
    if (num_bits_ >= 56) return;
    if (PREDICT_TRUE(end_ - next_ >= 8 && num_bits_ >= 0)) {
      uint64_t v;
      memcpy(&v, next_, 8);
      bits_ |= v << num_bits_;
      const int bytes = (63 - num_bits_) >> 3;
      next_ += bytes;
      num_bits_ += bytes * 8;
      return;
    }
    SlowFill();
  }

  // Drops the bits up to the next byte boundary.
  void AlignToNextByte();

  // Copies up to n bytes (the buffer must be at a byte boundary): the whole
  // bytes buffered first, then straight from the input. Returns how many
  // arrived.
  size_t ReadBytes(char* out, size_t n);

 private:
  // Byte by byte to at least 56 bits, asking for chunks as needed.
  void SlowFill();
  // Asks the input for the next chunk; false at its end.
  bool NextChunk();

  uint64_t bits_;
  int num_bits_;
  FlateIn* in_;
  const char* next_;  // input cursor in the current chunk
  const char* end_;
  bool finished_;     // the input has no more chunks
};

}  // namespace inflate
}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_BIT_READER_H_
