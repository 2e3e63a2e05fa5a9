#include "base/current_time.h"

#include <errno.h>
#include <time.h>

#include <algorithm>
#include <limits>

#include "base/atomicops.h"
#include "base/cycleclock.h"
#include "base/per_thread_sem.h"
#include "base/raw_logging.h"
#include "base/scheduling/domain.h"
#include "base/time_sampler.h"

namespace base {

namespace internal {

uint64 SafeDivideAndScale(uint64 a, uint64 b) {
  int shift = 30;
  while (shift > 0 && ((a << shift) >> shift) != a) --shift;
  const uint64 scaled_b = b >> (30 - shift);
  return scaled_b == 0 ? 0 : (a << shift) / scaled_b;
}

}  // namespace internal

namespace {

// The real clocks: the vDSO real-time clock and the processor's counter.
struct SystemClocks {
  static int64 KernelNanos() {
    timespec ts;
    const int rc = clock_gettime(CLOCK_REALTIME, &ts);
    RAW_CHECK(rc == 0, "clock_gettime(CLOCK_REALTIME) failed");
    return static_cast<int64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }
  static uint64 Cycles() { return static_cast<uint64>(CycleClock::CounterNow()); }
};

// Its constructor writes only the values zero-filled storage already holds
// (and the starting system-call estimate), so the current time also works
// before static initialisers have run.
internal::TimeSampler<SystemClocks> g_time_sampler(base::LINKER_INITIALIZED);

}  // namespace

int64 GetCurrentTimeNanos() { return g_time_sampler.GetCurrentTimeNanos(); }

void SleepFor(Duration d) {
  Atomic32* const blocked = internal::PerThreadSem::GetThreadBlockedCounter();
  if (blocked != nullptr) subtle::NoBarrier_AtomicIncrement(blocked, 1);
  // A sleep of 5 us or more lets the thread's scheduling domain run
  // another of its entities meanwhile.
  const bool blocking = d >= Microseconds(5);
  if (blocking) scheduling::Domain::StartPotentiallyBlockingRegion();
  const Duration max_chunk = Seconds(std::numeric_limits<time_t>::max());
  while (d > ZeroDuration()) {
    const Duration chunk = std::min(d, max_chunk);
    timespec ts = ToTimespec(chunk);
    // The remaining time comes back in ts, so a signal never shortens it.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    d -= chunk;
  }
  if (blocking) scheduling::Domain::FinishPotentiallyBlockingRegion();
  if (blocked != nullptr) subtle::NoBarrier_AtomicIncrement(blocked, -1);
}

}  // namespace base
