// Free lists: pools of objects of one type that their users have finished
// with, so that the next request reuses one instead of going to the
// allocator.
//
//   FreeList<Alarm> alarms(1000);       // keeps at most 1000
//   Alarm* a = alarms.New();            // a pooled one, or a new one
//   ...
//   alarms.Delete(a);                   // pooled, or destroyed when full
//
// A free list recycles objects as they are: it never runs a constructor or
// destructor on what it hands out or takes back (reset an object yourself).
// Objects are made and destroyed only by the list's ObjectFactory, by
// default the process-wide TrivialFactory<T>, which the list never owns.
// Reuse is last in, first out. Two flags govern every list, read afresh on
// each delete: --use_freelists=false stops pooling (objects pooled before
// are still handed out), and --expensive_freelist_debug_check makes every
// delete verify that the object may be given back (not pooled already, and
// a live allocation according to base/malloc_extension.h), failing fatally
// otherwise.
//
// FreeList is not synchronised; ThreadSafeFreeList and
// ThreadSafeBufferFreeList take their own reader-writer Mutex and call the
// factory and the allocator outside it (except in Clear).
#ifndef UTIL_FREELIST_FREELIST_H_
#define UTIL_FREELIST_FREELIST_H_

#include <string>

#include "base/commandlineflags_declare.h"
#include "base/logging.h"
#include "base/malloc_extension.h"
#include "base/mutex.h"
#include "base/stringprintf.h"
#include "util/vorl/object_factory.h"
#include "util/vorl/singleton.h"

DECLARE_bool(use_freelists);
DECLARE_bool(expensive_freelist_debug_check);

// The interface every free list shares.
template <typename T>
class AbstractFreeList {
 public:
  virtual ~AbstractFreeList() {}
  // A pooled object, or a new one from the factory.
  virtual T* New() = 0;
  // Fills result[0, n) through New(); nothing for n <= 0.
  virtual void NewMany(T** result, int n) {
    for (int i = 0; i < n; ++i) result[i] = New();
  }
  // Gives x back; null is ignored.
  virtual void Delete(T* x) = 0;
  // Delete() of x[0, n) in order; n must not be negative.
  virtual void DeleteMany(T** x, int n) {
    CHECK_GE(n, 0);
    for (int i = 0; i < n; ++i) Delete(x[i]);
  }
  virtual int size() const = 0;
  // Fails fatally unless every pooled object is a live allocation.
  virtual bool CheckRep() const = 0;
  // Whether x may be given back: a live allocation, not pooled already.
  virtual bool CanDelete(T* x) const = 0;
  // Destroys every pooled object through the factory.
  virtual void Clear() = 0;
  // "size: <count>, max_length: <max>\n".
  virtual std::string DebugString() const = 0;
};

// The unsynchronised list; its owner calls it from one thread or under its
// own lock.
template <typename T>
class FreeList : public AbstractFreeList<T> {
 public:
  // Keeps at most max_length (>= 0) objects; 0 keeps none.
  explicit FreeList(int max_length)
      : FreeList(max_length, Singleton<TrivialFactory<T>>::get()) {}
  // The caller's factory, which must outlive the list.
  FreeList(int max_length, ObjectFactory<T>* factory)
      : list_(NewArray(max_length)), max_length_(max_length), size_(0), factory_(factory) {}
  FreeList(const FreeList&) = delete;
  FreeList& operator=(const FreeList&) = delete;

  ~FreeList() override {
    Clear();
    delete[] list_;
  }

  T* New() override {
    if (size_ >= 1) return list_[--size_];
    return factory_->New();
  }

  void Delete(T* x) override {
    if (x == nullptr) return;
    CHECK(!FLAGS_expensive_freelist_debug_check || CanDelete(x));
    if (size_ < max_length_ && FLAGS_use_freelists) {
      list_[size_++] = x;
      return;
    }
    factory_->Delete(x);
  }

  int size() const override { return size_; }
  virtual int max_length() const { return max_length_; }

  bool CanDelete(T* x) const override {
    if (!VerifyNewMemory(x)) return false;
    for (int i = 0; i < size_; ++i) {
      if (list_[i] == x) return false;
    }
    return true;
  }

  bool CheckRep() const override {
    for (int i = 0; i < size_; ++i) CHECK(VerifyNewMemory(list_[i]));
    CHECK(VerifyArrayNewMemory(list_));
    return true;
  }

  void Clear() override {
    for (int i = 0; i < size_; ++i) factory_->Delete(list_[i]);
    size_ = 0;
  }

  std::string DebugString() const override {
    return StringPrintf("size: %d, max_length: %d\n", size_, max_length_);
  }

 private:
  static T** NewArray(int max_length) {
    CHECK_GE(max_length, 0);
    return new T*[max_length];
  }

  T** const list_;  // pooled objects in [0, size_)
  const int max_length_;
  int size_;
  ObjectFactory<T>* const factory_;  // not owned
};

