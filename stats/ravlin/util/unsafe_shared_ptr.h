// UnsafeSharedPtr<T>: a pointer that counts its copies in the object it
// points at (T::IncRef and T::DecRef), with plain, non-atomic counts. The
// object, its table and every pointer to it are used under one lock that
// the caller holds ("unsafe": nothing here synchronises).
//
//   UnsafeSharedPtr<internal::UnsafeSharedStringData> p(data);  // IncRef
//   UnsafeSharedPtr<...> q = p;                                   // IncRef
//   q = nullptr;                                                  // DecRef
//
// A moved-from pointer holds null and may only be destroyed or assigned.
#ifndef STATS_RAVLIN_UTIL_UNSAFE_SHARED_PTR_H_
#define STATS_RAVLIN_UTIL_UNSAFE_SHARED_PTR_H_

namespace stats_ravlin {
namespace util {

template <typename T>
class UnsafeSharedPtr {
 public:
  UnsafeSharedPtr() : ptr_(nullptr) {}
  explicit UnsafeSharedPtr(T* ptr) : ptr_(ptr) {
    if (ptr_ != nullptr) ptr_->IncRef();
  }
  UnsafeSharedPtr(const UnsafeSharedPtr& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) ptr_->IncRef();
  }
  UnsafeSharedPtr(UnsafeSharedPtr&& other) : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  ~UnsafeSharedPtr() {
    if (ptr_ != nullptr) ptr_->DecRef();
  }

  UnsafeSharedPtr& operator=(T* ptr) {
    Reset(ptr);
    return *this;
  }
  UnsafeSharedPtr& operator=(const UnsafeSharedPtr& other) {
    Reset(other.ptr_);
    return *this;
  }
  UnsafeSharedPtr& operator=(UnsafeSharedPtr&& other) {
    if (this == &other) return *this;
    if (ptr_ != nullptr) ptr_->DecRef();
    ptr_ = other.ptr_;
    other.ptr_ = nullptr;
    return *this;
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }

  bool operator==(const UnsafeSharedPtr& other) const { return ptr_ == other.ptr_; }
  bool operator!=(const UnsafeSharedPtr& other) const { return ptr_ != other.ptr_; }
  bool operator==(const T* other) const { return ptr_ == other; }
  bool operator!=(const T* other) const { return ptr_ != other; }

 private:
  void Reset(T* ptr) {
    if (ptr == ptr_) return;
    if (ptr_ != nullptr) ptr_->DecRef();
    ptr_ = ptr;
    if (ptr_ != nullptr) ptr_->IncRef();
  }

  T* ptr_;
};

}  // namespace util
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_UTIL_UNSAFE_SHARED_PTR_H_
