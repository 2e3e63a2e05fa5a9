#include "util/vrisk/vrisk_scattered_writer.h"

#include <string.h>

#include <algorithm>

#include "base/logging.h"
#include "util/vrisk/vrisk_codec_internal.h"

namespace vrisk {

char* VriskSinkAllocator::Allocate(size_t size) {
  Datablock block = {new char[size], size};
  blocks_.push_back(block);
  return block.data;
}

void VriskSinkAllocator::Flush(size_t size) {
  size_t handed = 0;
  for (const Datablock& block : blocks_) {
    const size_t n = std::min(block.size, size - handed);
    dest_->AppendAndTakeOwnership(block.data, n, &VriskSinkAllocator::Deleter, nullptr);
    handed += n;
  }
  blocks_.clear();
}

void VriskSinkAllocator::Deleter(void*, const char* bytes, size_t) { delete[] bytes; }

template <typename Allocator>
void VriskScatteredWriter<Allocator>::SetExpectedLength(size_t len) {
  CHECK(blocks_.empty());
  expected_ = len;
}

template <typename Allocator>
bool VriskScatteredWriter<Allocator>::Append(const char* ip, size_t len) {
  if (static_cast<size_t>(op_limit_ - op_ptr_) >= len) {
    // A literal cut at its start appends nothing, possibly before the
    // first block exists.
    if (len == 0) return true;
    memcpy(op_ptr_, ip, len);
    op_ptr_ += len;
    return true;
  }
  return SlowAppend(ip, len);
}

template <typename Allocator>
bool VriskScatteredWriter<Allocator>::SlowAppend(const char* ip, size_t len) {
  size_t avail = static_cast<size_t>(op_limit_ - op_ptr_);
  while (len > avail) {
    // Fill the current block, then move on to a new one.
    if (avail > 0) memcpy(op_ptr_, ip, avail);
    op_ptr_ += avail;
    full_size_ += static_cast<size_t>(op_ptr_ - op_base_);
    len -= avail;
    ip += avail;
    if (full_size_ + len > expected_) return false;
    const size_t block_size = std::min(kBlockSize, expected_ - full_size_);
    op_base_ = allocator_.Allocate(block_size);
    op_ptr_ = op_base_;
    op_limit_ = op_base_ + block_size;
    blocks_.push_back(op_base_);
    avail = block_size;
  }
  memcpy(op_ptr_, ip, len);
  op_ptr_ += len;
  return true;
}

template <typename Allocator>
bool VriskScatteredWriter<Allocator>::TryFastAppend(const char* ip, size_t available,
                                                    size_t len) {
  if (len <= 16 && available >= 16 + kMaximumTagLength && op_limit_ - op_ptr_ >= 16) {
    internal::Copy64(op_ptr_, ip);
    internal::Copy64(op_ptr_ + 8, ip + 8);
    op_ptr_ += len;
    return true;
  }
  return false;
}

template <typename Allocator>
bool VriskScatteredWriter<Allocator>::AppendFromSelf(size_t offset, size_t len) {
  if (offset - 1u < static_cast<size_t>(op_ptr_ - op_base_) &&
      static_cast<size_t>(op_limit_ - op_ptr_) >= len + 10) {
    internal::IncrementalCopyFastPath(op_ptr_ - offset, op_ptr_, static_cast<ptrdiff_t>(len));
    op_ptr_ += len;
    return true;
  }
  return SlowAppendFromSelf(offset, len);
}

template <typename Allocator>
bool VriskScatteredWriter<Allocator>::SlowAppendFromSelf(size_t offset, size_t len) {
  const size_t cur = Produced();
  // Unsigned: offset 0 fails as well.
  if (offset - 1u >= cur) return false;
  if (len > expected_ - cur) return false;
  size_t src = cur - offset;
  while (len-- > 0) {
    const char c = blocks_[src >> 16][src & 0xffff];
    if (!Append(&c, 1)) return false;
    ++src;
  }
  return true;
}

template class VriskScatteredWriter<VriskSinkAllocator>;

}  // namespace vrisk
