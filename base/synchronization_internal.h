// Internals shared by Mutex, Condition and CondVar: the per-thread wait
// record that waiter queues link together, the parameters of one wait, and
// the back-off step of every slow loop. Not for use outside the lock code.
#ifndef BASE_SYNCHRONIZATION_INTERNAL_H_
#define BASE_SYNCHRONIZATION_INTERNAL_H_

#include <cstdint>

#include "base/atomicops.h"
#include "base/thread_identity.h"
#include "corevane/api/base/kernel_timeout.h"

class Condition;
class Mutex;
struct MuHowS;
typedef const MuHowS* MuHow;

namespace base {
namespace synchronization_internal {

struct SynchLocksHeld;
struct SynchWaitParams;

// One per thread that has ever waited in the lock code; 256-byte aligned so
// that its address fits above a Mutex word's flag byte. Records are
// recycled, never freed, so a stale pointer into a queue stays valid.
struct PerThreadSynch {
  void* raw_allocation;  // the unaligned block the record was carved from
  // Successor in a circular waiter queue or a wake list; null exactly when
  // the thread is not queued. Always accessed atomically: the owner polls it
  // while other threads edit the queue.
  PerThreadSynch* next;
  // A later waiter up to which all waiters are equivalent, or null.
  PerThreadSynch* skip;
  bool skippable;  // skip may be set from this record
  subtle::ThreadIdentity* identity;  // whose semaphore to wait on and post
  SynchWaitParams* waitp;  // the current wait, null when none
  bool suppress_fatal_errors;
  // On the queue's last waiter: the readers that hold the lock while the
  // word holds the queue pointer (in 0x100 units, plus stale low bits).
  intptr_t held_readers;
  int32_t cached_priority;
  int64_t priority_refresh_cycle;  // CycleClock time to read it again
  // On the last waiter: an unlocker scans the queue without the spin bit.
  bool maybe_unlocking;
  bool to_wake;       // chosen by an unlocker to be woken
  bool is_cond_wait;  // waits for a condition, not plain contention
  SynchLocksHeld* held_locks;

  PerThreadSynch* next_relaxed() const {
    return __atomic_load_n(&next, __ATOMIC_RELAXED);
  }
  void set_next(PerThreadSynch* n) {
    __atomic_store_n(&next, n, __ATOMIC_RELAXED);
  }
};

// Ends a wake list.
inline PerThreadSynch* const kPerThreadSynchNull =
    reinterpret_cast<PerThreadSynch*>(1);

// Queues a condition-variable waiter on its condition variable's word.
typedef void (*EnqueueFunction)(SynchWaitParams* waitp);

// One wait, on the waiter's stack.
struct SynchWaitParams {
  SynchWaitParams(MuHow how_arg, const Condition* cond_arg,
                  corevane::api::base::KernelTimeout timeout_arg,
                  Mutex* cv_mutex_arg, PerThreadSynch* thread_arg,
                  EnqueueFunction enqueue_func_arg,
                  volatile AtomicWord* cv_word_ptr_arg);

  MuHow how;  // exclusive or shared
  const Condition* cond;  // null for none; cleared by a timeout
  corevane::api::base::KernelTimeout timeout;
  Mutex* cv_mutex;  // what a condition-variable waiter reacquires
  PerThreadSynch* thread;
  EnqueueFunction enqueue_func;  // queues the thread elsewhere (condvars)
  volatile AtomicWord* cv_word_ptr;
  int64_t wait_start_cycles;
};

// The calling thread's record, created on first use.
PerThreadSynch* Synch_GetPerThread();
// The calling thread's record, or null; creates nothing.
PerThreadSynch* Synch_GetPerThreadIfPresent();

// One tick of the thread ticker for the thread that owns s.
void Synch_PerThreadTick(PerThreadSynch* s);

// Back-off modes: how long a slow loop spins before yielding and sleeping.
enum DelayMode { kSpinShort, kSpinLong };

// One back-off step of a slow loop with counter c; returns the next c.
// Spins (returns c + 1) up to a limit, then yields once, then sleeps about
// 2 ms and starts over (returns 0). A one-CPU machine never spins.
int Delay(int c, DelayMode mode);

// Sets the back-off for a machine with num_cpus CPUs. InitDelay passes the
// real count; tests pass others.
void SetDelayForNumCPUs(int num_cpus);

}  // namespace synchronization_internal
}  // namespace base

#endif  // BASE_SYNCHRONIZATION_INTERNAL_H_
