#include "base/arena.h"

#include <assert.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/logging.h"

namespace {

const size_t kPageSize = static_cast<size_t>(getpagesize());

unsigned GreatestCommonDivisor(unsigned a, unsigned b) {
  while (b != 0) {
    const unsigned r = a % b;
    a = b;
    b = r;
  }
  return a;
}

unsigned LeastCommonMultiple(unsigned a, unsigned b) {
  return a / GreatestCommonDivisor(a, b) * b;
}

void* AlignedBlock(size_t size, size_t alignment) {
  void* mem = nullptr;
  if (posix_memalign(&mem, alignment, size) != 0) return nullptr;
  return mem;
}

}  // namespace

BaseArena::BaseArena(char* first, size_t block_size, bool page_aligned)
    : remaining_(0),
      first_block_owned_index_(first != nullptr ? 1 : 0),
      block_size_(block_size),
      freestart_(nullptr),
      last_alloc_(nullptr),
      blocks_alloced_(1),
      overflow_blocks_(nullptr),
      page_aligned_(page_aligned) {
  assert(block_size > kDefaultAlignment);
  memset(first_blocks_, 0, sizeof(first_blocks_));
  if (page_aligned_) {
    CHECK(kPageSize > 0 && 0 == (kPageSize & (kPageSize - 1)))
        << "kPageSize[ " << kPageSize << "] is not "
        << "correctly initialized: not a power of 2.";
  }
  if (first != nullptr) {
    CHECK(!page_aligned_ || (reinterpret_cast<uintptr_t>(first) & (kPageSize - 1)) == 0);
    first_blocks_[0].mem = first;
  } else {
    if (page_aligned_) {
      CHECK_EQ(block_size & (kPageSize - 1), 0u) << "block_size is not a"
                                                 << "multiple of kPageSize";
      first_blocks_[0].mem = static_cast<char*>(AlignedBlock(block_size, kPageSize));
      PCHECK(nullptr != first_blocks_[0].mem);
    } else {
      first_blocks_[0].mem = static_cast<char*>(malloc(block_size));
      CHECK(first_blocks_[0].mem != nullptr);
    }
  }
  first_blocks_[0].size = block_size;
  BaseArena::Reset();
}

BaseArena::~BaseArena() {
  FreeBlocks();
  assert(overflow_blocks_ == nullptr);
  if (first_block_owned_index_ == 0) free(first_blocks_[0].mem);
}

void BaseArena::Reset() {
  FreeBlocks();
  freestart_ = first_blocks_[0].mem;
  remaining_ = first_blocks_[0].size;
  last_alloc_ = nullptr;
  status_.bytes_allocated_ = block_size_;
  CHECK(SatisfyAlignment(kDefaultAlignment));
}

int BaseArena::block_count() const {
  return blocks_alloced_ +
         (overflow_blocks_ != nullptr ? static_cast<int>(overflow_blocks_->size()) : 0);
}

void BaseArena::FreeBlocks() {
  for (int i = 1; i < blocks_alloced_; ++i) {
    free(first_blocks_[i].mem);
    first_blocks_[i].mem = nullptr;
    first_blocks_[i].size = 0;
  }
  blocks_alloced_ = 1;
  if (overflow_blocks_ != nullptr) {
    for (AllocatedBlock& block : *overflow_blocks_) free(block.mem);
    delete overflow_blocks_;
    overflow_blocks_ = nullptr;
  }
}

