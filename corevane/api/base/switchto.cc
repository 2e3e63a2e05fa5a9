#include "corevane/api/base/switchto.h"

#include "base/atomicops.h"
#include "base/macros.h"
#include "corevane/api/base/tavrel_syscalls.h"

namespace corevane {
namespace api {
namespace base {
namespace {

// The switch call's operations.
enum Op {
  kSetModeFlags = -1,
  kSetSource = 0,
  kWait = 1,
  kSwitch = 2,
  kResume = 3,
  kSwitchCrossProcess = 4,
  kResumeCrossProcess = 5,
};

long AsLong(const void* p) { return reinterpret_cast<long>(p); }

int64_t Call(int op, int64_t token, long arg, long timeout,
             const sigset_t* mask) {
  return TavrelSyscalls::switchto_ex(op, token, arg, timeout, mask);
}

}  // namespace

ATTRIBUTE_WEAK ATTRIBUTE_NOINLINE void TSAN_Release(SwitchTo::DestinationTarget) {
  __asm__ __volatile__("" ::: "memory");
}
ATTRIBUTE_WEAK ATTRIBUTE_NOINLINE void TSAN_Acquire() {
  __asm__ __volatile__("" ::: "memory");
}

int32_t SwitchTo::has_absolute_ = 0;

bool SwitchTo::MaybeEnableAbsolute() {
  return TavrelSyscalls::HaveVersion(TavrelSyscalls::TSYSCALL_SWITCHTO_EX, 1,
                                     6);
}

bool SwitchTo::Available() {
  const bool available =
      TavrelThreadID::Available() &&
      TavrelSyscalls::SyscallSupported(TavrelSyscalls::TSYSCALL_SWITCHTO_EX);
  ::base::subtle::NoBarrier_Store(&has_absolute_, MaybeEnableAbsolute() ? 1 : 0);
  return available;
}

bool SwitchTo::CrossProcessAvailable() {
  return Available() &&
         TavrelSyscalls::HaveVersion(TavrelSyscalls::TSYSCALL_SWITCHTO_EX, 1, 1);
}

bool SwitchTo::HasAbsoluteTimeouts() {
  return ::base::subtle::NoBarrier_Load(&has_absolute_) != 0;
}

int SwitchTo::SetModeFlag(ModeFlags flag, bool on) {
  const long mask = 1L << flag;
  return static_cast<int>(Call(kSetModeFlags, mask, on ? mask : 0, 0, nullptr));
}

int SwitchTo::SetSourceTarget(SourceTarget source) {
  return static_cast<int>(Call(kSetSource, source.AsToken(), 0, 0, nullptr));
}

SwitchTo::SourceTarget SwitchTo::WaitRaw(uint32_t flags, long timeout,
                                         const sigset_t* mask) {
  const SourceTarget result(Call(kWait, 0, flags, timeout, mask));
  TSAN_Acquire();
  return result;
}

SwitchTo::SourceTarget SwitchTo::WaitEx(uint32_t flags, const timespec* timeout,
                                        const sigset_t* mask) {
  return WaitRaw(flags, AsLong(timeout), mask);
}

SwitchTo::SourceTarget SwitchTo::WaitTimeoutRaw(uint32_t flags, long timeout) {
  SourceTarget result;
  do {
    result = WaitRaw(flags, timeout, nullptr);
  } while (result.is_signalled());
  return result;
}

SwitchTo::SourceTarget SwitchTo::WaitTimeout(uint32_t flags,
                                             const timespec* timeout) {
  return WaitTimeoutRaw(flags, AsLong(timeout));
}

SwitchTo::SourceTarget SwitchTo::WaitUntil(KernelTimeout t) {
  if (HasAbsoluteTimeouts()) {
    return WaitTimeoutRaw(kDefaultWaitFlags | kAbsoluteTimeoutFlag,
                          t.RawNanoseconds());
  }
  timespec relative;
  return WaitTimeout(MakeRelative(t.RawNanoseconds(), &relative));
}

SwitchTo::SourceTarget SwitchTo::SwitchRaw(DestinationTarget dest,
                                           uint32_t flags, long timeout,
                                           const sigset_t* mask) {
  TSAN_Release(dest);
  const SourceTarget result(Call(kSwitch, dest.AsToken(), flags, timeout, mask));
  TSAN_Acquire();
  return result;
}

SwitchTo::SourceTarget SwitchTo::SwitchEx(DestinationTarget dest,
                                          uint32_t flags,
                                          const timespec* timeout,
                                          const sigset_t* mask) {
  return SwitchRaw(dest, flags, AsLong(timeout), mask);
}

SwitchTo::SourceTarget SwitchTo::SwitchTimeoutRaw(DestinationTarget dest,
                                                  uint32_t switch_flags,
                                                  uint32_t wait_flags,
                                                  long timeout) {
  const SourceTarget result = SwitchRaw(dest, switch_flags, timeout, nullptr);
  // Interrupted after the CPU went to dest: what is left is the wait.
  if (result.is_error() && result.syscall_errno() == 4) {
    return WaitTimeoutRaw(wait_flags, timeout);
  }
  return result;
}

SwitchTo::SourceTarget SwitchTo::SwitchTimeout(DestinationTarget dest,
                                               uint32_t switch_flags,
                                               uint32_t wait_flags,
                                               const timespec* timeout) {
  return SwitchTimeoutRaw(dest, switch_flags, wait_flags, AsLong(timeout));
}

SwitchTo::SourceTarget SwitchTo::SwitchUntil(DestinationTarget dest,
                                             KernelTimeout t) {
  if (HasAbsoluteTimeouts()) {
    return SwitchTimeoutRaw(dest, kDefaultSwitchFlags | kAbsoluteTimeoutFlag,
                            kDefaultWaitFlags | kAbsoluteTimeoutFlag,
                            t.RawNanoseconds());
  }
  timespec relative;
  return SwitchTimeout(dest, MakeRelative(t.RawNanoseconds(), &relative));
}

int SwitchTo::ResumeEx(DestinationTarget dest, SourceTarget source) {
  TSAN_Release(dest);
  return static_cast<int>(
      Call(kResume, dest.AsToken(), source.AsToken(), 0, nullptr));
}

SwitchTo::SourceTarget SwitchTo::SwitchExCrossProcess(TavrelThreadID id,
                                                      uint32_t flags,
                                                      const timespec* timeout,
                                                      const sigset_t* mask) {
  const SourceTarget result(Call(kSwitchCrossProcess, id.GetToken(), flags,
                                 AsLong(timeout), mask));
  TSAN_Acquire();
  return result;
}

SwitchTo::SourceTarget SwitchTo::SwitchTimeoutCrossProcess(
    TavrelThreadID id, const timespec* timeout) {
  const SourceTarget result =
      SwitchExCrossProcess(id, kDefaultSwitchFlags, timeout, nullptr);
  if (result.is_error() && result.syscall_errno() == 4) {
    return WaitTimeout(kDefaultWaitFlags, timeout);
  }
  return result;
}

int SwitchTo::ResumeCrossProcess(TavrelThreadID id) {
  return static_cast<int>(
      Call(kResumeCrossProcess, id.GetToken(), 0, 0, nullptr));
}

}  // namespace base
}  // namespace api
}  // namespace corevane
