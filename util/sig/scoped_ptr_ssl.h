// scoped_ptr_tessel_void<T, FreeFunc>: the sole owner of one object of the
// crypto library, given back through the library's own free function for
// its type when the owner ends or takes another object:
//
//   scoped_ptr_tessel_void<ec_point_st, EC_POINT_free> point(EC_POINT_new(group));
//   if (!Encode(point.get())) return false;         // freed on every path
//   return point.release();                         // or handed on
//
// The free function is never called with null. An owner belongs to one
// thread at a time.
#ifndef UTIL_SIG_SCOPED_PTR_SSL_H_
#define UTIL_SIG_SCOPED_PTR_SSL_H_

#include "base/logging.h"

template <typename T, void (*FreeFunc)(T*)>
class scoped_ptr_tessel_void {
 public:
  // Takes ownership; null makes an empty owner.
  explicit scoped_ptr_tessel_void(T* p = nullptr) : ptr_(p) {}
  scoped_ptr_tessel_void(const scoped_ptr_tessel_void&) = delete;
  scoped_ptr_tessel_void& operator=(const scoped_ptr_tessel_void&) = delete;
  ~scoped_ptr_tessel_void() {
    if (ptr_ != nullptr) FreeFunc(ptr_);
  }

  T* get() const { return ptr_; }
  // Unchecked: an empty owner gives null.
  T* operator->() const { return ptr_; }

  // Frees the current object, if any, then owns p. Handing back the object
  // already owned would free it before storing it: that is a fatal check.
  void reset(T* p) {
    CHECK(p == nullptr || p != ptr_) << "reset to the object already owned";
    if (ptr_ != nullptr) FreeFunc(ptr_);
    ptr_ = p;
  }

  // The caller becomes responsible for freeing the object.
  T* release() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 private:
  T* ptr_;  // owned; null when empty
};

#endif  // UTIL_SIG_SCOPED_PTR_SSL_H_
