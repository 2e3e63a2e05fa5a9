#include "util/compression/flate/internal/deflate_ring_buffer.h"

#include <string.h>

#include <algorithm>

#include "base/logging.h"

// A fatal check whose text is given apart from the (sign-correct) condition.
#define QUARROW_RING_CHECK(condition, text) \
  if (!(condition)) LOG(FATAL) << "Check failed: " text " "

namespace util {
namespace compression {

RingBuffer::RingBuffer(int bits)
    : bits_(bits),
      mask_((1 << bits) - 1),
      buffer_(new uint8_t[(size_t{1} << bits) + kCopyOfBeginningBytes + 7]) {
  CHECK((1 << bits_) >= kCopyOfBeginningBytes);
  memset(buffer_.get() + (size_t{1} << bits) + kCopyOfBeginningBytes, 0, 7);
}

void RingBuffer::Write(const uint8_t* data, size_t n) {
  QUARROW_RING_CHECK(n <= (size_t{1} << bits_) - kCopyOfBeginningBytes,
                     "n <= (1 << bits_) - kCopyOfBeginningBytes");
  const size_t size = size_t{1} << bits_;
  const size_t m = position_ & mask_;
  uint8_t* buffer = buffer_.get();
  if (m < kCopyOfBeginningBytes) {
    memcpy(buffer + size + m, data, std::min<size_t>(n, kCopyOfBeginningBytes - m));
  }
  if (m + n <= size) {
    memcpy(buffer + m, data, n);
  } else {
    memcpy(buffer + m, data, std::min<size_t>(n, size + kCopyOfBeginningBytes - m));
    memcpy(buffer, data + (size - m), n - (size - m));
  }
  position_ += n;
}

uint8_t* RingBuffer::get(size_t index) {
  QUARROW_RING_CHECK(index <= (size_t{1} << bits_), "index <= (1 << bits_)");
  return buffer_.get() + ((position_ - index) & mask_);
}

}  // namespace compression
}  // namespace util