bool BaseArena::SatisfyAlignment(size_t alignment) {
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

char* BaseArena::GetMemoryFallback(size_t size, size_t alignment) {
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

void BaseArena::MakeNewBlock(size_t alignment) {
  AllocatedBlock* block = AllocNewBlock(block_size_, alignment);
  freestart_ = block->mem;
  remaining_ = block->size;
  CHECK(SatisfyAlignment(alignment));
}

BaseArena::AllocatedBlock* BaseArena::AllocNewBlock(size_t block_size, size_t alignment) {
  AllocatedBlock* block;
  if (blocks_alloced_ < 16) {
    block = &first_blocks_[blocks_alloced_++];
  } else {
    if (overflow_blocks_ == nullptr) overflow_blocks_ = new std::vector<AllocatedBlock>;
    overflow_blocks_->resize(overflow_blocks_->size() + 1);
    block = &overflow_blocks_->back();
  }
  size_t adjusted_alignment;
  if (page_aligned_) {
    adjusted_alignment = LeastCommonMultiple(static_cast<unsigned>(kPageSize),
                                             static_cast<unsigned>(alignment));
  } else {
    adjusted_alignment =
        alignment < 2 ? 1 : LeastCommonMultiple(static_cast<unsigned>(alignment), 8u);
  }
  CHECK(adjusted_alignment <= 1 << 20) << "Alignment on boundaries greater than 1MB not supported.";
  size_t adjusted_size = block_size;
  if (adjusted_alignment == 1) {
    block->mem = static_cast<char*>(malloc(block_size));
  } else {
    if (adjusted_alignment < adjusted_size) {
      adjusted_size = (adjusted_size + adjusted_alignment - 1) / adjusted_alignment *
                      adjusted_alignment;
    }
    if (page_aligned_) adjusted_size = (adjusted_size + kPageSize - 1) / kPageSize * kPageSize;
    block->mem = static_cast<char*>(AlignedBlock(adjusted_size, adjusted_alignment));
  }
  block->size = adjusted_size;
  PCHECK(nullptr != block->mem) << "block_size=" << block_size
                                << " adjusted_block_size=" << adjusted_size
                                << " alignment=" << alignment
                                << " adjusted_alignment=" << adjusted_alignment;
  status_.bytes_allocated_ += adjusted_size;
  return block;
}

BaseArena::AllocatedBlock* BaseArena::IndexToBlock(int index) {
  if (index < 16) return &first_blocks_[index];
  CHECK(overflow_blocks_ != nullptr);
  const int index_in_overflow_blocks = index - 16;
  CHECK_GE(index_in_overflow_blocks, 0);
  CHECK_LT(static_cast<size_t>(index_in_overflow_blocks), overflow_blocks_->size());
  return &(*overflow_blocks_)[static_cast<size_t>(index_in_overflow_blocks)];
}

void BaseArena::ReturnMemory(void* ptr, size_t size) {
  if (ptr != nullptr && ptr == last_alloc_ && static_cast<char*>(ptr) + size == freestart_) {
    remaining_ += size;
    freestart_ = static_cast<char*>(ptr);
  }
}

bool BaseArena::AdjustLastAlloc(void* ptr, size_t new_size) {
  if (ptr == nullptr || ptr != last_alloc_) return false;
  assert(freestart_ >= last_alloc_ && freestart_ <= last_alloc_ + block_size_);
  const size_t old_size = static_cast<size_t>(freestart_ - last_alloc_);
  if (new_size > old_size + remaining_) return false;
  freestart_ = last_alloc_ + new_size;
  remaining_ = remaining_ + old_size - new_size;
  return true;
}

char* BaseArena::Snprintf(size_t n, const char* format, ...) {
  char* buffer = SlowAlloc(n);
  va_list ap;
  va_start(ap, format);
  const int length = vsnprintf(buffer, n, format, ap);
  va_end(ap);
  if (length + 1 > 0 && static_cast<size_t>(length) + 1 < n) {
    buffer = SlowRealloc(buffer, n, static_cast<size_t>(length) + 1);
  }
  return buffer;
}

char* UnsafeArena::CallocAligned(size_t size, size_t alignment) {
  char* p = AllocAligned(size, alignment);
  if (p != nullptr) memset(p, 0, size);
  return p;
}

char* UnsafeArena::Realloc(char* ptr, size_t old_size, size_t new_size) {
  if (AdjustLastAlloc(ptr, new_size)) return ptr;
  if (new_size <= old_size) return ptr;
  char* copy = Alloc(new_size);
  if (ptr != nullptr) memcpy(copy, ptr, old_size);
  return copy;
}

char* UnsafeArena::Memdup(const char* ptr, size_t n) {
  char* p = Alloc(n);
  if (n > 0) memcpy(p, ptr, n);
  return p;
}

char* UnsafeArena::MemdupPlusNUL(const char* ptr, size_t n) {
  char* p = Alloc(n + 1);
  if (n > 0) memcpy(p, ptr, n);
  p[n] = '\0';
  return p;
}

char* UnsafeArena::Strdup(const char* s) { return Memdup(s, strlen(s) + 1); }

char* UnsafeArena::Strndup(const char* s, size_t n) {
  const char* end = static_cast<const char*>(memchr(s, '\0', n));
  return MemdupPlusNUL(s, end != nullptr ? static_cast<size_t>(end - s) : n);
}

char* SafeArena::Alloc(size_t size) {
  MutexLock lock(&mutex_);
  return GetMemory(size, 1);
}

char* SafeArena::Realloc(char* ptr, size_t old_size, size_t new_size) {
  {
    MutexLock lock(&mutex_);
    if (AdjustLastAlloc(ptr, new_size)) return ptr;
  }
  if (new_size <= old_size) return ptr;
  char* copy = Alloc(new_size);
  if (ptr != nullptr) memcpy(copy, ptr, old_size);
  return copy;
}

void SafeArena::SlowFree(void* ptr, size_t size) {
  MutexLock lock(&mutex_);
  ReturnMemory(ptr, size);
}

char* ProtectableUnsafeArena::SlowRealloc(char* ptr, size_t old_size, size_t new_size) {
  if (AdjustLastAlloc(ptr, new_size)) return ptr;
  if (new_size <= old_size) return ptr;
  char* copy = Alloc(new_size);
  if (ptr != nullptr) memcpy(copy, ptr, old_size);
  return copy;
}

void ProtectableUnsafeArena::SetProtection(int prot) {
  for (int block = 0; block < blocks_alloced_; block++) {
    CHECK_EQ(reinterpret_cast<long int>(first_blocks_[block].mem) & (kPageSize - 1), 0u)
        << "block=" << block;
    CHECK_EQ(first_blocks_[block].size % kPageSize, 0u)
        << " blocksize needs to be a multiple of kPageSize.";
    PCHECK(0 == mprotect(first_blocks_[block].mem, first_blocks_[block].size, prot));
  }
  if (overflow_blocks_ == nullptr) return;
  for (AllocatedBlock* block = overflow_blocks_->data();
       block != overflow_blocks_->data() + overflow_blocks_->size(); ++block) {
    CHECK_EQ(reinterpret_cast<long int>(block->mem) & (kPageSize - 1), 0u);
    CHECK_EQ(block->size % kPageSize, 0u) << " blocksize needs to be a multiple of kPageSize.";
    PCHECK(0 == mprotect(block->mem, block->size, prot));
  }
}
