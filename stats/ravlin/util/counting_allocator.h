// Allocators that count the bytes they hand out, so that the stats context
// can report the memory of its tables at any moment without walking them.
//
//   dense_hash_set<Data*, Hash, Eq, CountingAllocator<Data*>> set;
//   int64 bytes = set.get_allocator().bytes_used();
//
// CountingAllocator<T> adds the allocator's real block size
// (MallocExtension::GetAllocatedSize) to a counter shared by every copy and
// rebound copy, so the container's nodes and buckets all land in one
// figure. A fresh counter starts at the size of its own shared block.
// SharedCountingAllocator<T> counts into a caller's int64, or not at all
// when given null.
//
// Not thread-safe: a counter is plain memory, updated without atomics. The
// container and every allocator copied from it are used under their
// owner's lock; readers without it may see a stale value.
#ifndef STATS_RAVLIN_UTIL_COUNTING_ALLOCATOR_H_
#define STATS_RAVLIN_UTIL_COUNTING_ALLOCATOR_H_

#include <stddef.h>

#include <limits>
#include <memory>

#include "base/integral_types.h"

namespace stats_ravlin {
namespace util {
namespace internal {

// malloc and free, with the block's allocated size added to and taken from
// *counter when counter is not null.
void* CountedAllocate(size_t bytes, int64* counter);
void CountedDeallocate(void* block, int64* counter);

}  // namespace internal

template <typename T>
class SharedCountingAllocator {
 public:
  using value_type = T;
  using size_type = size_t;
  template <typename U>
  struct rebind {
    using other = SharedCountingAllocator<U>;
  };

  SharedCountingAllocator() : counter_(nullptr) {}
  explicit SharedCountingAllocator(int64* counter) : counter_(counter) {}
  template <typename U>
  SharedCountingAllocator(const SharedCountingAllocator<U>& other)  // NOLINT
      : counter_(other.counter()) {}

  T* allocate(size_type n, const void* /*hint*/ = nullptr) {
    return static_cast<T*>(internal::CountedAllocate(n * sizeof(T), counter_));
  }
  void deallocate(T* p, size_type /*n*/) { internal::CountedDeallocate(p, counter_); }
  size_type max_size() const { return std::numeric_limits<size_type>::max() / sizeof(T); }

  int64* counter() const { return counter_; }

  template <typename U>
  bool operator==(const SharedCountingAllocator<U>& other) const {
    return counter_ == other.counter();
  }
  template <typename U>
  bool operator!=(const SharedCountingAllocator<U>& other) const {
    return counter_ != other.counter();
  }

 private:
  int64* counter_;  // not owned; may be null
};

namespace internal {

// The shared byte counter behind CountingAllocator.
class CountingAllocatorBase {
 public:
  // A new counter, already holding the size of its own shared block.
  CountingAllocatorBase();
  // Copies, moves included, share the counter: a container may move its
  // allocator and still allocate through the moved-from one.
  CountingAllocatorBase(const CountingAllocatorBase& other) = default;
  CountingAllocatorBase(CountingAllocatorBase&& other) : bytes_(other.bytes_) {}
  CountingAllocatorBase& operator=(const CountingAllocatorBase& other) = default;
  CountingAllocatorBase& operator=(CountingAllocatorBase&& other) {
    bytes_ = other.bytes_;
    return *this;
  }

  void* allocate(size_t bytes) { return CountedAllocate(bytes, bytes_.get()); }
  void deallocate(void* block, size_t /*bytes*/) { CountedDeallocate(block, bytes_.get()); }

  int64 bytes_used() const { return *bytes_; }

  // The allocated size of one counter's shared block.
  static int64 shared_ptr_bytes();

 protected:
  bool SharesCounterWith(const CountingAllocatorBase& other) const {
    return bytes_ == other.bytes_;
  }

 private:
  static void Initialize();

  std::shared_ptr<int64> bytes_;
};

}  // namespace internal

template <typename T>
class CountingAllocator : public internal::CountingAllocatorBase {
 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using pointer = T*;
  using const_pointer = const T*;
  using reference = T&;
  using const_reference = const T&;
  template <typename U>
  struct rebind {
    using other = CountingAllocator<U>;
  };

  CountingAllocator() = default;
  CountingAllocator(const CountingAllocator& other) = default;
  template <typename U>
  CountingAllocator(const CountingAllocator<U>& other)  // NOLINT
      : internal::CountingAllocatorBase(other) {}
  ~CountingAllocator() = default;

  T* allocate(size_type n, const void* /*hint*/ = nullptr) {
    return static_cast<T*>(internal::CountingAllocatorBase::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_type n) {
    internal::CountingAllocatorBase::deallocate(p, n * sizeof(T));
  }
  size_type max_size() const { return std::numeric_limits<size_type>::max() / sizeof(T); }

  // Allocators are interchangeable only when they count into one counter.
  template <typename U>
  bool operator==(const CountingAllocator<U>& other) const {
    return SharesCounterWith(other);
  }
  template <typename U>
  bool operator!=(const CountingAllocator<U>& other) const {
    return !SharesCounterWith(other);
  }
};

}  // namespace util
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_UTIL_COUNTING_ALLOCATOR_H_
