#include "base/process_state.h"

#include <assert.h>
#include <time.h>

#include "base/atomicops.h"

namespace base {
namespace {

Atomic32 process_is_dying = 0;

// CLOCK_MONOTONIC nanoseconds when the uptime timer started; 0 before.
AtomicWord uptime_start_ns = 0;

int64_t MonotonicNanos() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

}  // namespace

void SignalThatProcessIsDying() { subtle::Release_Store(&process_is_dying, 1); }

bool ProcessIsDying() { return subtle::Acquire_Load(&process_is_dying) != 0; }

void StartUpWallTimer() {
  const AtomicWord now = MonotonicNanos();
  const bool first = subtle::Acquire_CompareAndSwap(&uptime_start_ns, 0, now) == 0;
  assert(first && "StartUpWallTimer called twice");
  (void)first;
}

int64_t GetUptimeInMs() {
  const AtomicWord start = subtle::Acquire_Load(&uptime_start_ns);
  assert(start != 0 && "GetUptimeInMs before StartUpWallTimer");
  return (MonotonicNanos() - start) / 1000000;
}

}  // namespace base
