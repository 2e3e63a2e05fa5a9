#include "util/vrisk/vrisk_iovec_writer.h"

#include <string.h>

#include <algorithm>

#include "util/vrisk/vrisk_codec_internal.h"

namespace vrisk {

bool VriskIOVecWriter::Append(const char* ip, size_t len) {
  if (total_written_ + len > output_limit_) return false;
  if (output_iov_count_ == 0) return len == 0;
  while (len > 0) {
    if (curr_iov_written_ >= Length(curr_iov_index_)) {
      if (curr_iov_index_ + 1 >= output_iov_count_) return false;
      curr_iov_written_ = 0;
      ++curr_iov_index_;
    }
    const size_t to_write = std::min(len, Length(curr_iov_index_) - curr_iov_written_);
    memcpy(Base(curr_iov_index_) + curr_iov_written_, ip, to_write);
    curr_iov_written_ += to_write;
    total_written_ += to_write;
    ip += to_write;
    len -= to_write;
  }
  return true;
}

bool VriskIOVecWriter::TryFastAppend(const char* ip, size_t available, size_t len) {
  const size_t space_left = output_limit_ - total_written_;
  if (len <= 16 && available >= 16 + kMaximumTagLength && space_left >= 16 &&
      curr_iov_index_ < output_iov_count_ &&
      Length(curr_iov_index_) - curr_iov_written_ >= 16) {
    char* op = Base(curr_iov_index_) + curr_iov_written_;
    internal::Copy64(op, ip);
    internal::Copy64(op + 8, ip + 8);
    curr_iov_written_ += len;
    total_written_ += len;
    return true;
  }
  return false;
}

bool VriskIOVecWriter::AppendFromSelf(size_t offset, size_t len) {
  if (offset == 0 || offset > total_written_) return false;
  if (len > output_limit_ - total_written_) return false;
  // Find the source position, walking back over earlier buffers.
  size_t from_iov_index = curr_iov_index_;
  size_t from_iov_offset = curr_iov_written_;
  while (offset > 0) {
    if (from_iov_offset >= offset) {
      from_iov_offset -= offset;
      break;
    }
    offset -= from_iov_offset;
    --from_iov_index;
    from_iov_offset = Length(from_iov_index);
  }
  while (len > 0) {
    if (from_iov_index != curr_iov_index_) {
      // The source lies in an earlier buffer: copy what it holds.
      const size_t to_copy = std::min(Length(from_iov_index) - from_iov_offset, len);
      if (!Append(Base(from_iov_index) + from_iov_offset, to_copy)) return false;
      len -= to_copy;
      if (len > 0) {
        ++from_iov_index;
        from_iov_offset = 0;
      }
    } else {
      const size_t to_copy = std::min(Length(curr_iov_index_) - curr_iov_written_, len);
      if (to_copy == 0) {
        // The current buffer is full: continue in the next one.
        if (curr_iov_index_ + 1 >= output_iov_count_) return false;
        ++curr_iov_index_;
        curr_iov_written_ = 0;
        continue;
      }
      internal::IncrementalCopy(Base(from_iov_index) + from_iov_offset,
                                Base(curr_iov_index_) + curr_iov_written_,
                                static_cast<ptrdiff_t>(to_copy));
      curr_iov_written_ += to_copy;
      from_iov_offset += to_copy;
      total_written_ += to_copy;
      len -= to_copy;
    }
  }
  return true;
}

}  // namespace vrisk
