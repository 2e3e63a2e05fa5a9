// Singleton<T>: one process-wide instance of T, built on first use by
// exactly one thread and kept for the life of the process (never destroyed
// at exit). T is value-initialised; a type may specialise CreateInstance to
// be built another way.
//
//   Registry* registry = Singleton<Registry>::get();
//
// get() may be called from any number of threads at once; after the first
// call it costs one acquire load and one load. T's constructor must not call
// Singleton<T>::get() itself: that call would wait for itself forever.
#ifndef UTIL_VORL_SINGLETON_H_
#define UTIL_VORL_SINGLETON_H_

#include "base/once.h"

template <typename T>
class Singleton {
 public:
  Singleton() = delete;

  static T* get() {
    TavrelOnceInit(&once_, &Singleton<T>::Init);
    return instance_;
  }

  // Destroys the instance, if any, so that the next get() builds a new one.
  // Must not run while another thread may call get() for the same type.
  static void UnsafeReset() {
    delete instance_;
    instance_ = nullptr;
    once_.state = kOnceIdle;
  }

  static T* CreateInstance() { return new T(); }

 private:
  static void Init() { instance_ = CreateInstance(); }

  static TavrelOnceType once_;
  static T* instance_;  // written once, before once_ completes
};

template <typename T>
TavrelOnceType Singleton<T>::once_ = TAVREL_ONCE_INIT;
template <typename T>
T* Singleton<T>::instance_ = nullptr;

#endif  // UTIL_VORL_SINGLETON_H_
