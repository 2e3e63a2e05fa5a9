// The per-thread wait records of the lock code: one per thread that has
// waited, kept in a PerThread slot, 256-byte aligned, recycled through a
// free list at thread exit and never freed.
#include <stdint.h>

#include "base/deadlock_detection.h"
#include "base/heap_checker.h"
#include "base/low_level_alloc.h"
#include "base/per_thread.h"
#include "base/per_thread_sem.h"
#include "base/spinlock.h"
#include "base/synchronization_internal.h"

namespace base {
namespace synchronization_internal {
namespace {

int per_thread_synch_key = PerThread::kInvalid;

SpinLock freelist_mu(base::LINKER_INITIALIZED);
PerThreadSynch* freelist = nullptr;  // guarded by freelist_mu; linked by next

// The exit destructor of the slot: the held-lock list is freed and the
// record goes back on the free list.
void PerThreadSynchFree(void* v) {
  PerThreadSynch* s = static_cast<PerThreadSynch*>(v);
  if (s->held_locks != nullptr) {
    Synch_FreeAllLocks(s->held_locks);
    s->held_locks = nullptr;
  }
  SpinLockHolder h(&freelist_mu);
  s->set_next(freelist);
  freelist = s;
}

PerThreadSynch* NewPerThreadSynch() {
  PerThreadSynch* s = nullptr;
  {
    SpinLockHolder h(&freelist_mu);
    if (freelist != nullptr) {
      s = freelist;
      freelist = s->next_relaxed();
    }
  }
  if (s == nullptr) {
    // Carve a 256-byte aligned record out of a block 255 bytes larger.
    void* raw;
    {
      // Reachable only from thread-local data: never a leak.
      HeapLeakChecker::Disabler disabler;
      raw = LowLevelAlloc::Alloc(sizeof(PerThreadSynch) + 255);
    }
    s = reinterpret_cast<PerThreadSynch*>(
        (reinterpret_cast<uintptr_t>(raw) + 255) & ~uintptr_t{255});
    s->raw_allocation = raw;
    s->skip = nullptr;
    s->skippable = false;
    s->held_readers = 0;
  }
  s->waitp = nullptr;
  s->set_next(nullptr);
  s->suppress_fatal_errors = false;
  s->held_locks = nullptr;
  s->priority_refresh_cycle = 0;
  s->maybe_unlocking = false;
  s->to_wake = false;
  s->is_cond_wait = false;
  s->cached_priority = 0;
  s->identity = nullptr;
  return s;
}

}  // namespace

PerThreadSynch* Synch_GetPerThread() {
  PerThread::Allocate(&per_thread_synch_key, PerThreadSynchFree);
  void** slot = PerThread::Data(per_thread_synch_key);
  PerThreadSynch* s = static_cast<PerThreadSynch*>(*slot);
  if (PREDICT_FALSE(s == nullptr)) {
    s = NewPerThreadSynch();
    *slot = s;
  }
  // Written only when it changes, so that a queued thread never writes a
  // field its wakers read.
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(true);
  if (s->identity != identity) s->identity = identity;
  return s;
}

PerThreadSynch* Synch_GetPerThreadIfPresent() {
  if (__atomic_load_n(&per_thread_synch_key, __ATOMIC_ACQUIRE) ==
      PerThread::kInvalid) {
    return nullptr;
  }
  return static_cast<PerThreadSynch*>(PerThread::GetData(per_thread_synch_key));
}

void Synch_PerThreadTick(PerThreadSynch* s) {
  base::internal::PerThreadSem::Tick(s->identity);
}

}  // namespace synchronization_internal
}  // namespace base
