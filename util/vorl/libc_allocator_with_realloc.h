// The allocator of the hash tables: memory straight from the C library's
// malloc, realloc and free, plus `reallocate`, which resizes a block in
// place where the C library can and moves its bytes otherwise.
//
//   libc_allocator_with_realloc<Bucket> alloc;
//   Bucket* p = alloc.allocate(16);
//   p = alloc.reallocate(p, 32);   // null on failure; p then stays valid
//   alloc.deallocate(p, 32);
//
// Stateless: every instance, for any element type, may free or resize what
// any other allocated. Nothing is zeroed, and counts are not checked against
// max_size(): callers keep them in range. Thread-safe as malloc is.
#ifndef UTIL_VORL_LIBC_ALLOCATOR_WITH_REALLOC_H_
#define UTIL_VORL_LIBC_ALLOCATOR_WITH_REALLOC_H_

#include <stddef.h>
#include <stdlib.h>

#include <limits>
#include <new>

template <class T>
class libc_allocator_with_realloc {
 public:
  typedef T value_type;
  typedef size_t size_type;
  typedef ptrdiff_t difference_type;
  typedef T* pointer;
  typedef const T* const_pointer;
  typedef T& reference;
  typedef const T& const_reference;

  template <class U>
  struct rebind {
    typedef libc_allocator_with_realloc<U> other;
  };

  libc_allocator_with_realloc() {}
  libc_allocator_with_realloc(const libc_allocator_with_realloc&) {}
  template <class U>
  libc_allocator_with_realloc(const libc_allocator_with_realloc<U>&) {}
  ~libc_allocator_with_realloc() {}

  // malloc of n elements; null when the C library has no memory.
  pointer allocate(size_type n, const void* = nullptr) {
    return static_cast<pointer>(malloc(n * sizeof(value_type)));
  }
  void deallocate(pointer p, size_type) { free(p); }
  // realloc to n elements. The bytes move as they are, so live elements
  // survive only if they survive a byte copy.
  pointer reallocate(pointer p, size_type n) {
    return static_cast<pointer>(
        realloc(static_cast<void*>(p), n * sizeof(value_type)));
  }

  size_type max_size() const {
    return std::numeric_limits<size_type>::max() / sizeof(value_type);
  }

  void construct(pointer p, const value_type& val) { new (p) value_type(val); }
  void destroy(pointer p) { p->~value_type(); }
};

// Stateless: every two allocators can free each other's blocks.
template <class T, class U>
inline bool operator==(const libc_allocator_with_realloc<T>&,
                       const libc_allocator_with_realloc<U>&) {
  return true;
}
template <class T, class U>
inline bool operator!=(const libc_allocator_with_realloc<T>&,
                       const libc_allocator_with_realloc<U>&) {
  return false;
}

#endif  // UTIL_VORL_LIBC_ALLOCATOR_WITH_REALLOC_H_
