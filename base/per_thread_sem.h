// The per-thread semaphore: every thread that blocks in the lock code
// sleeps on a semaphore of its own, kept in its thread identity record.
// Blocking decrements the caller's own semaphore; waking a thread
// increments the semaphore in that thread's record. A post that arrives
// before the wait makes the wait return at once; every waiter re-checks its
// own condition after waking, so an early return is harmless.
//
// The semaphore also notices threads blocked for a long time (more than 60
// ticks of the thread ticker) and can count blocked threads in a counter a
// worker pool shares.
//
// Post and Tick may be called from any thread; Wait only blocks the
// calling thread on its own semaphore. Nothing here takes a Mutex or
// allocates (beyond the thread's first identity record).
#ifndef BASE_PER_THREAD_SEM_H_
#define BASE_PER_THREAD_SEM_H_

#include "base/atomicops.h"
#include "base/thread_identity.h"
#include "corevane/api/base/kernel_timeout.h"

namespace base {
namespace internal {

// The futex semaphore behind PerThreadSem, on a record's private data.
class Waiter {
 public:
  // Requires kernel futex support (fatal otherwise).
  static void Init(subtle::PerThreadSemPrivateData* data);
  // Takes one post, sleeping until t for it; false on timeout.
  static bool Wait(corevane::api::base::KernelTimeout t,
                   subtle::PerThreadSemPrivateData* data);
  // Adds one post and wakes a sleeper.
  static void Post(subtle::PerThreadSemPrivateData* data);
  // Wakes a sleeper without adding a post (a spurious wake-up).
  static void Poke(subtle::PerThreadSemPrivateData* data);
};

class PerThreadSem {
 public:
  static void Init(subtle::ThreadIdentity* identity);
  // Wakes the thread that owns identity.
  static void Post(subtle::ThreadIdentity* identity);
  // Blocks the calling thread on its own semaphore until a post or t;
  // false only on timeout.
  static bool Wait(corevane::api::base::KernelTimeout t);
  // One tick of the thread ticker for the thread that owns identity.
  static void Tick(subtle::ThreadIdentity* identity);

  // The calling thread's counter of blocked threads (null for none): it is
  // one higher while this thread is inside Wait.
  static void SetThreadBlockedCounter(Atomic32* counter);
  static Atomic32* GetThreadBlockedCounter();
};

}  // namespace internal
}  // namespace base

#endif  // BASE_PER_THREAD_SEM_H_
