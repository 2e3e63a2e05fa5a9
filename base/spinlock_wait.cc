#include "base/spinlock_wait.h"

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>

#include "base/commandlineflags.h"
#include "base/scheduling/domain.h"
#include "corevane/api/base/inlined_syscall.h"

DEFINE_int32(spinlock_delay_cooperative_wait_loops, 0,
             "How many times, without rescheduling, a cooperatively scheduled "
             "resource will loop in SpinLockDelay");

namespace base {
namespace subtle {
namespace {

int32_t futex_private_flag = FUTEX_PRIVATE_FLAG;

// Drops the private flag on kernels that reject private futexes.
struct InitModule {
  InitModule() {
    Atomic32 zero = 0;
    if (sys_futex(&zero, FUTEX_WAKE | futex_private_flag, 1, nullptr) < 0) {
      futex_private_flag = 0;
    }
  }
};
InitModule init_module;

}  // namespace

int32_t FutexPrivateFlag() { return futex_private_flag; }

int sys_futex(volatile Atomic32* uaddr, int op, int val,
              const kernel_timespec* timeout) {
  long result = corevane::api::base::InlinedSyscall4(
      SYS_futex, reinterpret_cast<long>(uaddr), op, val,
      reinterpret_cast<long>(timeout));
  if (result < 0 && result >= -4095) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return static_cast<int>(result);
}

int32_t SpinLockWait(volatile Atomic32* w, int n,
                     const SpinLockWaitTransition trans[],
                     base::scheduling::SchedulingMode scheduling_mode) {
  for (int loop = 0;; ++loop) {
    const int32_t v = Acquire_Load(w);
    int i = 0;
    while (i < n && trans[i].from_value != v) ++i;
    if (i == n) {
      SpinLockDelay(w, v, loop, scheduling_mode);
    } else if (trans[i].to_value == v ||
               Acquire_CompareAndSwap(w, v, trans[i].to_value) == v) {
      if (trans[i].finished) return v;
    }
  }
}

void SpinLockDelay(volatile Atomic32* w, int32_t value, int loop,
                   base::scheduling::SchedulingMode scheduling_mode) {
  if (loop == 0) return;
  const int saved_errno = errno;
  kernel_timespec timeout;
  timeout.tv_sec = 0;
  timeout.tv_nsec = int64_t{SuggestedDelayNS(loop)} * 16;
  const bool cooperative =
      scheduling_mode == base::scheduling::kSchedCoopAndKernel &&
      loop > FLAGS_spinlock_delay_cooperative_wait_loops;
  if (cooperative) base::scheduling::Domain::StartPotentiallyBlockingRegion();
  sys_futex(w, FUTEX_WAIT | futex_private_flag, value, &timeout);
  if (cooperative) base::scheduling::Domain::FinishPotentiallyBlockingRegion();
  errno = saved_errno;
}

void SpinLockWake(volatile Atomic32* w, bool all) {
  sys_futex(w, FUTEX_WAKE | futex_private_flag, all ? 2147483647 : 1,
            nullptr);
}

int32_t SuggestedDelayNS(int loop) {
  // A linear congruential generator shared by all threads; updates may be
  // lost to a race, which only changes the spread of the delays.
  static uint64_t state = 0;
  uint64_t r = __atomic_load_n(&state, __ATOMIC_RELAXED);
  r = r * 0x5DEECE66Dull + 0xB;
  __atomic_store_n(&state, r, __ATOMIC_RELAXED);
  r <<= 16;
  if (loop < 0 || loop > 32) loop = 32;
  return static_cast<int32_t>(r >> (44 - (loop >> 3)));
}

}  // namespace subtle
}  // namespace base
