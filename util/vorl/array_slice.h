// vorl::ArraySlice<T> and vorl::MutableArraySlice<T>: views of a
// contiguous run of T that somebody else owns, as a pointer and a length.
// Functions take them so that callers can pass a built-in array, a pointer
// and a length, a standard vector, an inlined vector, a repeated field, a
// brace list or another slice without copying.
//
//   double Sum(vorl::ArraySlice<double> values);
//   Sum(samples);          // a std::vector<double>
//   Sum({1.0, 2.5});       // valid for this call only
//
// A slice is two words, passed by value; it never owns, allocates or frees.
// The viewed elements must outlive it. Only front() and at() are checked;
// operator[] is not. A mutable slice's accessors are const yet give
// writable elements: the view is const, not what it shows.
#ifndef UTIL_VORL_ARRAY_SLICE_H_
#define UTIL_VORL_ARRAY_SLICE_H_

#include <stddef.h>

#include <initializer_list>

#include "util/vorl/array_slice_internal.h"

namespace vorl {

template <typename T>
class ArraySlice {
 public:
  typedef T value_type;
  typedef const T* pointer;
  typedef const T* const_pointer;
  typedef const T& reference;
  typedef const T& const_reference;
  typedef const T* iterator;
  typedef const T* const_iterator;
  typedef size_t size_type;

  ArraySlice() : impl_(nullptr, 0) {}
  ArraySlice(const T* array, size_t length) : impl_(array, length) {}
  template <size_t N>
  ArraySlice(const T (&a)[N]) : impl_(a, N) {}  // NOLINT: converts implicitly
  ArraySlice(std::initializer_list<T> v)  // NOLINT: converts implicitly
      : impl_(v.begin(), v.size()) {}
  // Any container with data() and size() whose data converts to const T*:
  // standard and inlined vectors, repeated fields, slices of T or of a
  // less const-qualified T.
  template <typename C>
    requires array_slice_internal::HasDataAndSize<const C, const T*>
  ArraySlice(const C& c)  // NOLINT: converts implicitly
      : impl_(c.data(), static_cast<size_t>(c.size())) {}

  size_t size() const { return impl_.size(); }
  size_t length() const { return impl_.size(); }
  bool empty() const { return impl_.size() == 0; }
  const T* data() const { return impl_.data(); }
  const T* begin() const { return impl_.data(); }
  const T* end() const { return impl_.data() + impl_.size(); }
  // Unchecked.
  const T& operator[](size_t i) const { return impl_[i]; }
  // Fatal on an empty slice.
  const T& front() const { return impl_.front(); }

 private:
  array_slice_internal::ArraySliceImpl<T> impl_;
};

template <typename T>
class MutableArraySlice {
 public:
  typedef T value_type;
  typedef T* pointer;
  typedef T& reference;
  typedef T* iterator;
  typedef size_t size_type;

  MutableArraySlice() : impl_(nullptr, 0) {}
  MutableArraySlice(T* array, size_t length) : impl_(array, length) {}
  template <size_t N>
  MutableArraySlice(T (&a)[N]) : impl_(a, N) {}  // NOLINT: converts implicitly
  // The elements of *c (a standard or inlined vector) as they are now; a
  // later growth of the container is not seen.
  template <typename C>
    requires array_slice_internal::HasDataAndSize<C, T*>
  explicit MutableArraySlice(C* c) : impl_(c->data(), static_cast<size_t>(c->size())) {}

  size_t size() const { return impl_.size(); }
  T* data() const { return impl_.data(); }
  T* begin() const { return impl_.data(); }
  T* end() const { return impl_.data() + impl_.size(); }
  // Unchecked.
  T& operator[](size_t i) const { return impl_[i]; }
  // Fatal when i is not below size().
  T& at(size_t i) const { return impl_.at(i); }
  // Makes this an empty view; the elements are untouched.
  void clear() { impl_.clear(); }

 private:
  array_slice_internal::MutableArraySliceImpl<T> impl_;
};

}  // namespace vorl

#endif  // UTIL_VORL_ARRAY_SLICE_H_
