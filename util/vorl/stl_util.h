// Small helpers around the standard containers that the whole tree shares:
// emptying containers that own the objects their pointers point to (at
// once or at the end of a scope), intersecting sorted sets, and growing,
// clearing or exposing strings and vectors.
//
//   STLDeleteElements(&children);      // deletes each pointee, then clears
//   STLDeleteValues(&by_name);         // the same for the mapped pointers
//   ValueDeleter d(&temp);             // STLDeleteValues(&temp) at scope end
//   std::set<int> both = STLSetIntersection(a, b);
//   std::vector<int, STLCountingAllocator<int>> v{STLCountingAllocator<int>(&bytes)};
//
//   STLStringResizeUninitialized(&s, old_size + n);
//   memcpy(&s[old_size], data, n);
//
// Pure functions of their arguments; the container must not be shared with
// another thread during the call.
#ifndef UTIL_VORL_STL_UTIL_H_
#define UTIL_VORL_STL_UTIL_H_

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "util/vorl/iterator_view.h"

// Deletes every object pointed to in [begin, end), skipping nulls; the
// container is left as it is. Each iterator is advanced before its pointee
// dies, so a container ordered or hashed by the pointers can be walked.
template <typename ForwardIterator>
void STLDeleteContainerPointers(ForwardIterator begin, ForwardIterator end) {
  while (begin != end) {
    ForwardIterator temp = begin;
    ++begin;
    delete *temp;
  }
}

// The same for the mapped pointer of each (key, pointer) pair; keys are
// untouched.
template <typename ForwardIterator>
void STLDeleteContainerPairSecondPointers(ForwardIterator begin, ForwardIterator end) {
  while (begin != end) {
    ForwardIterator temp = begin;
    ++begin;
    delete temp->second;
  }
}

// Deletes every pointee of *container, then clears it; null does nothing.
template <typename Container>
void STLDeleteElements(Container* container) {
  if (container == nullptr) return;
  STLDeleteContainerPointers(container->begin(), container->end());
  container->clear();
}

// Deletes every mapped pointee of *container, then clears it; null does
// nothing.
template <typename Container>
void STLDeleteValues(Container* container) {
  if (container == nullptr) return;
  STLDeleteContainerPairSecondPointers(container->begin(), container->end());
  container->clear();
}

namespace stl_util_internal {

// The standard string (in this language version) cannot grow without
// writing its new bytes, yet producers that were lent a string's spare
// capacity have already written them. The string's private length setter
// is reached through an explicit instantiation, which may name private
// members; it sets the length and the terminating NUL and nothing else.
struct StringSetLengthTag {
  typedef void (std::string::*type)(std::string::size_type);
  friend type StringSetLength(StringSetLengthTag);
};
template <typename Tag, typename Tag::type kMember>
struct PrivateMember {
  friend typename Tag::type StringSetLength(Tag) { return kMember; }
};
template struct PrivateMember<StringSetLengthTag, &std::string::_M_set_length>;

inline void ResizeUninitialized(std::string* s, size_t new_size) {
  if (new_size > s->capacity()) s->reserve(new_size);
  (s->*StringSetLength(StringSetLengthTag()))(new_size);
}
template <typename String>
inline void ResizeUninitialized(String* s, size_t new_size) {
  s->resize(new_size);
}

}  // namespace stl_util_internal

// Sets the size of *s to new_size. Bytes up to the old size are kept; the
// bytes added at the end are not written: whatever the caller already
// placed in the string's reserved storage stays, and otherwise the caller
// fills them. Growth takes at most one allocation.
template <typename String>
inline void STLStringResizeUninitialized(String* s, size_t new_size) {
  stl_util_internal::ResizeUninitialized(s, new_size);
}

// Raises the capacity of *s to n when it is below n; a larger capacity is
// left as it is.
inline void STLStringReserveIfNeeded(std::string* s, size_t n) {
  if (s->capacity() < n) s->reserve(n);
}

