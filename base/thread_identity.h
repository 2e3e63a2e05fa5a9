// The thread identity record: the one per-thread object of the base
// library. Every thread that blocks in the lock code, or is bound to a
// cooperative scheduler, has one. It holds the thread's scheduler state and
// the semaphore it sleeps on. Records are created lazily for any thread
// (also threads the system did not start), found through a thread-local
// pointer, and recycled through a free list at thread exit; they are never
// freed, so a pointer to one held by another thread stays valid.
#ifndef BASE_THREAD_IDENTITY_H_
#define BASE_THREAD_IDENTITY_H_

#include <cstdint>

#include "base/atomicops.h"

class SpinLock;

namespace base {
namespace scheduling {
class Schedulable;
}  // namespace scheduling

namespace subtle {

// The per-thread semaphore's state (see base/per_thread_sem.h). Touched
// atomically; count also serves as the futex word.
struct PerThreadSemPrivateData {
  Atomic32 count;             // posts not yet consumed
  Atomic32 ticker;            // ticks this thread has received
  Atomic32* blocked_counter;  // shared counter of blocked threads, or null
  Atomic32 wait_start;        // ticker when the current wait began, or 0
  Atomic32 is_idle;           // reported idle during this wait
};

struct ThreadIdentity {
  // Cooperative scheduling state; only the owning thread changes the
  // counters.
  struct SchedulerState {
    // The executable entity this thread runs, null for ordinary threads.
    scheduling::Schedulable* bound_schedulable;
    // Guards changes of the binding against a concurrent post: a SpinLock,
    // constructed in place when the identity is generated. (Held as storage
    // so that the spin lock's header can use this one.)
    alignas(4) unsigned char association_lock_[4];
    int rescheduling_disable_count;
    int blocking_region_depth;
    int schedule_next_state;

    scheduling::Schedulable* get_bound_schedulable() const {
      return bound_schedulable;
    }
    SpinLock* association_lock() {
      return reinterpret_cast<SpinLock*>(association_lock_);
    }
  };

  SchedulerState scheduler_state;
  PerThreadSemPrivateData per_thread_sem_data;
  // The next record on the free list while this one is unused.
  ThreadIdentity* next;
};

namespace internal {
// The calling thread's record, or null. Use CurrentThreadIdentity.
extern __thread ThreadIdentity* thread_identity_ptr;
ThreadIdentity* GenerateThreadIdentity();
}  // namespace internal

// The calling thread's record; when it has none, creates one if create is
// set and returns null otherwise.
inline ThreadIdentity* CurrentThreadIdentity(bool create) {
  ThreadIdentity* identity = internal::thread_identity_ptr;
  if (identity == nullptr && create) {
    identity = internal::GenerateThreadIdentity();
  }
  return identity;
}

// Makes identity the calling thread's record; fatal when the thread already
// has one and identity is not null.
void AssociateThreadIdentityWithCurrent(ThreadIdentity* identity);

}  // namespace subtle
}  // namespace base

#endif  // BASE_THREAD_IDENTITY_H_
