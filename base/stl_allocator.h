// Standard allocators of the base library:
//
//   base::AllocatorHelper<T>: the standard allocator with max_size() the
//     largest element count whose byte size still fits a size_t;
//   STL_Allocator<T, Policy>: takes its memory from a static policy
//     (Policy::Allocate(bytes), Policy::Free(p, bytes)) after an overflow
//     check, for containers whose memory must come from that policy.
//
//   std::set<Region, Less, STL_Allocator<Region, RegionAlloc>> regions;
//
// An element count whose byte size overflows is a raw fatal check. Not
// synchronised beyond what the policy does.
#ifndef BASE_STL_ALLOCATOR_H_
#define BASE_STL_ALLOCATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "base/raw_logging.h"

namespace base {

template <typename T>
class AllocatorHelper : public std::allocator<T> {
 public:
  AllocatorHelper() = default;
  template <typename U>
  AllocatorHelper(const AllocatorHelper<U>&) {}  // NOLINT

  size_t max_size() const { return SIZE_MAX / sizeof(T); }
};

}  // namespace base

template <typename T, typename Alloc>
class STL_Allocator : public base::AllocatorHelper<T> {
 public:
  using value_type = T;
  using size_type = size_t;
  template <typename U>
  struct rebind {
    using other = STL_Allocator<U, Alloc>;
  };

  STL_Allocator() = default;
  template <typename U>
  STL_Allocator(const STL_Allocator<U, Alloc>&) {}  // NOLINT

  T* allocate(size_type n, const void* /*hint*/ = nullptr) {
    RAW_CHECK((n * sizeof(T)) / sizeof(T) == n, "n is too big to allocate");
    return static_cast<T*>(Alloc::Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_type n) { Alloc::Free(p, n * sizeof(T)); }

  template <typename U>
  bool operator==(const STL_Allocator<U, Alloc>&) const {
    return true;
  }
};

#endif  // BASE_STL_ALLOCATOR_H_
