#include "base/per_thread.h"

#include <pthread.h>
#include <string.h>

#include "base/atomicops.h"
#include "base/low_level_alloc.h"
#include "base/spinlock.h"

constinit thread_local void* PerThread::per_thread_data[PerThread::kPerThreadSlots] = {};

namespace {

// A fatal raw check reported at the given place.
#define PER_THREAD_CHECK(condition, line, message)                        \
  do {                                                                    \
    if (PREDICT_FALSE(!(condition))) {                                    \
      base_raw_logging::RawLog(base_logging::FATAL, "base/per_thread",    \
                               line, "Check %s failed: %s", #condition,   \
                               message);                                  \
    }                                                                     \
  } while (0)

SpinLock mu(base::LINKER_INITIALIZED);
// guarded by mu
void (*destructor[PerThread::kPerThreadSlots])(void*);
int next_free_key = 1;  // guarded by mu

const pthread_key_t null_key = 0;
// Written once (under pthread's own ordering) by ModuleInit::Init.
pthread_key_t per_thread_key = null_key;

// Serialises the creation of per_thread_key.
SpinLock key_mu(base::LINKER_INITIALIZED);

PerThread::ModuleInit module_init;

}  // namespace

void PerThread::Allocate(int* key, void (*dtor)(void*)) {
  if (__atomic_load_n(key, __ATOMIC_ACQUIRE) != 0) return;
  SpinLockHolder h(&mu);
  if (*key != 0) return;
  PER_THREAD_CHECK(next_free_key < kPerThreadSlots, 114,
                   "too many PerThread keys in use");
  destructor[next_free_key] = dtor;
  __atomic_store_n(key, 8 * next_free_key, __ATOMIC_RELEASE);
  ++next_free_key;
}

void PerThread::ModuleInit::Init() {
  if (__atomic_load_n(&per_thread_key, __ATOMIC_ACQUIRE) != null_key) return;
  SpinLockHolder h(&key_mu);
  while (per_thread_key == null_key) {
    pthread_key_t key;
    if (pthread_key_create(&key, PerThread::KeyDest) != 0) {
      base_raw_logging::RawLog(
          base_logging::FATAL, "base/per_thread", 128, "Check %s failed: %s",
          "pthread_key_create(&per_thread_key, PerThread::KeyDest) == 0", "");
    }
    // A key whose value is 0 cannot be told from "none": keep creating.
    if (key != null_key) __atomic_store_n(&per_thread_key, key, __ATOMIC_RELEASE);
  }
}

void PerThread::DataSlowPathTLS() {
  per_thread_data[0] = per_thread_data;
  ModuleInit::Init();
  pthread_setspecific(per_thread_key, per_thread_data);
}

void PerThread::KeyDest(void* array_pointer) {
  if (array_pointer == nullptr) return;
  void** array = static_cast<void**>(array_pointer);
  void (*dtors[kPerThreadSlots])(void*);
  {
    SpinLockHolder h(&mu);
    memcpy(dtors, destructor, sizeof dtors);
  }
  // Destructors may still use per-thread storage.
  pthread_setspecific(per_thread_key, array);
  for (int pass = 0; pass < 4; ++pass) {
    bool ran = false;
    for (int i = 0; i < kPerThreadSlots; ++i) {
      void* value = array[i];
      if (dtors[i] != nullptr && value != nullptr) {
        array[i] = nullptr;
        dtors[i](value);
        ran = true;
      }
    }
    if (!ran) break;
  }
  pthread_setspecific(per_thread_key, nullptr);
  per_thread_data[0] = nullptr;
}

void* PerThread::DataSlowPathNonTLS(bool create, int start, long frame,
                                    CacheEntry* cache) {
  for (int i = start; i < 4; ++i) {
    if (__atomic_load_n(&cache[i].frame, __ATOMIC_ACQUIRE) == frame) {
      return cache[i].data;
    }
  }
  ModuleInit::Init();
  int empty = 0;
  while (empty < 4 && __atomic_load_n(&cache[empty].frame, __ATOMIC_RELAXED) != 0) {
    ++empty;
  }
  void* data = pthread_getspecific(per_thread_key);
  if (data == nullptr && create) {
    data = LowLevelAlloc::Alloc(kPerThreadSlots * sizeof(void*));
    memset(data, 0, kPerThreadSlots * sizeof(void*));
    PER_THREAD_CHECK(pthread_setspecific(per_thread_key, data) == 0, 181, "");
  }
  const long sp = frame;
  PER_THREAD_CHECK(sp != 1, 189,
                   "PerThread can't tolerate using page frame 1 in a stack");
  if (data != nullptr && empty < 4) {
    long expected = 0;
    if (__atomic_compare_exchange_n(&cache[empty].frame, &expected, 1, false,
                                    __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
      cache[empty].data = data;
      __atomic_store_n(&cache[empty].frame, frame, __ATOMIC_RELEASE);
    }
  }
  return data;
}
