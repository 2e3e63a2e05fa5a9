// Zero-copy streams for the tests of this directory: a block-cutting input
// that records what was asked of it, an output that records aliased and
// Cord writes, and small readers. Test code only.
#ifndef NET_PROTO2_IO_PUBLIC_TEST_STREAMS_H_
#define NET_PROTO2_IO_PUBLIC_TEST_STREAMS_H_

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "net/proto2/io/public/zero_copy_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "strings/cord.h"

namespace proto2_test {

using proto2::io::ArrayOutputStream;
using proto2::io::ZeroCopyInputStream;
using proto2::io::ZeroCopyOutputStream;

// A lent block as a string.
inline std::string BlockString(const void* data, int size) {
  return std::string(static_cast<const char*>(data), size);
}

// Everything a stream still has, block by block.
inline std::string ReadAll(ZeroCopyInputStream* input) {
  std::string all;
  const void* data;
  int size;
  while (input->Next(&data, &size)) all.append(static_cast<const char*>(data), size);
  return all;
}

// Reads bytes in blocks of the given sizes (the last size repeats), and
// counts the calls made on it.
class RecordingInputStream : public ZeroCopyInputStream {
 public:
  RecordingInputStream(const std::string& bytes, std::vector<int> block_sizes,
                       bool allows_aliasing = true)
      : bytes_(bytes), block_sizes_(std::move(block_sizes)), allows_aliasing_(allows_aliasing) {}

  bool Next(const void** data, int* size) override {
    ++next_calls;
    if (position_ >= static_cast<int>(bytes_.size())) {
      last_ = 0;
      return false;
    }
    const int want = block_sizes_[std::min<size_t>(block_index_++, block_sizes_.size() - 1)];
    last_ = std::min(want, static_cast<int>(bytes_.size()) - position_);
    *data = bytes_.data() + position_;
    *size = last_;
    position_ += last_;
    return true;
  }
  void BackUp(int count) override {
    backups.push_back(count);
    position_ -= count;
  }
  bool Skip(int count) override {
    skips.push_back(count);
    if (count > static_cast<int>(bytes_.size()) - position_) {
      position_ = static_cast<int>(bytes_.size());
      return false;
    }
    position_ += count;
    return true;
  }
  int64 ByteCount() const override { return position_; }
  bool AllowsAliasing() const override { return allows_aliasing_; }
  bool CopyToByteSink(strings::ByteSink* sink, int count) override {
    copies.push_back(count);
    return ZeroCopyInputStream::CopyToByteSink(sink, count);
  }

  int next_calls = 0;
  std::vector<int> backups;
  std::vector<int> skips;
  std::vector<int> copies;

 private:
  const std::string bytes_;
  const std::vector<int> block_sizes_;
  const bool allows_aliasing_;
  size_t block_index_ = 0;
  int position_ = 0;
  int last_ = 0;
};

// Writes into an array in blocks of block_size bytes; aliased and Cord
// writes are recorded (and appended to passed_on) instead of being copied
// into the array, and fail when told to.
class RecordingOutputStream : public ZeroCopyOutputStream {
 public:
  RecordingOutputStream(int size, int block_size, bool allows_aliasing = true)
      : array_(size, '\0'), inner_(&array_[0], size, block_size),
        allows_aliasing_(allows_aliasing) {}

  bool Next(void** data, int* size) override { return inner_.Next(data, size); }
  void BackUp(int count) override {
    backups.push_back(count);
    inner_.BackUp(count);
  }
  int64 ByteCount() const override { return inner_.ByteCount() + passed_on.size(); }
  bool AllowsAliasing() const override { return allows_aliasing_; }
  bool WriteAliasedRaw(const void* data, int size) override {
    aliased_writes.push_back(size);
    passed_on.append(static_cast<const char*>(data), size);
    return !fail_passed_on;
  }
  bool WriteCord(const Cord& cord) override {
    cord_writes.push_back(static_cast<int>(cord.size()));
    cord.AppendTo(&passed_on);
    return !fail_passed_on;
  }

  // The bytes written into the array so far.
  std::string array_bytes() const { return array_.substr(0, inner_.ByteCount()); }

  std::vector<int> backups;
  std::vector<int> aliased_writes;
  std::vector<int> cord_writes;
  std::string passed_on;
  bool fail_passed_on = false;

 private:
  std::string array_;
  ArrayOutputStream inner_;
  const bool allows_aliasing_;
};

}  // namespace proto2_test

#endif  // NET_PROTO2_IO_PUBLIC_TEST_STREAMS_H_
