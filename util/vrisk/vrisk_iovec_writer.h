// The Vrisk decoder's writer into a caller's array of iovec buffers, filled
// in order (empty buffers are skipped). Lives for one decompression.
#ifndef UTIL_VRISK_VRISK_IOVEC_WRITER_H_
#define UTIL_VRISK_VRISK_IOVEC_WRITER_H_

#include <stddef.h>
#include <sys/uio.h>

#include <limits>

namespace vrisk {

class VriskIOVecWriter {
 public:
  // The caller keeps iov alive for the writer's life.
  VriskIOVecWriter(const struct iovec* iov, size_t iov_count)
      : output_iov_(iov), output_iov_count_(iov_count) {}

  void SetExpectedLength(size_t len) { output_limit_ = len; }
  bool CheckLength() const { return total_written_ == output_limit_; }
  size_t Produced() const { return total_written_; }
  void Flush() {}

  bool Append(const char* ip, size_t len);
  bool TryFastAppend(const char* ip, size_t available, size_t len);
  bool AppendFromSelf(size_t offset, size_t len);

 private:
  char* Base(size_t index) const { return static_cast<char*>(output_iov_[index].iov_base); }
  size_t Length(size_t index) const { return output_iov_[index].iov_len; }

  const struct iovec* const output_iov_;
  const size_t output_iov_count_;
  size_t curr_iov_index_ = 0;
  size_t curr_iov_written_ = 0;  // bytes written into the current buffer
  size_t total_written_ = 0;
  size_t output_limit_ = std::numeric_limits<size_t>::max();
};

}  // namespace vrisk

#endif  // UTIL_VRISK_VRISK_IOVEC_WRITER_H_
