#include "util/compression/flate/internal/inflate_ringbuffer.h"

#include <algorithm>

#include "base/logging.h"

namespace util {
namespace compression {
namespace inflate {
namespace {

inline void Move8(char* dst, const char* src) {
  uint64_t v;
  memcpy(&v, src, 8);
  memcpy(dst, &v, 8);
}

}  // namespace

RingBuffer::RingBuffer()
    : next_(nullptr),
      end_(nullptr),
      buffer_(nullptr),
      flush_start_(nullptr),
      size_(0),
      window_(0),
      wrapped_(false),
      out_(nullptr),
      error_(0) {}

RingBuffer::~RingBuffer() {}

void RingBuffer::Init(int lg_size) {
  CHECK(lg_size >= 0 && lg_size <= 22);
  window_ = 1 << lg_size;
  size_ = std::max(window_ + 8, kMinBufferSize);
  storage_.reset();
  storage_.reset(new char[size_ + 8]);
  buffer_ = storage_.get();
  end_ = buffer_ + size_;
  next_ = flush_start_ = buffer_;
  wrapped_ = false;
  error_ = 0;
}

void RingBuffer::SetDict(const char* dict, int length) {
  CHECK(buffer_ != nullptr && next_ == buffer_);
  if (length < size_) {
    memcpy(buffer_, dict, length);
    next_ = buffer_ + length;
  } else {
    memcpy(buffer_, dict + length - size_, size_);
    next_ = buffer_;
    wrapped_ = true;
  }
  flush_start_ = next_;
}

size_t RingBuffer::GetDictSize() const {
  if (wrapped_) return window_;
  return std::min<size_t>(next_ - buffer_, window_);
}

int RingBuffer::GetDict(char* out, size_t capacity, size_t* length) const {
  const size_t n = GetDictSize();
  if (capacity < n) return kFlateBadParameter;
  const size_t before = next_ - buffer_;
  if (before >= n) {
    memcpy(out, next_ - n, n);
  } else {
    const size_t tail = n - before;
    memcpy(out, end_ - tail, tail);
    memcpy(out + tail, buffer_, before);
  }
  *length = n;
  return 0;
}

void RingBuffer::Flush() {
  if (error_ == 0 && next_ > flush_start_) {
    if (!out_->Write(flush_start_, next_ - flush_start_)) {
      error_ = kFlateOutputError;
    }
  }
  if (next_ == end_) {
    next_ = buffer_;
    wrapped_ = true;
  }
  flush_start_ = next_;
}

void RingBuffer::WriteBlock(const char* data, int n) {
  while (n > 0) {
    const int k = std::min<int>(n, end_ - next_);
    memcpy(next_, data, k);
    next_ += k;
    data += k;
    n -= k;
    if (next_ == end_) Flush();
  }
}

void RingBuffer::SlowCopy(const char* from, int n) {
  while (n-- > 0) {
    *next_++ = *from++;
    if (from == end_) from = buffer_;
    if (next_ == end_) Flush();
  }
}

void RingBuffer::Copy(int distance, int length) {
  const char* src = next_ - distance;
  if (src < buffer_) {
    if (!wrapped_) {
      error_ = kFlateCorruptedData;
      return;
    }
    src += size_;
  }
  if (next_ + length < end_ && src + length <= end_) {
    char* dst = next_;
    next_ += length;
    if (src < dst) {
      // Widen a short repeating pattern by doubling its distance.
      while (dst - src < 8) {
        Move8(dst, src);
        length -= static_cast<int>(dst - src);
        dst += dst - src;
      }
    }
    while (length > 0) {
      Move8(dst, src);
      src += 8;
      dst += 8;
      length -= 8;
    }
    return;
  }
  SlowCopy(src, length);
}

}  // namespace inflate
}  // namespace compression
}  // namespace util
