#include "base/arena.h"

#include <assert.h>
#include <stdint.h>
#include <stdlib.h>

#include <numeric>

#include "base/logging.h"

namespace {

constexpr size_t kDefaultAlignment = 8;

}  // namespace

UnsafeArena::UnsafeArena(size_t block_size)
    : block_size_(block_size),
      bytes_allocated_(0),
      remaining_(0),
      freestart_(nullptr),
      last_alloc_(nullptr) {
  assert(block_size > kDefaultAlignment);
  char* first = static_cast<char*>(malloc(block_size));
  CHECK(first != nullptr);
  blocks_.push_back(AllocatedBlock{first, block_size});
  Reset();
}

UnsafeArena::~UnsafeArena() {
  FreeBlocks();
  free(blocks_[0].mem);
}

void UnsafeArena::Reset() {
  FreeBlocks();
  freestart_ = blocks_[0].mem;
  remaining_ = blocks_[0].size;
  last_alloc_ = nullptr;
  bytes_allocated_ = block_size_;
  CHECK(SatisfyAlignment(kDefaultAlignment));
}

void UnsafeArena::FreeBlocks() {
  for (size_t i = 1; i < blocks_.size(); ++i) free(blocks_[i].mem);
  blocks_.resize(1);
}

bool UnsafeArena::SatisfyAlignment(size_t alignment) {
  const size_t misaligned = reinterpret_cast<uintptr_t>(freestart_) & (alignment - 1);
  if (misaligned > 0) {
    const size_t waste = alignment - misaligned;
    if (waste >= remaining_) return false;
    freestart_ += waste;
    remaining_ -= waste;
  }
  CHECK_EQ(reinterpret_cast<uintptr_t>(freestart_) & (alignment - 1), 0u);
  return true;
}

char* UnsafeArena::GetMemory(size_t size, size_t alignment) {
  if (size > 0 && size < remaining_ && alignment == 1) {
    last_alloc_ = freestart_;
    freestart_ += size;
    remaining_ -= size;
    return last_alloc_;
  }
  return GetMemoryFallback(size, alignment);
}

char* UnsafeArena::GetMemoryFallback(size_t size, size_t alignment) {
  if (size == 0) return nullptr;
  CHECK(alignment > 0 && 0 == (alignment & (alignment - 1)));
  if (block_size_ == 0 || size > block_size_ / 4) {
    return AllocNewBlock(size, alignment)->mem;
  }
  if (!SatisfyAlignment(alignment) || size > remaining_) MakeNewBlock(alignment);
  CHECK_LE(size, remaining_);
  last_alloc_ = freestart_;
  freestart_ += size;
  remaining_ -= size;
  return last_alloc_;
}

void UnsafeArena::MakeNewBlock(size_t alignment) {
  AllocatedBlock* block = AllocNewBlock(block_size_, alignment);
  freestart_ = block->mem;
  remaining_ = block->size;
  CHECK(SatisfyAlignment(alignment));
}

UnsafeArena::AllocatedBlock* UnsafeArena::AllocNewBlock(size_t block_size, size_t alignment) {
  const size_t adjusted_alignment =
      alignment < 2 ? 1 : std::lcm(static_cast<unsigned>(alignment), 8u);
  CHECK(adjusted_alignment <= 1 << 20) << "Alignment on boundaries greater than 1MB not supported.";
  size_t adjusted_size = block_size;
  void* mem;
  if (adjusted_alignment == 1) {
    mem = malloc(block_size);
  } else {
    if (adjusted_alignment < adjusted_size) {
      adjusted_size = (adjusted_size + adjusted_alignment - 1) / adjusted_alignment *
                      adjusted_alignment;
    }
    if (posix_memalign(&mem, adjusted_alignment, adjusted_size) != 0) mem = nullptr;
  }
  CHECK(mem != nullptr) << "block_size=" << block_size << " adjusted_block_size=" << adjusted_size
                        << " alignment=" << alignment
                        << " adjusted_alignment=" << adjusted_alignment;
  blocks_.push_back(AllocatedBlock{static_cast<char*>(mem), adjusted_size});
  bytes_allocated_ += adjusted_size;
  return &blocks_.back();
}

void UnsafeArena::Free(void* ptr, size_t size) {
  if (ptr != nullptr && ptr == last_alloc_ && static_cast<char*>(ptr) + size == freestart_) {
    remaining_ += size;
    freestart_ = static_cast<char*>(ptr);
  }
}
