// PerThread: a small fixed array of pointer slots in every thread, and
// process-wide keys into it. A key may carry a destructor, which runs at
// thread exit for the thread's non-null value; destructors may store new
// values, which are destroyed in a further pass (at most 4 passes).
//
//   static int key;                       // zero: not yet allocated
//   PerThread::Allocate(&key, &FreeCache);
//   void** slot = PerThread::Data(key);   // this thread's slot
//   if (*slot == nullptr) *slot = NewCache();
//
// Keys are never freed; at most 63 exist. Data and GetData touch only the
// calling thread's array and take no lock; Allocate may be called from any
// thread.
#ifndef BASE_PER_THREAD_H_
#define BASE_PER_THREAD_H_

#include <cstddef>

#include "base/log_severity.h"
#include "base/macros.h"
#include "base/raw_logging.h"

class PerThread {
 public:
  static constexpr int kPerThreadSlots = 64;
  // A key that has not been allocated.
  static constexpr int kInvalid = 0;

  // Allocates *key once (a key is the byte offset of its slot, 8 to 504);
  // later calls with the same variable do nothing. destructor may be null.
  // More than 63 keys is fatal.
  static void Allocate(int* key, void (*destructor)(void*));

  // The calling thread's slot for key, for reading and writing. Registers
  // the thread's array for exit processing on first use.
  static void** Data(int key) {
    if (PREDICT_FALSE(key == kInvalid)) {
      base_raw_logging::RawLog(base_logging::FATAL, "./base/per_thread", 147,
                               "Check %s failed: %s", "data_key != kInvalid",
                               "Allocate() must be called before Data()");
    }
    if (PREDICT_FALSE(per_thread_data[0] == nullptr)) DataSlowPathTLS();
    return static_cast<void**>(PtrAdd(per_thread_data, key));
  }

  // The value in the calling thread's slot, without any set-up.
  static void* GetData(int key) {
    return *static_cast<void**>(PtrAdd(per_thread_data, key));
  }

  static void* PtrAdd(void* p, size_t bytes) {
    return static_cast<char*>(p) + bytes;
  }

  // One entry of the stack-page cache of DataSlowPathNonTLS.
  struct CacheEntry {
    long frame;   // 0 empty, 1 being filled, else the caller's stack page
    void* data;   // the array found for that page
  };

  // Finds the calling thread's array without thread-local variables,
  // through a 4-entry cache keyed by the caller's stack page (frame, never
  // 1). Searches the cache from entry start; on a miss reads the array from
  // the thread-specific key, creating it when create is set, and caches it.
  // Returns null when there is none and create is false.
  static void* DataSlowPathNonTLS(bool create, int start, long frame,
                                  CacheEntry* cache);

  // The exit hook of the thread-specific key: runs the destructors.
  static void KeyDest(void* array);

  // Creates the thread-specific key at load time (and on demand before).
  class ModuleInit {
   public:
    ModuleInit() { Init(); }
    static void Init();
  };

  // The calling thread's slots; slot 0 holds the array's own address once
  // the array is registered for exit processing.
  // constinit: zero-filled, so readers need no thread-local init call.
  static constinit thread_local void* per_thread_data[kPerThreadSlots];

 private:
  static void DataSlowPathTLS();
};

#endif  // BASE_PER_THREAD_H_
