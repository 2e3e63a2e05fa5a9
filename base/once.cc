#include "base/once.h"

#include "base/log_severity.h"
#include "base/raw_logging.h"
#include "base/scheduling/scheduling_guard.h"
#include "base/spinlock_wait.h"

namespace {

// In kernel-only mode the runner must not be descheduled cooperatively
// while the function runs.
class TavrelOnceInitSchedulingHelper {
 public:
  explicit TavrelOnceInitSchedulingHelper(base::scheduling::SchedulingMode mode)
      : mode_(mode), disabled_(false) {
    if (mode_ == base::scheduling::kSchedKernelOnly) {
      disabled_ = base::scheduling::SchedulingGuard::DisableRescheduling();
    }
  }
  ~TavrelOnceInitSchedulingHelper() {
    if (mode_ == base::scheduling::kSchedKernelOnly) {
      base::scheduling::SchedulingGuard::EnableRescheduling(disabled_);
    }
  }

 private:
  const base::scheduling::SchedulingMode mode_;
  bool disabled_;
};

const base::subtle::SpinLockWaitTransition kOnceTransitions[] = {
    {kOnceIdle, kOnceInProgress, true},         // claimed: run it here
    {kOnceInProgress, kOnceHasWaiters, false},  // announce a sleeper
    {kOnceComplete, kOnceComplete, true},       // another thread ran it
};

}  // namespace

void TavrelOnceInternalInit(Atomic32* control, void (*func)(),
                            void (*func_with_arg)(void*), void* arg,
                            base::scheduling::SchedulingMode mode) {
  const Atomic32 s = Acquire_Load(control);
  if (s != kOnceIdle && s != kOnceInProgress && s != kOnceHasWaiters &&
      s != kOnceComplete) {
    base_raw_logging::RawLog(
        base_logging::FATAL, "base/once", 59,
        "Unexpected value for control word: %d. Either the control word has "
        "non-static storage duration (where TavrelOnceDynamic might be "
        "appropriate), or there's been a memory corruption.",
        s);
  }
  TavrelOnceInitSchedulingHelper scheduling_helper(mode);
  if (base::subtle::Acquire_CompareAndSwap(control, kOnceIdle,
                                           kOnceInProgress) == kOnceIdle ||
      base::subtle::SpinLockWait(control, 3, kOnceTransitions, mode) ==
          kOnceIdle) {
    if (func != nullptr) {
      func();
    } else {
      func_with_arg(arg);
    }
    const Atomic32 old = base::subtle::NoBarrier_Load(control);
    base::subtle::Release_Store(control, kOnceComplete);
    if (old == kOnceHasWaiters) base::subtle::SpinLockWake(control, true);
  }
}

void TavrelOnceInternalInitSchedCoopAndKernel(Atomic32* control,
                                              void (*func)()) {
  TavrelOnceInternalInit(control, func, nullptr, nullptr,
                         base::scheduling::kSchedCoopAndKernel);
}