// Replaces the contents of *s with the n bytes at data: the string is sized
// to exactly n and the bytes copied once. data may point into *s.
template <typename String>
inline void STLAssignToString(String* s, const char* data, size_t n) {
  s->assign(data, n);
}

// Appends the n bytes at data to *s: nothing for n == 0, otherwise at most
// one growth and one copy. data may point into *s.
template <typename String>
inline void STLAppendToString(String* s, const char* data, size_t n) {
  if (n == 0) return;
  s->append(data, n);
}

// Guards that empty a container of owning pointers when they are destroyed.
// The container must outlive the guard.
class BaseDeleter {
 public:
  virtual ~BaseDeleter() {}
  BaseDeleter(const BaseDeleter&) = delete;
  BaseDeleter& operator=(const BaseDeleter&) = delete;

 protected:
  BaseDeleter() {}
};

template <typename Container>
class TemplatedElementDeleter : public BaseDeleter {
 public:
  explicit TemplatedElementDeleter(Container* c) : container_(c) {}
  ~TemplatedElementDeleter() override { STLDeleteElements(container_); }

 private:
  Container* container_;
};

template <typename Container>
class TemplatedValueDeleter : public BaseDeleter {
 public:
  explicit TemplatedValueDeleter(Container* c) : container_(c) {}
  ~TemplatedValueDeleter() override { STLDeleteValues(container_); }

 private:
  Container* container_;
};

// STLDeleteElements on the container at the end of the scope.
class ElementDeleter {
 public:
  template <typename Container>
  explicit ElementDeleter(Container* c) : deleter_(new TemplatedElementDeleter<Container>(c)) {}
  ElementDeleter(const ElementDeleter&) = delete;
  ElementDeleter& operator=(const ElementDeleter&) = delete;
  ~ElementDeleter() { delete deleter_; }

 private:
  BaseDeleter* deleter_;
};

// STLDeleteValues on the container at the end of the scope.
class ValueDeleter {
 public:
  template <typename Container>
  explicit ValueDeleter(Container* c) : deleter_(new TemplatedValueDeleter<Container>(c)) {}
  ValueDeleter(const ValueDeleter&) = delete;
  ValueDeleter& operator=(const ValueDeleter&) = delete;
  ~ValueDeleter() { delete deleter_; }

 private:
  BaseDeleter* deleter_;
};

// Calls release on every element of the vector, in order, at the end of
// the scope; the vector itself is left as it is.
template <typename T>
class AutoFreeVectorElements {
 public:
  AutoFreeVectorElements(std::vector<T>* v, void (*release)(T)) : v_(v), release_(release) {}
  AutoFreeVectorElements(const AutoFreeVectorElements&) = delete;
  AutoFreeVectorElements& operator=(const AutoFreeVectorElements&) = delete;
  ~AutoFreeVectorElements() {
    for (T& element : *v_) release_(element);
  }

 private:
  std::vector<T>* v_;
  void (*release_)(T);
};

// A standard allocator that adds the bytes of every allocation to a
// counter the caller owns and subtracts them on deallocation. Copies and
// the allocators a container derives for its nodes and buckets share the
// counter, which is not atomic: its containers belong to one thread at a
// time.
template <typename T, typename Alloc = std::allocator<T>>
class STLCountingAllocator : public Alloc {
 public:
  using value_type = T;
  using size_type = size_t;
  template <typename U>
  struct rebind {
    using other =
        STLCountingAllocator<U, typename std::allocator_traits<Alloc>::template rebind_alloc<U>>;
  };

  explicit STLCountingAllocator(int64_t* bytes_used) : bytes_used_(bytes_used) {}
  template <typename U, typename A>
  STLCountingAllocator(const STLCountingAllocator<U, A>& other)  // NOLINT
      : Alloc(other), bytes_used_(other.bytes_used()) {}

