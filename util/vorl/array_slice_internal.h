// The representation behind vorl::ArraySlice and vorl::MutableArraySlice
// (util/vorl/array_slice.h): a pointer and a length, and the test that
// admits a container as the source of a slice.
#ifndef UTIL_VORL_ARRAY_SLICE_INTERNAL_H_
#define UTIL_VORL_ARRAY_SLICE_INTERNAL_H_

#include <stddef.h>

#include <concepts>

#include "base/logging.h"

namespace vorl {
namespace array_slice_internal {

// A container c whose c.data() gives pointers convertible to Pointer and
// whose c.size() gives a count. The count may be any integer type (a
// repeated field counts in int); it is widened.
template <typename C, typename Pointer>
concept HasDataAndSize = requires(C& c) {
  { c.data() } -> std::convertible_to<Pointer>;
  { c.size() } -> std::convertible_to<size_t>;
};

// Two words: the first viewed element (pointer to T, which is const for a
// read-only slice) and the element count.
template <typename T>
class ArraySliceImplBase {
 public:
  typedef T* pointer;
  typedef T& reference;

  ArraySliceImplBase(pointer array, size_t length) : ptr_(array), length_(length) {}

  pointer data() const { return ptr_; }
  size_t size() const { return length_; }
  void clear() {
    ptr_ = nullptr;
    length_ = 0;
  }

  reference operator[](size_t i) const { return ptr_[i]; }
  reference at(size_t i) const {
    CHECK_LT(i, length_);
    return ptr_[i];
  }
  reference front() const {
    CHECK_GT(length_, 0);
    return ptr_[0];
  }

 private:
  pointer ptr_;
  size_t length_;
};

// A read-only view.
template <typename T>
class ArraySliceImpl : public ArraySliceImplBase<const T> {
 public:
  using ArraySliceImplBase<const T>::ArraySliceImplBase;
};

// A writable view.
template <typename T>
class MutableArraySliceImpl : public ArraySliceImplBase<T> {
 public:
  using ArraySliceImplBase<T>::ArraySliceImplBase;
};

}  // namespace array_slice_internal
}  // namespace vorl

#endif  // UTIL_VORL_ARRAY_SLICE_INTERNAL_H_
