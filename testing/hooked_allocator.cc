// Test-only global operator new and delete of base_test. They count every
// allocation, and they report every block to the allocation hooks, for the
// heap leak checker's tests: this machine's allocator calls no hooks. They
// live in the "tavrel_malloc" code section, where the caller-stack search
// looks for a separately linked allocator.
//
// The hooked form is used by processes started with QUARROW_TEST_HOOKED_NEW
// in the environment, decided at the first allocation; other processes get
// plain malloc and free. Blocks come from a low-level arena whose memory is
// mapped through the hooked mmap, as an allocator that calls the hooks
// would map it.
#include "testing/hooked_allocator.h"

#include <stdlib.h>

#include <atomic>
#include <new>

#include "base/low_level_alloc.h"
#include "base/malloc_hook.h"

namespace {

enum Mode { kUndecided = 0, kHooked = 1, kPlain = 2 };
std::atomic<int> mode{kUndecided};
std::atomic<int64_t> new_count{0};

bool Hooked() {
  int m = mode.load(std::memory_order_relaxed);
  if (m == kUndecided) {
    m = getenv("QUARROW_TEST_HOOKED_NEW") != nullptr ? kHooked : kPlain;
    mode.store(m, std::memory_order_relaxed);
  }
  return m == kHooked;
}

LowLevelAlloc::Arena* Arena() {
  static LowLevelAlloc::Arena* const arena =
      LowLevelAlloc::NewArena(0, LowLevelAlloc::DefaultArena());
  return arena;
}

// Inlined into each operator, so that the innermost frame in the section is
// the operator called by the program.
inline __attribute__((always_inline)) void* Allocate(size_t size) {
  new_count.fetch_add(1, std::memory_order_relaxed);
  if (!Hooked()) return malloc(size == 0 ? 1 : size);
  void* p = LowLevelAlloc::AllocWithArena(size == 0 ? 1 : size, Arena());
  MallocHook::InvokeNewHook(p, size);
  return p;
}

inline __attribute__((always_inline)) void Deallocate(void* p) {
  if (p == nullptr) return;
  if (!Hooked()) {
    free(p);
    return;
  }
  MallocHook::InvokeDeleteHook(p);
  LowLevelAlloc::Free(p);
}

}  // namespace

namespace testing {
int64_t GlobalNewCount() { return new_count.load(std::memory_order_relaxed); }
}  // namespace testing

#define TAVREL_MALLOC_SECTION __attribute__((section("tavrel_malloc"), noinline))

TAVREL_MALLOC_SECTION void* operator new(size_t size) {
  void* p = Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
TAVREL_MALLOC_SECTION void* operator new[](size_t size) {
  void* p = Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
TAVREL_MALLOC_SECTION void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
TAVREL_MALLOC_SECTION void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
TAVREL_MALLOC_SECTION void operator delete(void* p) noexcept { Deallocate(p); }
TAVREL_MALLOC_SECTION void operator delete[](void* p) noexcept { Deallocate(p); }
TAVREL_MALLOC_SECTION void operator delete(void* p, const std::nothrow_t&) noexcept {
  Deallocate(p);
}
TAVREL_MALLOC_SECTION void operator delete[](void* p, const std::nothrow_t&) noexcept {
  Deallocate(p);
}

// Weak: the library's own sized deletes, when linked, forward to the above.
__attribute__((weak)) TAVREL_MALLOC_SECTION void operator delete(void* p, size_t) noexcept {
  Deallocate(p);
}
__attribute__((weak)) TAVREL_MALLOC_SECTION void operator delete[](void* p, size_t) noexcept {
  Deallocate(p);
}
