#include "stats/ravlin/util/counting_allocator.h"

#include <stdlib.h>

#include "base/malloc_extension.h"
#include "base/once.h"

namespace stats_ravlin {
namespace util {
namespace internal {
namespace {

TavrelOnceType once = TAVREL_ONCE_INIT;
int64 shared_ptr_bytes_ = 0;  // written once, under once

}  // namespace

void* CountedAllocate(size_t bytes, int64* counter) {
  void* block = malloc(bytes);
  if (block != nullptr && counter != nullptr) {
    *counter += static_cast<int64>(MallocExtension::instance()->GetAllocatedSize(block));
  }
  return block;
}

void CountedDeallocate(void* block, int64* counter) {
  if (block == nullptr) return;
  if (counter != nullptr) {
    *counter -= static_cast<int64>(MallocExtension::instance()->GetAllocatedSize(block));
  }
  free(block);
}

void CountingAllocatorBase::Initialize() {
  int64 bytes = 0;
  std::shared_ptr<int64> probe =
      std::allocate_shared<int64>(SharedCountingAllocator<int64>(&bytes), 0);
  shared_ptr_bytes_ = bytes;
}

CountingAllocatorBase::CountingAllocatorBase()
    // The counter's own block is counted below, once its size is known, not
    // by itself.
    : bytes_(std::allocate_shared<int64>(SharedCountingAllocator<int64>(nullptr), 0)) {
  TavrelOnceInit(&once, &Initialize);
  *bytes_ += shared_ptr_bytes_;
}

int64 CountingAllocatorBase::shared_ptr_bytes() {
  TavrelOnceInit(&once, &Initialize);
  return shared_ptr_bytes_;
}

}  // namespace internal
}  // namespace util
}  // namespace stats_ravlin
