// vorl::InlinedVector<T, N, A>: a growable array that keeps up to N
// elements inside the object and moves them to one heap buffer, obtained
// from A, only when more are needed. A short list then costs no allocation.
//
//   vorl::InlinedVector<Handler*, 4> waiting;
//   waiting.push_back(h);                  // inline until the fifth element
//   for (Handler* w : waiting) w->Run();
//
// Elements are always contiguous, so iterators are element pointers and a
// slice can view data() and size(). Growth doubles the capacity: leaving
// the inline slots gives 2N, then 4N, and so on. Elements that change
// storage are copied, never moved, and the old ones destroyed. The heap
// buffer is kept until clear() or destruction (or a swap with an inline
// vector); pop_back, erase and a smaller resize never shrink it. Every
// range of slots whose elements are destroyed is overwritten with bytes
// 0xAB, so a stale pointer reads a recognisable pattern.
//
// Preconditions are CHECKed: indexing at or past size(), front/back/
// pop_back on an empty vector, and ranges outside the elements end the
// process. There is no assignment operator and no move constructor (a
// moved vector is copied).
//
// Not thread-safe: a vector belongs to one thread or to its owner's lock.
#ifndef UTIL_VORL_INLINED_VECTOR_H_
#define UTIL_VORL_INLINED_VECTOR_H_

#include <stddef.h>
#include <string.h>

#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

#include "base/logging.h"
#include "base/macros.h"
#include "util/vorl/manual_constructor.h"

namespace vorl {

template <typename T, int N, typename A = std::allocator<T>>
class InlinedVector {
  static_assert(N >= 1, "an InlinedVector needs at least one inline slot");

 public:
  typedef A allocator_type;
  typedef T value_type;
  typedef T* pointer;
  typedef const T* const_pointer;
  typedef T& reference;
  typedef const T& const_reference;
  typedef size_t size_type;
  typedef ptrdiff_t difference_type;
  typedef T* iterator;
  typedef const T* const_iterator;

  InlinedVector() : allocator_and_tag_(A()) {}

  // n value-initialised elements: inline when n <= N, else in a heap buffer
  // of exactly n slots.
  explicit InlinedVector(size_t n) : allocator_and_tag_(A()) { InitAssign(n); }

  InlinedVector(std::initializer_list<T> init, const A& alloc = A())
      : allocator_and_tag_(alloc) {
    AppendRange(init.begin(), init.end());
  }

  // The copy's capacity follows from v.size(), not v.capacity().
  InlinedVector(const InlinedVector& v) : allocator_and_tag_(v.allocator()) {
    reserve(v.size());
    if (allocated()) {
      UninitializedCopyAllocated(v.begin(), v.end(), allocated_space());
    } else {
      UninitializedCopyInlined(v.begin(), v.end(), inlined_space());
    }
    set_size_internal(v.size());
  }

  InlinedVector& operator=(const InlinedVector&) = delete;

  ~InlinedVector() { clear(); }

  size_t size() const {
    return allocated() ? allocation().size() : tag().size();
  }
  bool empty() const { return size() == 0; }
  size_t capacity() const {
    return allocated() ? allocation().capacity() : static_cast<size_t>(N);
  }

  T* data() { return allocated() ? allocated_space() : inlined_space(); }
  const T* data() const {
    return allocated() ? allocated_space() : inlined_space();
  }
  T* mutable_array() { return data(); }
  const T* array() const { return data(); }

  T* begin() { return data(); }
  const T* begin() const { return data(); }
  T* end() { return data() + size(); }
  const T* end() const { return data() + size(); }

  T& operator[](size_t i) {
    CHECK_LT(i, size());
    return data()[i];
  }
  const T& operator[](size_t i) const {
    CHECK_LT(i, size());
    return data()[i];
  }
  T& at(size_t i) {
    CHECK_LT(i, size());
    return data()[i];
  }
  const T& at(size_t i) const {
    CHECK_LT(i, size());
    return data()[i];
  }

  T& front() {
    CHECK(!empty());
    return at(0);
  }
  const T& front() const {
    CHECK(!empty());
    return at(0);
  }
  T& back() {
    CHECK(!empty());
    return at(size() - 1);
  }

