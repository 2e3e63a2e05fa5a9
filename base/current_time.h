// The current wall-clock time and sleeping.
//
//   int64 ns = base::GetCurrentTimeNanos();   // or base::Now() (time.h)
//   base::SleepFor(base::Milliseconds(10));
//
// GetCurrentTimeNanos is called for every timestamp and deadline, so most
// calls extrapolate from a recent kernel sample with the processor's cycle
// counter, without a system call or a lock; a slow path reads the kernel's
// real-time clock every couple of seconds and steers the extrapolation back
// toward it. Both functions may be called from any thread.
#ifndef BASE_CURRENT_TIME_H_
#define BASE_CURRENT_TIME_H_

#include "base/integral_types.h"
#include "base/time/duration.h"

namespace base {

// Nanoseconds since the Unix epoch.
int64 GetCurrentTimeNanos();

// Returns after at least d has passed, at once for d <= 0. Signals do not
// shorten the sleep; an infinite d never returns.
void SleepFor(Duration d);

}  // namespace base

#endif  // BASE_CURRENT_TIME_H_
