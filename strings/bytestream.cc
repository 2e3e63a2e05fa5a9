#include "strings/bytestream.h"

#include <string.h>

#include <algorithm>

#include "base/logging.h"
#include "strings/memblock.h"
#include "util/vorl/stl_util.h"

namespace strings {

void ByteSource::CopyTo(ByteSink* sink, size_t n) {
  while (n > 0) {
    StringPiece fragment = Peek();
    if (fragment.empty()) {
      LOG(FATAL) << "ByteSource::CopyTo() overran input.";
    }
    size_t count = std::min(n, static_cast<size_t>(fragment.size()));
    sink->Append(fragment.data(), count);
    Skip(count);
    n -= count;
  }
}

void ByteSink::AppendMemBlock(MemBlock* block) {
  Append(block->data(), block->length());
  delete block;
}

char* ByteSink::GetAppendBuffer(size_t min_capacity,
                                size_t /*desired_capacity_hint*/,
                                char* scratch, size_t scratch_capacity,
                                size_t* result_capacity) {
  CHECK_GE(min_capacity, 1);
  CHECK_GE(scratch_capacity, min_capacity);
  *result_capacity = scratch_capacity;
  return scratch;
}

void ArrayByteSource::Skip(size_t n) {
  CHECK_LE(n, input_.size());
  input_.remove_prefix(static_cast<StringPiece::stringpiece_ssize_type>(n));
}

size_t LimitByteSource::Available() const {
  return std::min(source_->Available(), limit_);
}

StringPiece LimitByteSource::Peek() {
  StringPiece fragment = source_->Peek();
  if (static_cast<size_t>(fragment.size()) > limit_) {
    fragment = StringPiece(fragment.data(),
                           static_cast<StringPiece::stringpiece_ssize_type>(limit_));
  }
  return fragment;
}

void LimitByteSource::Skip(size_t n) {
  CHECK_LE(n, limit_);
  source_->Skip(n);
  limit_ -= n;
}

void LimitByteSource::CopyTo(ByteSink* sink, size_t n) {
  CHECK_LE(n, limit_);
  source_->CopyTo(sink, n);
  limit_ -= n;
}

void UncheckedArrayByteSink::Append(const char* data, size_t n) {
  if (data != dest_) {
    CHECK(!(dest_ <= data && data < (dest_ + n)))
        << "Append() data[] overlaps with dest_[]";
    memcpy(dest_, data, n);
  }
  dest_ += n;
}

char* UncheckedArrayByteSink::GetAppendBuffer(size_t min_capacity,
                                              size_t desired_capacity_hint,
                                              char* scratch,
                                              size_t scratch_capacity,
                                              size_t* result_capacity) {
  CHECK_GE(min_capacity, 1);
  CHECK_GE(scratch_capacity, min_capacity);
  (void)scratch;
  *result_capacity = std::max(min_capacity, desired_capacity_hint);
  return dest_;
}

void CheckedArrayByteSink::Append(const char* bytes, size_t n) {
  size_t room = capacity_ - size_;
  if (n > room) {
    n = room;
    overflowed_ = true;
  }
  if (n > 0 && bytes != outbuf_ + size_) {
    CHECK(!(outbuf_ <= bytes && bytes < (outbuf_ + capacity_)))
        << "Append() bytes[] overlaps with outbuf_[]";
    memcpy(outbuf_ + size_, bytes, n);
  }
  size_ += n;
}

char* CheckedArrayByteSink::GetAppendBuffer(size_t min_capacity,
                                            size_t /*desired_capacity_hint*/,
                                            char* scratch,
                                            size_t scratch_capacity,
                                            size_t* result_capacity) {
  CHECK_GE(min_capacity, 1);
  CHECK_GE(scratch_capacity, min_capacity);
  size_t room = capacity_ - size_;
  if (room < min_capacity) {
    *result_capacity = scratch_capacity;
    return scratch;
  }
  *result_capacity = room;
  return outbuf_ + size_;
}

GrowingArrayByteSink::GrowingArrayByteSink(size_t estimated_size)
    : capacity_(estimated_size), buf_(new char[estimated_size]), size_(0) {}

GrowingArrayByteSink::~GrowingArrayByteSink() { delete[] buf_; }

void GrowingArrayByteSink::Append(const char* bytes, size_t n) {
  if (bytes != buf_ + size_) {
    CHECK(!(buf_ <= bytes && bytes < (buf_ + capacity_)))
        << "Append() bytes[] overlaps with buf_[]";
  }
  size_t room = capacity_ - size_;
  if (room < n) Expand(n - room);
  if (n > 0 && bytes != buf_ + size_) memcpy(buf_ + size_, bytes, n);
  size_ += n;
}

char* GrowingArrayByteSink::GetAppendBuffer(size_t min_capacity,
                                            size_t desired_capacity_hint,
                                            char* /*scratch*/,
                                            size_t scratch_capacity,
                                            size_t* result_capacity) {
  CHECK_GE(min_capacity, 1);
  CHECK_GE(scratch_capacity, min_capacity);
  size_t room = capacity_ - size_;
  if (room < min_capacity) {
    Expand(std::max(min_capacity, desired_capacity_hint) - room);
  }
  *result_capacity = capacity_ - size_;
  return buf_ + size_;
}

char* GrowingArrayByteSink::GetBuffer(size_t* nbytes) {
  ShrinkToFit();
  char* buffer = buf_;
  *nbytes = size_;
  buf_ = nullptr;
  capacity_ = 0;
  size_ = 0;
  return buffer;
}

void GrowingArrayByteSink::ShrinkToFit() {
  if (capacity_ > 256 && size_ < (3 * capacity_) >> 2) {
    char* smaller = new char[size_];
    memcpy(smaller, buf_, size_);
    delete[] buf_;
    buf_ = smaller;
    capacity_ = size_;
  }
}

void GrowingArrayByteSink::Expand(size_t amount) {
  size_t new_capacity = std::max(capacity_ + amount, (3 * capacity_) >> 1);
  char* bigger = new char[new_capacity];
  if (size_ > 0) memcpy(bigger, buf_, size_);
  delete[] buf_;
  buf_ = bigger;
  capacity_ = new_capacity;
}

char* StringByteSink::GetAppendBuffer(size_t min_capacity,
                                      size_t desired_capacity_hint,
                                      char* /*scratch*/,
                                      size_t /*scratch_capacity*/,
                                      size_t* result_capacity) {
  size_t n = std::max(min_capacity, desired_capacity_hint);
  if (dest_->capacity() < dest_->size() + n) dest_->reserve(dest_->size() + n);
  *result_capacity = n;
  return &(*dest_)[0] + dest_->size();
}

void StringByteSink::Append(const char* bytes, size_t n) {
  if (bytes == dest_->data() + dest_->size()) {
    // The bytes were written into the area GetAppendBuffer lent: adopt them.
    STLStringResizeUninitialized(dest_, dest_->size() + n);
  } else {
    STLAppendToString(dest_, bytes, n);
  }
}

}  // namespace strings