  void push_back(const T& v) {
    const size_t s = size();
    CHECK_LE(s, capacity());
    if (PREDICT_FALSE(s == capacity())) {
      GrowAndPushBack(v);
      return;
    }
    CHECK_LT(s, capacity());
    if (allocated()) {
      ConstructAllocated(allocated_space() + s, v);
    } else {
      ConstructInlined(inlined_space() + s, v);
    }
    set_size_internal(s + 1);
  }

  void pop_back() {
    CHECK(!empty());
    const size_t s = size();
    if (allocated()) {
      DestroyAllocated(allocated_space() + s - 1, allocated_space() + s);
    } else {
      DestroyInlined(inlined_space() + s - 1, inlined_space() + s);
    }
    set_size_internal(s - 1);
  }

  // Removes the element at pos; returns pos, now at the element that
  // followed it (or end()).
  T* erase(T* pos) {
    CHECK_LT(pos, end());
    CHECK_GE(pos, begin());
    T* const last = end();
    for (T* p = pos + 1; p != last; ++p) p[-1] = *p;
    pop_back();
    return pos;
  }

  // Removes [first, last); returns first.
  T* erase(T* first, T* last);

  // Cuts to n elements, or appends value-initialised ones up to n.
  void resize(size_t n);

  // Makes capacity() at least n; never lowers it.
  void reserve(size_t n) {
    if (n > capacity()) EnlargeBy(n - size());
  }

  // Destroys every element, gives back a heap buffer and returns to the
  // inline slots with size 0.
  void clear() {
    const size_t s = size();
    if (allocated()) {
      DestroyAllocated(allocated_space(), allocated_space() + s);
      allocation().Dealloc(allocator());
    } else {
      DestroyInlined(inlined_space(), inlined_space() + s);
    }
    tag() = Tag();
  }

  // Exchanges contents and allocators. Two heap buffers are exchanged
  // without touching an element; otherwise the inline elements are copied.
  void swap(InlinedVector& other);

  A& allocator() { return allocator_and_tag_.allocator(); }
  const A& allocator() const { return allocator_and_tag_.allocator(); }

 private:
  typedef std::allocator_traits<A> StdTraits;

  // Element construction and destruction in the heap buffer.
  struct AllocatorTraits {
    static T* allocate(A& a, size_t n) { return StdTraits::allocate(a, n); }
    static void deallocate(A& a, T* p, size_t n) { StdTraits::deallocate(a, p, n); }
    static void construct(A& a, T* p, const T& v) { StdTraits::construct(a, p, v); }
    static void construct(A& a, T* p) { StdTraits::construct(a, p); }
    static void destroy(A& a, T* p) { StdTraits::destroy(a, p); }
  };

  // The storage mode and the inline size in one word: the inline element
  // count, or all ones when the elements live in the heap buffer.
  class Tag {
   public:
    Tag() : word_(0) {}
    size_t size() const { return word_; }
    void set_size(size_t n) { word_ = n; }
    bool allocated() const { return word_ == kAllocated; }
    void set_allocated() { word_ = kAllocated; }

   private:
    static constexpr size_t kAllocated = ~static_cast<size_t>(0);
    size_t word_;
  };

  // The heap record, laid over the inline slots while allocated.
  class Allocation {
   public:
    Allocation(A& a, size_t capacity)
        : size_(0), capacity_(capacity), buffer_(AllocatorTraits::allocate(a, capacity)) {}
    // Returns the buffer; destroys no element.
    void Dealloc(A& a) { AllocatorTraits::deallocate(a, buffer_, capacity_); }
    size_t size() const { return size_; }
    void set_size(size_t n) { size_ = n; }
    size_t capacity() const { return capacity_; }
    T* buffer() const { return buffer_; }

   private:
    size_t size_;
    size_t capacity_;
    T* buffer_;
  };

  // The allocator, as an empty base where it is stateless, and the tag.
  class AllocatorAndTag : private A {
   public:
    explicit AllocatorAndTag(const A& a, Tag t = Tag()) : A(a), tag_(t) {}
    A& allocator() { return *this; }
    const A& allocator() const { return *this; }
    Tag& tag() { return tag_; }
    const Tag& tag() const { return tag_; }

   private:
    Tag tag_;
  };

