#include "testing/allocation_counter.h"

#include <stdlib.h>

#include <new>

namespace {
thread_local int64_t allocation_count = 0;
thread_local int64_t deallocation_count = 0;

void Free(void* p) {
  if (p != nullptr) ++deallocation_count;
  free(p);
}
}  // namespace

namespace testing {
int64_t AllocationCount() { return allocation_count; }
int64_t DeallocationCount() { return deallocation_count; }
}  // namespace testing

// Not inlined, so that the compiler cannot pair a new with a delete and
// drop both.
__attribute__((noinline)) void* operator new(size_t size) {
  ++allocation_count;
  void* p = malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

__attribute__((noinline)) void* operator new[](size_t size) {
  return operator new(size);
}

__attribute__((noinline)) void* operator new(size_t size,
                                             const std::nothrow_t&) noexcept {
  ++allocation_count;
  return malloc(size == 0 ? 1 : size);
}

__attribute__((noinline)) void* operator new[](
    size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}

void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
