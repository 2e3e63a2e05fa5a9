#include "base/spinlock.h"

#include "base/auxiliary/synchronization_profiling.h"
#include "base/cycleclock.h"
#include "base/spinlock_wait.h"
#include "base/sysinfo.h"

namespace {

// Reads of the word in one spin loop: 0 (a single read) on a one-CPU
// machine, where spinning cannot help, until the load-time helper runs.
int adaptive_spin_count = 0;

struct SpinLock_InitHelper {
  SpinLock_InitHelper() {
    if (NumCPUs() > 1) adaptive_spin_count = 1000;
  }
};
SpinLock_InitHelper init_helper;

}  // namespace

void SpinLock::InitLinkerInitializedAndCooperative() {
  Lock();
  uint32_t expected = kLockHeldBit;
  for (;;) {
    const uint32_t observed =
        static_cast<uint32_t>(base::subtle::NoBarrier_CompareAndSwap(
            &lockword_, static_cast<Atomic32>(expected),
            static_cast<Atomic32>(expected | kLockCooperativeBit)));
    if (observed == expected) break;
    expected = observed;
  }
  Unlock();
}

uint32_t SpinLock::CalculateWaitCycles(int64_t start_cycles) {
  const int64_t scaled = (CycleClock::Now() - start_cycles) >> 7;
  // A counter read on another CPU may lag: a negative wait counts as none.
  if (scaled <= 0) return 0;
  if (scaled > 0x1FFFFFFF) return kLockWaitField;
  return static_cast<uint32_t>(scaled) << 3;
}

uint32_t SpinLock::SpinLoop(int64_t start_cycles, uint32_t* wait_cycles) {
  int c = adaptive_spin_count;
  uint32_t v;
  do {
    v = static_cast<uint32_t>(base::subtle::NoBarrier_Load(&lockword_));
  } while ((v & kLockHeldBit) != 0 && --c > 0);
  *wait_cycles = CalculateWaitCycles(start_cycles);
  return TryLockInternal(v, *wait_cycles);
}

void SpinLock::SlowLock() {
  const int64_t start_cycles = CycleClock::Now();
  uint32_t wait_cycles;
  uint32_t v = SpinLoop(start_cycles, &wait_cycles);
  int delay_count = 0;
  while ((v & kLockHeldBit) != 0) {
    if ((v & kLockWaitField) == 0) {
      // Tell the holder that someone may sleep, so that its release wakes.
      const uint32_t observed =
          static_cast<uint32_t>(base::subtle::Acquire_CompareAndSwap(
              &lockword_, static_cast<Atomic32>(v),
              static_cast<Atomic32>(v | kSpinLockSleeper)));
      if (observed == v) {
        v |= kSpinLockSleeper;
      } else if ((observed & kLockHeldBit) == 0) {
        v = TryLockInternal(observed, wait_cycles);
        continue;
      } else {
        v = observed;
      }
    }
    base::subtle::SpinLockDelay(
        &lockword_, static_cast<Atomic32>(v), ++delay_count,
        (v & kLockCooperativeBit) != 0 ? base::scheduling::kSchedCoopAndKernel
                                       : base::scheduling::kSchedKernelOnly);
    v = SpinLoop(start_cycles, &wait_cycles);
  }
}

void SpinLock::SlowUnlock(uint32_t v) {
  base::subtle::SpinLockWake(&lockword_, false);
  if ((v & kLockWaitField) != kSpinLockSleeper) {
    const int64_t wait_cycles = static_cast<int64_t>(DecodeWaitCycles(v));
    base::SampledTraceSpinlock("slow release", this, wait_cycles);
    base::SubmitSpinLockProfileData(this, wait_cycles);
  }
}