  bool allocated() const { return tag().allocated(); }
  Tag& tag() { return allocator_and_tag_.tag(); }
  const Tag& tag() const { return allocator_and_tag_.tag(); }
  Allocation& allocation() { return *allocation_; }
  const Allocation& allocation() const { return *allocation_; }
  T* inlined_space() { return inlined_[0].get(); }
  const T* inlined_space() const { return inlined_[0].get(); }
  T* allocated_space() const { return allocation().buffer(); }

  void set_size_internal(size_t n) {
    if (allocated()) {
      allocation().set_size(n);
    } else {
      tag().set_size(n);
    }
  }
  void set_allocated() { tag().set_allocated(); }
  void init_allocation(const Allocation& a) { allocation_.Init(a); }

  void ResetAllocation(Allocation new_allocation);
  ATTRIBUTE_NOINLINE void GrowAndPushBack(const T& v);
  void EnlargeBy(size_t delta);
  void InitAssign(size_t n);
  void AppendRange(const T* first, const T* last);

  static void ConstructInlined(T* p, const T& v) { ::new (static_cast<void*>(p)) T(v); }
  static void UninitializedCopyInlined(const T* src, const T* src_last, T* dst) {
    for (; src != src_last; ++src, ++dst) ConstructInlined(dst, *src);
  }
  static void UninitializedFillInlined(T* dst, T* dst_last) {
    for (; dst != dst_last; ++dst) ::new (static_cast<void*>(dst)) T();
  }
  static void DestroyInlined(T* p, T* last) {
    for (T* q = p; q != last; ++q) q->~T();
    FillDestroyed(p, last);
  }

  void ConstructAllocated(T* p, const T& v) { AllocatorTraits::construct(allocator(), p, v); }
  void UninitializedCopyAllocated(const T* src, const T* src_last, T* dst) {
    for (; src != src_last; ++src, ++dst) ConstructAllocated(dst, *src);
  }
  void UninitializedFillAllocated(T* dst, T* dst_last) {
    for (; dst != dst_last; ++dst) AllocatorTraits::construct(allocator(), dst);
  }
  void DestroyAllocated(T* p, T* last) {
    for (T* q = p; q != last; ++q) AllocatorTraits::destroy(allocator(), q);
    FillDestroyed(p, last);
  }

  // Marks the slots of destroyed elements with the byte 0xAB.
  static void FillDestroyed(T* p, T* last) {
    if (p != last) {
      memset(static_cast<void*>(p), 0xAB, static_cast<size_t>(last - p) * sizeof(T));
    }
  }