  T* allocate(size_type n, const void* /*hint*/ = nullptr) {
    if (bytes_used_ == nullptr) {
      __assert_fail("bytes_used_ != __null", "util/vorl/stl_util", __LINE__, __PRETTY_FUNCTION__);
    }
    *bytes_used_ += static_cast<int64_t>(n * sizeof(T));
    return Alloc::allocate(n);
  }
  void deallocate(T* p, size_type n) {
    Alloc::deallocate(p, n);
    if (bytes_used_ == nullptr) {
      __assert_fail("bytes_used_ != __null", "util/vorl/stl_util", __LINE__, __PRETTY_FUNCTION__);
    }
    *bytes_used_ -= static_cast<int64_t>(n * sizeof(T));
  }

  int64_t* bytes_used() const { return bytes_used_; }

  template <typename U, typename A>
  bool operator==(const STLCountingAllocator<U, A>& other) const {
    return bytes_used_ == other.bytes_used();
  }

 private:
  int64_t* bytes_used_;  // not owned
};

namespace vorl {
namespace stl_util_internal {

// a < b for two values of one type.
struct TransparentLess {
  template <typename T>
  bool operator()(const T& a, const T& b) const {
    return a < b;
  }
};

}  // namespace stl_util_internal
}  // namespace vorl

// Inserts into *out, at its end, every element of a that is also in b. Both
// inputs must be sorted under compare and neither may be the output; a
// broken precondition fails an assertion.
template <typename In1, typename In2, typename Out, typename Compare>
void STLSetIntersection(const In1& a, const In2& b, Out* out, Compare compare) {
  if (!vorl::is_sorted(a.begin(), a.end(), compare)) {
    __assert_fail("util::vorl::is_sorted(a.begin(), a.end(), compare)", "util/vorl/stl_util",
                  __LINE__, __PRETTY_FUNCTION__);
  }
  if (!vorl::is_sorted(b.begin(), b.end(), compare)) {
    __assert_fail("util::vorl::is_sorted(b.begin(), b.end(), compare)", "util/vorl/stl_util",
                  __LINE__, __PRETTY_FUNCTION__);
  }
  if (static_cast<const void*>(&a) == static_cast<const void*>(out)) {
    __assert_fail("static_cast<const void*>(&a) != static_cast<const void*>(out)",
                  "util/vorl/stl_util", __LINE__, __PRETTY_FUNCTION__);
  }
  if (static_cast<const void*>(&b) == static_cast<const void*>(out)) {
    __assert_fail("static_cast<const void*>(&b) != static_cast<const void*>(out)",
                  "util/vorl/stl_util", __LINE__, __PRETTY_FUNCTION__);
  }
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(*out, out->end()),
                        compare);
}
template <typename In1, typename In2, typename Out>
void STLSetIntersection(const In1& a, const In2& b, Out* out) {
  STLSetIntersection(a, b, out, vorl::stl_util_internal::TransparentLess());
}
template <typename Out, typename In1, typename In2, typename Compare>
Out STLSetIntersectionAs(const In1& a, const In2& b, Compare compare) {
  Out out;
  STLSetIntersection(a, b, &out, compare);
  return out;
}
template <typename Out, typename In1, typename In2>
Out STLSetIntersectionAs(const In1& a, const In2& b) {
  return STLSetIntersectionAs<Out>(a, b, vorl::stl_util_internal::TransparentLess());
}
template <typename In1, typename In2>
In1 STLSetIntersection(const In1& a, const In2& b) {
  return STLSetIntersectionAs<In1>(a, b);
}

// A writable pointer to the first character; null for an empty string.
inline char* string_as_array(std::string* s) { return s->empty() ? nullptr : &*s->begin(); }

template <typename T, typename Allocator>
T* vector_as_array(std::vector<T, Allocator>* v) {
  return v->data();
}

// Empties *s and gives its heap buffer back.
inline void STLClearObject(std::string* s) {
  std::string empty;
  s->swap(empty);
  s->reserve(0);
}

// Empties *s, giving its buffer back only when its capacity is at least
// limit; a smaller buffer is kept for reuse.
inline void STLClearIfBig(std::string* s, size_t limit) {
  if (s->capacity() >= limit) {
    STLClearObject(s);
  } else {
    s->clear();
  }
}

#endif  // UTIL_VORL_STL_UTIL_H_
