// Containers and objects whose memory comes from an arena (base/arena.h):
//
//   UnsafeArena arena(4096);
//   std::vector<int, ArenaAllocator<int, UnsafeArena>> v(
//       ArenaAllocator<int, UnsafeArena>(&arena));
//   Hasher* h = new (AllocateInArena, &arena) Hasher;   // an ArenaOnlyGladiator
//
// Deallocation gives memory back only when it is the arena's latest
// allocation, so a growing container leaves its earlier buffers in the
// arena until it is reset or destroyed. The arena is not owned and must
// outlive its users; nothing here is synchronised.
#ifndef BASE_ARENA_INL_H_
#define BASE_ARENA_INL_H_

#include <assert.h>
#include <stddef.h>

#include "base/arena.h"
#include "base/stl_allocator.h"

// A standard allocator over an arena C; copies share the arena.
template <typename T, typename C>
class ArenaAllocator : public base::AllocatorHelper<T> {
 public:
  using value_type = T;
  using size_type = size_t;
  template <typename U>
  struct rebind {
    using other = ArenaAllocator<U, C>;
  };

  explicit ArenaAllocator(C* arena) : arena_(arena) {}
  template <typename U>
  ArenaAllocator(const ArenaAllocator<U, C>& other) : arena_(other.arena()) {}  // NOLINT

  // The hint is ignored. A null arena fails here, at the first allocation.
  T* allocate(size_type n, const void* /*hint*/ = nullptr) {
    if (arena_ == nullptr) {
      __assert_fail("arena_ && \"No arena to allocate from!\"", __FILE__, __LINE__,
                    __PRETTY_FUNCTION__);
    }
    return reinterpret_cast<T*>(arena_->AllocAligned(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, size_type n) { arena_->Free(p, n * sizeof(T)); }

  C* arena() const { return arena_; }

  template <typename U>
  bool operator==(const ArenaAllocator<U, C>& other) const {
    return arena_ == other.arena();
  }

 private:
  C* arena_;  // not owned
};

// The tag of the arena placement form of operator new.
enum AllocateInArenaType { AllocateInArena };

// A base class of objects that can be created only in an arena.
class ArenaOnlyGladiator {
 public:
  ArenaOnlyGladiator() {}
  // The only way to create one: in the arena, which owns the memory.
  template <typename C>
  static void* operator new(size_t size, AllocateInArenaType /*tag*/, C* allocator) {
    if (allocator == nullptr) __assert_fail("allocator", __FILE__, __LINE__, __PRETTY_FUNCTION__);
    return allocator->AllocAligned(size, 8);
  }
  // Called only when a constructor fails; the memory stays in the arena.
  template <typename C>
  static void operator delete(void* /*p*/, AllocateInArenaType /*tag*/, C* /*allocator*/) {}

  static void* operator new(size_t) = delete;
  static void* operator new[](size_t) = delete;
};

#endif  // BASE_ARENA_INL_H_