// FreeList under a reader-writer Mutex, for lists shared between threads.
// It always makes objects with the process-wide TrivialFactory<T>.
template <typename T>
class ThreadSafeFreeList : public AbstractFreeList<T> {
 public:
  explicit ThreadSafeFreeList(int max_length)
      : list_(NewArray(max_length)),
        max_length_(max_length),
        size_(0),
        factory_(Singleton<TrivialFactory<T>>::get()) {}
  ThreadSafeFreeList(const ThreadSafeFreeList&) = delete;
  ThreadSafeFreeList& operator=(const ThreadSafeFreeList&) = delete;

  // No other thread may use the list any more.
  ~ThreadSafeFreeList() override {
    for (int i = 0; i < size_; ++i) factory_->Delete(list_[i]);
    delete[] list_;
  }

  T* New() override {
    {
      MutexLock l(&mu_);
      if (size_ >= 1) return list_[--size_];
    }
    return factory_->New();
  }

  // The pooled part comes first, oldest first; n <= 0 does nothing.
  void NewMany(T** result, int n) override {
    if (n <= 0) return;
    int k;
    {
      MutexLock l(&mu_);
      k = n < size_ ? n : size_;
      size_ -= k;
      for (int i = 0; i < k; ++i) result[i] = list_[size_ + i];
    }
    for (int i = k; i < n; ++i) result[i] = factory_->New();
  }

  // Makes no debug check when pooling is off.
  void Delete(T* x) override {
    if (x == nullptr) return;
    if (FLAGS_use_freelists) {
      MutexLock l(&mu_);
      CHECK(!FLAGS_expensive_freelist_debug_check || CanDeleteLocked(x));
      if (size_ < max_length_) {
        list_[size_++] = x;
        return;
      }
    }
    factory_->Delete(x);
  }

  // Pools while there is room, whatever --use_freelists says and without
  // the debug check; a null pointer takes a turn without being pooled. The
  // rest, nulls included, go to the factory. n < 0 does nothing.
  void DeleteMany(T** x, int n) override {
    {
      MutexLock l(&mu_);
      while (n > 0 && size_ < max_length_) {
        T* const p = *x++;
        if (p != nullptr) list_[size_++] = p;
        --n;
      }
    }
    for (int i = 0; i < n; ++i) factory_->Delete(x[i]);
  }

  int size() const override {
    ReaderMutexLock l(&mu_);
    return size_;
  }
  virtual int max_length() const { return max_length_; }

  bool CanDelete(T* x) const override {
    ReaderMutexLock l(&mu_);
    return CanDeleteLocked(x);
  }

  bool CheckRep() const override {
    ReaderMutexLock l(&mu_);
    for (int i = 0; i < size_; ++i) CHECK(VerifyNewMemory(list_[i]));
    CHECK(VerifyArrayNewMemory(list_));
    return true;
  }

  // Destroys the pooled objects while holding the lock.
  void Clear() override {
    MutexLock l(&mu_);
    for (int i = 0; i < size_; ++i) factory_->Delete(list_[i]);
    size_ = 0;
  }

  std::string DebugString() const override {
    ReaderMutexLock l(&mu_);
    return StringPrintf("size: %d, max_length: %d\n", size_, max_length_);
  }

 private:
  static T** NewArray(int max_length) {
    CHECK_GE(max_length, 0);
    return new T*[max_length];
  }

  // CanDelete for a caller that holds mu_.
  bool CanDeleteLocked(T* x) const {
    if (!VerifyNewMemory(x)) return false;
    for (int i = 0; i < size_; ++i) {
      if (list_[i] == x) return false;
    }
    return true;
  }

  mutable Mutex mu_;
  T** const list_;  // contents guarded by mu_
  const int max_length_;
  int size_;  // guarded by mu_
  ObjectFactory<T>* const factory_;  // not owned
};

// A locked pool of byte buffers of one size, handed out uninitialised.
// Consults neither free-list flag.
class ThreadSafeBufferFreeList {
 public:
  // max_length <= 0 keeps nothing: every New allocates, every Delete frees.
  ThreadSafeBufferFreeList(int max_length, int buffer_size);
  ThreadSafeBufferFreeList(const ThreadSafeBufferFreeList&) = delete;
  ThreadSafeBufferFreeList& operator=(const ThreadSafeBufferFreeList&) = delete;
  // Frees the pooled buffers; no other thread may use the list any more.
  ~ThreadSafeBufferFreeList();

  // A pooled buffer, or a new one of buffer_size bytes.
  char* New();
  // Pools buffer, or frees it when the list is full; null is ignored.
  // buffer must be one of buffer_size bytes from New (or new char[]).
  void Delete(char* buffer);

  int buffer_size() const { return buffer_size_; }

 private:
  Mutex mu_;
  const int max_length_;
  const int buffer_size_;
  int size_;            // guarded by mu_
  char** const list_;   // contents guarded by mu_; null when max_length_ <= 0
};

#endif  // UTIL_FREELIST_FREELIST_H_
