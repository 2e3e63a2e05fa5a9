// RefCountSingleton<T>: one process-wide instance of T that exists while
// references to it are held. get() builds it when the first reference is
// taken; release() drops a reference and destroys the instance with the
// last one, so a later get() builds a fresh one.
//
//   LabelACL* acl = RefCountSingleton<LabelACL>::get();
//   ...
//   RefCountSingleton<LabelACL>::release(&acl);   // acl is null afterwards
//
// get() and release() are serialised on one Mutex per type, which is held
// while T's constructor and destructor run: they must not call get() or
// release() for the same type. Releasing a pointer that is not the current
// instance logs a recoverable error and changes nothing.
#ifndef UTIL_VORL_REF_COUNT_SINGLETON_H_
#define UTIL_VORL_REF_COUNT_SINGLETON_H_

#include <cstdint>

#include "base/macros.h"
#include "base/mutex.h"
#include "stats/io/internal/recoverable_error.h"

template <typename T>
class RefCountSingleton {
 public:
  RefCountSingleton() = delete;

  static T* get() {
    MutexLock l(&mutex_);
    if (instance_ == nullptr) {
      instance_ = CreateInstance();
      ref_count_ = 0;
    }
    ++ref_count_;
    return instance_;
  }

  static void release(const T* p) {
    MutexLock l(&mutex_);
    if (p != instance_) {
      RecoverableError("./util/vorl/ref_count_singleton", 61).stream()
          << "RECOVERABLE ERROR: "
          << "RefCountSingleton::release(): invalid pointer";
      return;
    }
    if (--ref_count_ <= 0) {
      DestroyInstance(instance_);
      instance_ = nullptr;
    }
  }

  // release(*pp), then clears the caller's pointer.
  static void release(T** pp) {
    release(*pp);
    *pp = nullptr;
  }

 private:
  static T* CreateInstance() { return new T; }
  static void DestroyInstance(T* p) { delete p; }

  static Mutex mutex_;
  static T* instance_;        // guarded by mutex_; null while unreferenced
  static int32_t ref_count_;  // guarded by mutex_; valid while instance_ set
};

template <typename T>
Mutex RefCountSingleton<T>::mutex_(base::LINKER_INITIALIZED);
template <typename T>
T* RefCountSingleton<T>::instance_ = nullptr;
template <typename T>
int32_t RefCountSingleton<T>::ref_count_ = 0;

#endif  // UTIL_VORL_REF_COUNT_SINGLETON_H_
