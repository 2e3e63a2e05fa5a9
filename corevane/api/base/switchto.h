// SwitchTo: direct thread switching on the corevane kernel. A thread can
// hand its CPU straight to a named thread and sleep until someone switches
// back to it or resumes it, also across processes; targets are kernel-wide
// thread ids (tavrel_threadid.h).
//
//   SwitchTo::DestinationTarget peer(peer_token);
//   SwitchTo::SourceTarget from = SwitchTo::SwitchUntil(peer, deadline);
//   if (from.is_timeout()) ...
//
// On kernels without the switch call every operation returns -38 (a
// target with is_error() and syscall_errno() 38); Available() tells in
// advance. Waits interrupted by signals are retried by the timeout forms.
// All operations act on the calling thread; the kernel orders the
// hand-over.
#ifndef COREVANE_API_BASE_SWITCHTO_H_
#define COREVANE_API_BASE_SWITCHTO_H_

#include <signal.h>
#include <time.h>

#include <cstdint>

#include "corevane/api/base/kernel_timeout.h"
#include "corevane/api/base/tavrel_threadid.h"

namespace corevane {
namespace api {
namespace base {

class SwitchTo {
 public:
  // A value as the kernel takes or returns it: negative is minus errno.
  class Target {
   public:
    Target() : value_(0) {}
    explicit Target(int64_t value) : value_(value) {}
    bool is_error() const { return value_ < 0; }
    int syscall_errno() const { return value_ < 0 ? static_cast<int>(-value_) : 0; }
    bool is_signalled() const { return value_ == -4; }   // EINTR
    bool is_timeout() const { return value_ == -110; }   // ETIMEDOUT
    int64_t AsToken() const { return value_; }

   protected:
    int64_t value_;
  };

  // The thread to switch to or resume: its gtid's token.
  class DestinationTarget : public Target {
   public:
    DestinationTarget() = default;
    explicit DestinationTarget(int64_t token) : Target(token) {}
    explicit DestinationTarget(TavrelThreadID id) : Target(id.GetToken()) {}
  };

  // Who switched to or resumed a thread, as the kernel reports it.
  class SourceTarget : public Target {
   public:
    SourceTarget() = default;
    explicit SourceTarget(int64_t value) : Target(value) {}
    explicit SourceTarget(TavrelThreadID id) : Target(id.GetToken()) {}
    bool Equals(const SourceTarget& other) const {
      return value_ == other.value_;
    }
  };

  // A mode flag's bit number.
  typedef int ModeFlags;

  static constexpr uint32_t kDefaultSwitchFlags = 0;
  static constexpr uint32_t kDefaultResumeFlags = 0;
  static constexpr uint32_t kDefaultWaitFlags = 0;
  // The timeout argument carries an absolute deadline in nanoseconds.
  static constexpr uint32_t kAbsoluteTimeoutFlag = 4;

  // The calling thread's own destination target.
  static DestinationTarget GetDestinationTarget() {
    return DestinationTarget(TavrelThreadID::CurrentGTID());
  }

  // Whether switching works here; also learns whether the kernel takes
  // absolute deadlines.
  static bool Available();
  static bool CrossProcessAvailable();
  // Stays false until Available() has run.
  static bool HasAbsoluteTimeouts();

  // Sets or clears mode flag (a bit number); 0 or minus errno.
  static int SetModeFlag(ModeFlags flag, bool on);
  // The source target this thread's switches and resumes report.
  static int SetSourceTarget(SourceTarget source);

  // Sleeps until switched to or resumed. timeout is relative (null: none).
  static SourceTarget WaitEx(uint32_t flags, const timespec* timeout,
                             const sigset_t* mask);
  // WaitEx, repeated while interrupted by signals.
  static SourceTarget WaitTimeout(uint32_t flags, const timespec* timeout);
  static SourceTarget WaitTimeout(const timespec* timeout) {
    return WaitTimeout(kDefaultWaitFlags, timeout);
  }
  static SourceTarget Wait() { return WaitTimeout(nullptr); }
  static SourceTarget WaitUntil(KernelTimeout t);

  // Hands the CPU to dest (a thread of this process) and sleeps until
  // switched back to or resumed.
  static SourceTarget SwitchEx(DestinationTarget dest, uint32_t flags,
                               const timespec* timeout, const sigset_t* mask);
  // SwitchEx; when interrupted after leaving the CPU, goes on as a wait.
  static SourceTarget SwitchTimeout(DestinationTarget dest,
                                    uint32_t switch_flags, uint32_t wait_flags,
                                    const timespec* timeout);
  static SourceTarget SwitchTimeout(DestinationTarget dest,
                                    const timespec* timeout) {
    return SwitchTimeout(dest, kDefaultSwitchFlags, kDefaultWaitFlags, timeout);
  }
  static SourceTarget SwitchUntil(DestinationTarget dest, KernelTimeout t);

  // Makes dest runnable without switching; 0 or minus errno.
  static int ResumeEx(DestinationTarget dest, SourceTarget source);
  static int Resume(DestinationTarget dest) {
    return ResumeEx(dest, SourceTarget(0));
  }

  // The same across processes.
  static SourceTarget SwitchExCrossProcess(TavrelThreadID id, uint32_t flags,
                                           const timespec* timeout,
                                           const sigset_t* mask);
  static SourceTarget SwitchTimeoutCrossProcess(TavrelThreadID id,
                                                const timespec* timeout);
  static SourceTarget SwitchCrossProcess(TavrelThreadID id) {
    return SwitchTimeoutCrossProcess(id, nullptr);
  }
  static int ResumeCrossProcess(TavrelThreadID id);

 private:
  // The forms whose timeout word is a timespec pointer or, with
  // kAbsoluteTimeoutFlag, the deadline itself.
  static SourceTarget WaitRaw(uint32_t flags, long timeout,
                              const sigset_t* mask);
  static SourceTarget WaitTimeoutRaw(uint32_t flags, long timeout);
  static SourceTarget SwitchRaw(DestinationTarget dest, uint32_t flags,
                                long timeout, const sigset_t* mask);
  static SourceTarget SwitchTimeoutRaw(DestinationTarget dest,
                                       uint32_t switch_flags,
                                       uint32_t wait_flags, long timeout);
  static bool MaybeEnableAbsolute();

  static int32_t has_absolute_;  // relaxed loads and stores
};

// Called before a thread hands itself over and after it returns: empty,
// and weak, so that a race detector can replace them to record the
// hand-over.
void TSAN_Release(SwitchTo::DestinationTarget dest);
void TSAN_Acquire();

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_SWITCHTO_H_
