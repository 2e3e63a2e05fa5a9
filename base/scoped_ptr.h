// scoped_ptr, the sole owner of one heap object (or, for scoped_ptr<E[]>,
// one heap array), deleted when the owner is reset or destroyed:
//
//   scoped_ptr<Callback> done(NewCallback(...));
//   done->Run();                 // fatal on an empty owner
//   Callback* raw = done.release();
//
// It cannot be copied or assigned. It is one pointer wide: an empty deleter
// takes no space. Resetting an owner to the object it already owns is fatal
// rather than a double delete. An owner belongs to one thread at a time.
#ifndef BASE_SCOPED_PTR_H_
#define BASE_SCOPED_PTR_H_

#include <assert.h>

#include "base/scoped_ptr_internals.h"

// Owns one C, deleted through D.
template <typename C, typename D = base::internal::DefaultDeleter<C>>
class scoped_ptr {
 public:
  scoped_ptr() : impl_(nullptr) {}
  explicit scoped_ptr(C* p) : impl_(p) {}
  scoped_ptr(const scoped_ptr&) = delete;
  scoped_ptr& operator=(const scoped_ptr&) = delete;

  void reset(C* p) { impl_.reset(p); }
  C* get() const { return impl_.get(); }
  // The pointer, now the caller's; the owner is empty and deletes nothing.
  C* release() { return impl_.release(); }

  // Fatal on an empty owner.
  C* operator->() const {
    CheckNotEmpty(__PRETTY_FUNCTION__);
    return impl_.get();
  }
  C& operator*() const {
    CheckNotEmpty(__PRETTY_FUNCTION__);
    return *impl_.get();
  }
  bool operator==(const C* p) const { return impl_.get() == p; }

 private:
  void CheckNotEmpty(const char* function) const {
    if (impl_.get() == nullptr) {
      __assert_fail("impl_.get() != __null", "base/scoped_ptr", __LINE__, function);
    }
  }

  base::internal::scoped_ptr_impl<C, D> impl_;
};

// Owns one array of C, deleted with delete[].
template <typename C, typename D>
class scoped_ptr<C[], D> {
 public:
  scoped_ptr() : impl_(nullptr) {}
  template <typename U>
  explicit scoped_ptr(U* p) : impl_(p) {}
  scoped_ptr(const scoped_ptr&) = delete;
  scoped_ptr& operator=(const scoped_ptr&) = delete;

  C* get() const { return impl_.get(); }
  void reset() { impl_.reset(nullptr); }
  template <typename U>
  void reset(U* p) {
    impl_.reset(p);
  }

 private:
  base::internal::scoped_ptr_impl<C[], D> impl_;
};

#endif  // BASE_SCOPED_PTR_H_
