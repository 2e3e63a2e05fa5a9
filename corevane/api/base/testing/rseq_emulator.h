// RseqEmulator: stands in for the kernel's restart of restartable
// sequences, together with FakeKernel's rseq registration. A signal
// handler that finds the interrupted instruction pointer inside
// [rseq_critical_region_start_internal, rseq_critical_region_end_internal)
// moves the thread to rseq_restart_address_internal with r10 holding the
// interrupted address, as the kernel would after preemption. Two sources
// of interruptions:
//
// - a per-thread timer (Timer), firing every few microseconds, for stress
//   runs;
// - single-stepping (RunSteppingWithInterruptAt), which interrupts the
//   k-th instruction executed inside the region, so that a test can visit
//   every restart offset of a sequence deterministically.
//
// Either may also "migrate" the thread: rewrite its CPU word, as the kernel
// keeps it current, at the moment of the interruption. Test code only;
// one stepping run at a time per process.
#ifndef COREVANE_API_BASE_TESTING_RSEQ_EMULATOR_H_
#define COREVANE_API_BASE_TESTING_RSEQ_EMULATOR_H_

#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "base/percpu.h"

namespace corevane {
namespace api {
namespace base {
namespace testing {

class RseqEmulator {
 public:
  // Moves a thread interrupted inside the region to the restart address;
  // true when it did.
  static bool Interrupt(void* context) {
    ucontext_t* uc = static_cast<ucontext_t*>(context);
    const greg_t rip = uc->uc_mcontext.gregs[REG_RIP];
    const greg_t start =
        reinterpret_cast<greg_t>(rseq_critical_region_start_internal);
    const greg_t end = reinterpret_cast<greg_t>(rseq_critical_region_end_internal);
    if (rip < start || rip >= end) return false;
    uc->uc_mcontext.gregs[REG_R10] = rip;
    uc->uc_mcontext.gregs[REG_RIP] =
        reinterpret_cast<greg_t>(rseq_restart_address_internal);
    return true;
  }

  // Restarts counted by the timer handler, over all threads.
  static std::atomic<long>& restarts() {
    static std::atomic<long> count{0};
    return count;
  }

  // A timer delivering SIGPROF to the calling thread every interval_ns
  // (monotonic clock: high-resolution, unlike the tick-driven CPU-time
  // clocks); each interruption inside the region
  // restarts. When migrate_cpus > 0 the thread's CPU word also cycles
  // through 0 .. migrate_cpus - 1 on every interruption (use with one
  // thread only: two threads must never share a CPU number at once).
  class Timer {
   public:
    Timer(long interval_ns, int migrate_cpus) {
      MigrateCpus().store(migrate_cpus, std::memory_order_relaxed);
      struct sigaction action;
      memset(&action, 0, sizeof(action));
      action.sa_sigaction = &OnTimer;
      action.sa_flags = SA_SIGINFO | SA_RESTART;
      sigaction(SIGPROF, &action, nullptr);
      sigevent event;
      memset(&event, 0, sizeof(event));
      event.sigev_notify = SIGEV_THREAD_ID;
      event.sigev_signo = SIGPROF;
      event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
      timer_create(CLOCK_MONOTONIC, &event, &timer_);
      itimerspec spec = {{0, interval_ns}, {0, interval_ns}};
      timer_settime(timer_, 0, &spec, nullptr);
    }
    ~Timer() { timer_delete(timer_); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

   private:
    // Set by every thread's timer, read by the handlers of all of them.
    static std::atomic<int>& MigrateCpus() {
      static std::atomic<int> cpus{0};
      return cpus;
    }
    static void OnTimer(int, siginfo_t*, void* context) {
      if (!Interrupt(context)) return;
      restarts().fetch_add(1, std::memory_order_relaxed);
      const int cpus = MigrateCpus().load(std::memory_order_relaxed);
      if (cpus > 0) {
        percpu_rseq_internal_cpuid = (percpu_rseq_internal_cpuid + 1) % cpus;
      }
    }

    timer_t timer_;
  };

  // Runs fn with the trap flag set; the k-th instruction executed inside
  // the region (counting from 1) is interrupted, and the CPU word becomes
  // migrate_to when that is not negative. Returns how many instructions
  // ran inside the region, restarted ones included, so that a caller can
  // try every k from 1 until k exceeds the uninterrupted count.
  template <typename F>
  static int RunSteppingWithInterruptAt(int k, int migrate_to, F fn) {
    Stepping& s = State();
    s.count = 0;
    s.interrupt_at = k;
    s.migrate_to = migrate_to;
    struct sigaction action, old;
    memset(&action, 0, sizeof(action));
    action.sa_sigaction = &OnTrap;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGTRAP, &action, &old);
    SetTrapFlag();
    fn();
    ClearTrapFlag();
    sigaction(SIGTRAP, &old, nullptr);
    return s.count;
  }

 private:
  struct Stepping {
    int count;
    int interrupt_at;
    int migrate_to;
  };
  static Stepping& State() {
    static Stepping state;
    return state;
  }

  static void OnTrap(int, siginfo_t*, void* context) {
    ucontext_t* uc = static_cast<ucontext_t*>(context);
    const greg_t rip = uc->uc_mcontext.gregs[REG_RIP];
    if (rip < reinterpret_cast<greg_t>(rseq_critical_region_start_internal) ||
        rip >= reinterpret_cast<greg_t>(rseq_critical_region_end_internal)) {
      return;
    }
    Stepping& s = State();
    if (++s.count != s.interrupt_at) return;
    Interrupt(context);
    if (s.migrate_to >= 0) percpu_rseq_internal_cpuid = s.migrate_to;
  }

  __attribute__((noinline)) static void SetTrapFlag() {
    __asm__ __volatile__("pushfq\n\torq $0x100, (%%rsp)\n\tpopfq" ::: "memory", "cc");
  }
  __attribute__((noinline)) static void ClearTrapFlag() {
    __asm__ __volatile__("pushfq\n\tandq $~0x100, (%%rsp)\n\tpopfq" ::: "memory", "cc");
  }
};

}  // namespace testing
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_TESTING_RSEQ_EMULATOR_H_
