// The Vrisk decoder's writer for sinks that cannot lend one buffer of the
// whole output: the output goes into blocks of at most 64 KiB (never larger
// than what the promised length still needs), whose ownership passes to
// the sink when the writer is flushed. Lives for one decompression.
#ifndef UTIL_VRISK_VRISK_SCATTERED_WRITER_H_
#define UTIL_VRISK_VRISK_SCATTERED_WRITER_H_

#include <stddef.h>

#include <vector>

#include "util/vrisk/vrisk_sinksource.h"

namespace vrisk {

// Allocates output blocks and hands them to a sink with their ownership.
class VriskSinkAllocator {
 public:
  explicit VriskSinkAllocator(Sink* dest) : dest_(dest) {}

  char* Allocate(size_t size);
  // Hands the first size bytes of the blocks to the sink, then forgets them.
  void Flush(size_t size);

 private:
  struct Datablock {
    char* data;
    size_t size;
  };

  static void Deleter(void* arg, const char* bytes, size_t size);

  Sink* dest_;  // not owned
  std::vector<Datablock> blocks_;
};

template <typename Allocator>
class VriskScatteredWriter {
 public:
  explicit VriskScatteredWriter(const Allocator& allocator) : allocator_(allocator) {}

  void SetExpectedLength(size_t len);
  size_t Produced() const { return full_size_ + static_cast<size_t>(op_ptr_ - op_base_); }
  bool CheckLength() const { return Produced() == expected_; }
  void Flush() { allocator_.Flush(Produced()); }

  bool Append(const char* ip, size_t len);
  bool TryFastAppend(const char* ip, size_t available, size_t len);
  bool AppendFromSelf(size_t offset, size_t len);

 private:
  bool SlowAppend(const char* ip, size_t len);
  bool SlowAppendFromSelf(size_t offset, size_t len);

  Allocator allocator_;
  std::vector<char*> blocks_;
  size_t expected_ = 0;
  size_t full_size_ = 0;  // bytes in the blocks before the current one
  char* op_base_ = nullptr;
  char* op_ptr_ = nullptr;
  char* op_limit_ = nullptr;
};

extern template class VriskScatteredWriter<VriskSinkAllocator>;

}  // namespace vrisk

#endif  // UTIL_VRISK_VRISK_SCATTERED_WRITER_H_
