// Waiting on a 32-bit word: the primitives under the spin lock and
// once-initialisation. A waiter spins through a small table of state
// transitions and sleeps on the word with a bounded futex wait between
// passes; a waker wakes one or all sleepers. Every sleep has a time-out, so
// a missed wake-up costs at most one sleep.
//
// None of these allocates or takes a lock; SpinLockDelay preserves errno.
#ifndef BASE_SPINLOCK_WAIT_H_
#define BASE_SPINLOCK_WAIT_H_

#include <cstdint>

#include "base/atomicops.h"
#include "base/scheduling/scheduling_mode.h"

namespace base {
namespace subtle {

// One row of a wait table: when the word holds from_value, move it to
// to_value; the wait ends there when finished is set.
struct SpinLockWaitTransition {
  int32_t from_value;
  int32_t to_value;
  bool finished;
};

// Waits until a row with finished set has applied to *w; returns the value
// the word held at that point. While no row matches, sleeps on the word.
int32_t SpinLockWait(volatile Atomic32* w, int n,
                     const SpinLockWaitTransition trans[],
                     base::scheduling::SchedulingMode scheduling_mode);

// One bounded sleep while *w holds value; the time-out grows
// pseudo-randomly with loop (up to about 268 ms). Loop 0 returns at once.
void SpinLockDelay(volatile Atomic32* w, int32_t value, int loop,
                   base::scheduling::SchedulingMode scheduling_mode);

// Wakes one sleeper on *w, or all of them.
void SpinLockWake(volatile Atomic32* w, bool all);

// A pseudo-random delay in nanoseconds below 2^(20 + min(loop, 32) / 8).
int32_t SuggestedDelayNS(int loop);

// The kernel's time-out record for futex waits.
struct kernel_timespec {
  int64_t tv_sec;
  int64_t tv_nsec;
};

// The raw futex system call. A kernel error sets errno and returns -1.
int sys_futex(volatile Atomic32* uaddr, int op, int val,
              const kernel_timespec* timeout);

// FUTEX_PRIVATE_FLAG (128) when the kernel supports private futexes, else 0;
// OR-ed into every futex operation of the spin-lock code.
int32_t FutexPrivateFlag();

}  // namespace subtle
}  // namespace base

#endif  // BASE_SPINLOCK_WAIT_H_
