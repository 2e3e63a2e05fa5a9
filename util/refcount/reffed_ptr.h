// reffed_ptr, a holder of one reference to an object of any class with
// Ref() and Unref(): it gives the reference back when it is destroyed,
// reset or assigned, or hands it to the caller with release().
//
//   reffed_ptr<Shared> p(new Shared, ADOPT_REFERENCE);  // takes the creator's
//   reffed_ptr<Shared> q = p;                            // Ref()
//   q.reset(nullptr, ADD_REFERENCE);                     // Unref()
//
// One holder is used by one thread at a time; different holders of one
// object may be used by different threads as far as T's count allows.
#ifndef UTIL_REFCOUNT_REFFED_PTR_H_
#define UTIL_REFCOUNT_REFFED_PTR_H_

#include <assert.h>

#include <cstddef>
#include <utility>

// What a reffed_ptr does with a pointer handed in.
enum RefTakingMode {
  ADD_REFERENCE = 0,    // the caller keeps its reference; the holder takes one
  ADOPT_REFERENCE = 1,  // the caller hands its reference over
};

// Owns one reference to a T, or nothing.
template <typename T>
class reffed_ptr {
 public:
  reffed_ptr() : ptr_(nullptr) {}
  reffed_ptr(std::nullptr_t) : ptr_(nullptr) {}  // NOLINT: implicit on purpose
  reffed_ptr(T* p, RefTakingMode mode) : ptr_(p) {
    if (p != nullptr && mode == ADD_REFERENCE) p->Ref();
  }
  reffed_ptr(const reffed_ptr& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) ptr_->Ref();
  }
  reffed_ptr(reffed_ptr&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  ~reffed_ptr() {
    if (ptr_ != nullptr) ptr_->Unref();
  }

  // Self-assignment is safe: the copy's reference is taken before the old
  // one is dropped.
  reffed_ptr& operator=(const reffed_ptr& other) {
    reffed_ptr copy(other);
    reset(copy.release(), ADOPT_REFERENCE);
    return *this;
  }

  // Holds p as mode says, then drops the reference held before.
  void reset(T* p, RefTakingMode mode) {
    reffed_ptr temp(p, mode);
    swap(temp);
  }
  // The pointer, with its reference now the caller's; the holder is empty.
  T* release() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }
  void swap(reffed_ptr& other) noexcept { std::swap(ptr_, other.ptr_); }

  T* get() const { return ptr_; }
  // Fatal on an empty holder.
  T* operator->() const {
    if (ptr_ == nullptr) __assert_fail("ptr_ != nullptr", __FILE__, __LINE__, __PRETTY_FUNCTION__);
    return ptr_;
  }

 private:
  T* ptr_;  // stands for one reference when non-null
};

#endif  // UTIL_REFCOUNT_REFFED_PTR_H_
