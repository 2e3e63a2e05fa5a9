// The input history of the deflate compressor: a ring of 2^bits bytes
// followed by a copy of its first 64 KiB, so that a reader may run up to
// 64 KiB past any position without wrapping.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_RING_BUFFER_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_RING_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "base/macros.h"

namespace util {
namespace compression {

class RingBuffer {
 public:
  static constexpr int kCopyOfBeginningBytes = 65536;

  // A ring of 2^bits bytes (at least 2^16).
  explicit RingBuffer(int bits);

  // Appends n bytes, at most 2^bits - 64 KiB.
  void Write(const uint8_t* data, size_t n);

  // The byte index positions behind the current one (index <= 2^bits).
  uint8_t* get(size_t index);

  uint64_t position() const { return position_; }
  void set_position(uint64_t p) { position_ = p; }
  int32_t mask() const { return mask_; }
  uint8_t* start() { return buffer_.get(); }

 private:
  uint64_t position_ = 0;
  const int32_t bits_;
  const int32_t mask_;
  std::unique_ptr<uint8_t[]> buffer_;

  DISALLOW_COPY_AND_ASSIGN(RingBuffer);
};

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_RING_BUFFER_H_