  AllocatorAndTag allocator_and_tag_;
  union {
    ManualConstructor<T> inlined_[N];
    ManualConstructor<Allocation> allocation_;
  };
};

template <typename T, int N, typename A>
T* InlinedVector<T, N, A>::erase(T* first, T* last) {
  CHECK_LE(begin(), first);
  CHECK_LE(first, last);
  CHECK_LE(last, end());
  const size_t s = size();
  const size_t k = static_cast<size_t>(last - first);
  T* const old_end = end();
  T* dst = first;
  for (T* src = last; src != old_end; ++src, ++dst) *dst = *src;
  if (allocated()) {
    DestroyAllocated(allocated_space() + s - k, allocated_space() + s);
  } else {
    DestroyInlined(inlined_space() + s - k, inlined_space() + s);
  }
  set_size_internal(s - k);
  return first;
}

template <typename T, int N, typename A>
void InlinedVector<T, N, A>::resize(size_t n) {
  const size_t s = size();
  if (n < s) {
    erase(begin() + n, end());
    return;
  }
  reserve(n);
  CHECK_GE(capacity(), n);
  if (allocated()) {
    UninitializedFillAllocated(allocated_space() + s, allocated_space() + n);
  } else {
    UninitializedFillInlined(inlined_space() + s, inlined_space() + n);
  }
  set_size_internal(n);
}

template <typename T, int N, typename A>
void InlinedVector<T, N, A>::ResetAllocation(Allocation new_allocation) {
  if (allocated()) {
    DestroyAllocated(allocated_space(), allocated_space() + allocation().size());
    CHECK_EQ(begin(), allocated_space());
    allocation().Dealloc(allocator());
    allocation() = new_allocation;
  } else {
    DestroyInlined(inlined_space(), inlined_space() + tag().size());
    init_allocation(new_allocation);
    set_allocated();
  }
}

template <typename T, int N, typename A>
void InlinedVector<T, N, A>::GrowAndPushBack(const T& v) {
  CHECK_EQ(size(), capacity());
  const size_t s = size();
  Allocation new_allocation(allocator(), 2 * capacity());
  new_allocation.set_size(s + 1);
  UninitializedCopyAllocated(data(), data() + s, new_allocation.buffer());
  // Before the old storage is touched, so v may be one of its elements.
  ConstructAllocated(new_allocation.buffer() + s, v);
  ResetAllocation(new_allocation);
}

template <typename T, int N, typename A>
void InlinedVector<T, N, A>::EnlargeBy(size_t delta) {
  const size_t s = size();
  CHECK_LE(s, capacity());
  size_t target = s + delta;
  if (target < static_cast<size_t>(N)) target = N;
  // Doubling from any capacity reaches every count the allocator can give.
  CHECK_LE(target, StdTraits::max_size(allocator())) << "InlinedVector cannot hold "
                                                     << target << " elements";
  size_t new_capacity = capacity();
  while (new_capacity < target) new_capacity <<= 1;
  Allocation new_allocation(allocator(), new_capacity);
  new_allocation.set_size(s);
  UninitializedCopyAllocated(data(), data() + s, new_allocation.buffer());
  ResetAllocation(new_allocation);
}

template <typename T, int N, typename A>
void InlinedVector<T, N, A>::InitAssign(size_t n) {
  if (n <= static_cast<size_t>(N)) {
    UninitializedFillInlined(inlined_space(), inlined_space() + n);
  } else {
    Allocation new_allocation(allocator(), n);
    init_allocation(new_allocation);
    set_allocated();
    UninitializedFillAllocated(allocated_space(), allocated_space() + n);
  }
  set_size_internal(n);
}

template <typename T, int N, typename A>
void InlinedVector<T, N, A>::AppendRange(const T* first, const T* last) {
  const size_t s = size();
  const size_t d = static_cast<size_t>(last - first);
  reserve(s + d);
  if (allocated()) {
    UninitializedCopyAllocated(first, last, allocated_space() + s);
  } else {
    UninitializedCopyInlined(first, last, inlined_space() + s);
  }
  set_size_internal(s + d);
}

template <typename T, int N, typename A>
void InlinedVector<T, N, A>::swap(InlinedVector& other) {
  if (this == &other) return;
  using std::swap;
  if (allocated() && other.allocated()) {
    swap(tag(), other.tag());
    swap(allocation(), other.allocation());
    swap(allocator(), other.allocator());
    return;
  }
  if (!allocated() && !other.allocated()) {
    InlinedVector* a = this;
    InlinedVector* b = &other;
    if (a->size() < b->size()) swap(a, b);
    const size_t a_size = a->size();
    const size_t b_size = b->size();
    CHECK_GE(a_size, b_size);
    for (size_t i = 0; i < b_size; ++i) {
      swap(a->inlined_space()[i], b->inlined_space()[i]);
    }
    UninitializedCopyInlined(a->inlined_space() + b_size, a->inlined_space() + a_size,
                             b->inlined_space() + b_size);
    DestroyInlined(a->inlined_space() + b_size, a->inlined_space() + a_size);
    swap(a->tag(), b->tag());
    swap(a->allocator(), b->allocator());
    CHECK_EQ(b->size(), a_size);
    CHECK_EQ(a->size(), b_size);
    return;
  }
  // One inline (a), one allocated (b): the heap buffer changes owner and
  // a's elements are copied into b's inline slots.
  InlinedVector* a = this;
  InlinedVector* b = &other;
  if (a->allocated()) swap(a, b);
  CHECK(!a->allocated());
  CHECK(b->allocated());
  const size_t a_size = a->size();
  const size_t b_size = b->size();
  swap(a->tag(), b->tag());
  const Allocation b_allocation = b->allocation();
  UninitializedCopyInlined(a->inlined_space(), a->inlined_space() + a_size, b->inlined_space());
  DestroyInlined(a->inlined_space(), a->inlined_space() + a_size);
  a->init_allocation(b_allocation);
  if (a->allocator() != b->allocator()) swap(a->allocator(), b->allocator());
  CHECK_EQ(b->size(), a_size);
  CHECK_EQ(a->size(), b_size);
}

}  // namespace vorl

#endif  // UTIL_VORL_INLINED_VECTOR_H_
