// FakeKernel: a stand-in for the corevane kernel's optional extensions, for
// tests on machines whose kernel lacks them. It installs itself as the
// kernel entry (kernel_entry.h) for its lifetime and answers:
//
// - the aux vector: a file proc/self/auxv under its root naming the base
//   number kBase (or none), and version queries from a table;
// - thread ids: a registry of gtids per (process, thread), with look-ups
//   and signals;
// - switch-to: waits, switches and resumes over one futex word per thread,
//   with relative or absolute (flag 4) deadlines and injected interruptions;
// - tear and untear over the same words; the rseq registrations (writing
//   a CPU number chosen by the test into the thread's word) and fences;
// - anything else by a handler the test sets per call, else the real
//   kernel.
//
// Every call it receives is logged with its arguments, in order, so that
// tests can check exactly what a real kernel would see. Test code only.
#ifndef COREVANE_API_BASE_TESTING_FAKE_KERNEL_H_
#define COREVANE_API_BASE_TESTING_FAKE_KERNEL_H_

#include <errno.h>
#include <signal.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "corevane/api/base/futex.h"
#include "corevane/api/base/inlined_syscall.h"
#include "corevane/api/base/kernel_entry.h"
#include "corevane/api/base/tavrel_syscalls.h"
#include "testing/temp_dir.h"

namespace corevane {
namespace api {
namespace base {
namespace testing {

class FakeKernel {
 public:
  // The number of optional call 0.
  static constexpr long kBase = 2000;

  struct Call {
    long number;   // kernel number as received
    int index;     // optional call index, or -1 for other calls
    long args[6];
    int tid;       // calling thread
  };

  // A handler answers a call in place of the built-in behaviour.
  typedef std::function<long(const Call&)> Handler;

  struct Options {
    bool has_base = true;  // the aux vector names kBase
    // Encoded version each version query answers; -1: the call is absent.
    int32_t versions[TavrelSyscalls::kNumSyscalls] = {
        0,        // version query 0.0
        0x10006,  // switchto_ex 1.6: absolute deadlines
        0, 0, 0,  // gtid calls
        5,        // rseq 0.5: kernel fences
        0, 0, 0,
        0x10000,  // swg_become_designate 1.0
        0x20000,  // swg_wait 2.0
        0, 0, 0, 0, 0, 0, 0, 0,
        1,        // tear 0.1
        0,
    };
  };

  FakeKernel() : FakeKernel(Options()) {}
  explicit FakeKernel(const Options& options) : options_(options) {
    root_ = dir_.path();
    WriteAuxv();
    entry_.syscall = &Dispatch;
    entry_.root = root_.c_str();
    current() = this;
    TavrelSyscalls::ClearInit();
    internal::SetKernelEntry(&entry_);
  }
  ~FakeKernel() {
    internal::SetKernelEntry(nullptr);
    TavrelSyscalls::ClearInit();
    current() = nullptr;
  }
  FakeKernel(const FakeKernel&) = delete;
  FakeKernel& operator=(const FakeKernel&) = delete;

  // The directory standing in for "/".
  const std::string& root() const { return root_; }
  // Writes a file under the root, making its directories.
  void WriteFile(const std::string& path, const std::string& contents) {
    std::string dir;
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      mkdir((root_ + path.substr(0, slash)).c_str(), 0755);
    }
    ::testing::WriteFileOrDie(root_ + path, contents);
  }

  // Answers optional call index (or kernel number, for other calls).
  void SetHandler(int index, Handler handler) {
    std::lock_guard<std::mutex> l(mu_);
    handlers_[kBase + index] = std::move(handler);
  }
  void SetRawHandler(long number, Handler handler) {
    std::lock_guard<std::mutex> l(mu_);
    handlers_[number] = std::move(handler);
  }
  void SetVersion(int index, int32_t version) {
    std::lock_guard<std::mutex> l(mu_);
    options_.versions[index] = version;
  }

  // The calls received so far; those of one optional call.
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> l(mu_);
    return log_;
  }
  std::vector<Call> calls(int index) {
    std::lock_guard<std::mutex> l(mu_);
    std::vector<Call> out;
    for (const Call& c : log_) {
      if (c.index == index) out.push_back(c);
    }
    return out;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> l(mu_);
    log_.clear();
  }

  // Thread ids: the gtid of a registered thread (0 when none).
  int64_t GtidOf(int pid, int tid) {
    std::lock_guard<std::mutex> l(mu_);
    auto it = gtids_.find({pid, tid});
    return it == gtids_.end() ? 0 : it->second;
  }

  // The next n waits of the thread with this gtid return -4 (EINTR).
  void InterruptNextWaits(int64_t gtid, int n) {
    Thread(gtid)->interrupts.store(n);
  }

  // The CPU number the rseq registration writes into a thread's word.
  void SetCpuForRegistration(std::function<int()> cpu) {
    std::lock_guard<std::mutex> l(mu_);
    cpu_for_registration_ = std::move(cpu);
  }

 private:
  struct ThreadState {
    std::atomic<int> woken{0};     // futex word: 1 once switched to
    std::atomic<int64_t> source{0};
    std::atomic<int64_t> source_token{0};
    std::atomic<int64_t> mode_flags{0};
    std::atomic<int> interrupts{0};
    std::atomic<int> untorn{0};    // futex word of tear
    int pid = 0;
    int tid = 0;
  };

  static FakeKernel*& current() {
    static FakeKernel* kernel = nullptr;
    return kernel;
  }

  static long Dispatch(long number, long a1, long a2, long a3, long a4,
                       long a5, long a6) {
    return current()->Handle(number, a1, a2, a3, a4, a5, a6);
  }

  void WriteAuxv() {
    std::vector<uint64_t> aux = {6, 4096, 33, 0x7fff0000};
    if (options_.has_base) {
      aux.push_back(1024);
      aux.push_back(kBase);
    }
    aux.push_back(0);
    aux.push_back(0);
    WriteFile("/proc/self/auxv",
              std::string(reinterpret_cast<const char*>(aux.data()),
                           aux.size() * sizeof(uint64_t)));
  }

  static int Tid() { return static_cast<int>(InlinedSyscall0(SYS_gettid)); }

  // The gtid of (pid, tid), registering it on first sight.
  int64_t RegisterLocked(int pid, int tid) {
    auto it = gtids_.find({pid, tid});
    if (it != gtids_.end()) return it->second;
    const int64_t gtid = next_gtid_++;
    gtids_[{pid, tid}] = gtid;
    auto state = std::make_unique<ThreadState>();
    state->pid = pid;
    state->tid = tid;
    state->source_token = gtid;
    threads_[gtid] = std::move(state);
    return gtid;
  }
  ThreadState* Thread(int64_t gtid) {
    std::lock_guard<std::mutex> l(mu_);
    auto it = threads_.find(gtid);
    return it == threads_.end() ? nullptr : it->second.get();
  }
  ThreadState* Self() {
    int64_t gtid;
    {
      std::lock_guard<std::mutex> l(mu_);
      gtid = RegisterLocked(getpid(), Tid());
    }
    return Thread(gtid);
  }

  long Handle(long number, long a1, long a2, long a3, long a4, long a5,
              long a6) {
    Call call = {number, -1, {a1, a2, a3, a4, a5, a6}, Tid()};
    if (number >= kBase && number <= kBase + TavrelSyscalls::TSYSCALL_MAX) {
      call.index = static_cast<int>(number - kBase);
    }
    Handler handler;
    {
      std::lock_guard<std::mutex> l(mu_);
      log_.push_back(call);
      auto it = handlers_.find(number);
      if (it != handlers_.end()) handler = it->second;
    }
    if (handler) return handler(call);
    switch (call.index) {
      case TavrelSyscalls::TSYSCALL_VERSION: {
        std::lock_guard<std::mutex> l(mu_);
        if (a1 < 0 || a1 > TavrelSyscalls::TSYSCALL_MAX) return -ENOSYS;
        const int32_t v = options_.versions[a1];
        return v < 0 ? -ENOSYS : v;
      }
      case TavrelSyscalls::TSYSCALL_SWITCHTO_EX:
        return SwitchTo(static_cast<int>(a1), a2, a3, a4);
      case TavrelSyscalls::TSYSCALL_GET_GTID: {
        std::lock_guard<std::mutex> l(mu_);
        *reinterpret_cast<int64_t*>(a1) = RegisterLocked(getpid(), Tid());
        return 0;
      }
      case TavrelSyscalls::TSYSCALL_LOOKUP_GTID:
        return LookupGtid(reinterpret_cast<const int64_t*>(a1),
                          static_cast<int>(a2), static_cast<int>(a3),
                          reinterpret_cast<int64_t*>(a4));
      case TavrelSyscalls::TSYSCALL_KILL_GTID:
        return KillGtid(*reinterpret_cast<const int64_t*>(a1),
                        static_cast<int>(a2), static_cast<int>(a3));
      case TavrelSyscalls::TSYSCALL_RSEQ:
        if (a1 == 0 && a2 != 0) {
          std::function<int()> cpu;
          {
            std::lock_guard<std::mutex> l(mu_);
            cpu = cpu_for_registration_;
          }
          *reinterpret_cast<volatile int32_t*>(a2) = cpu ? cpu() : sched_getcpu();
        }
        return 0;
      case TavrelSyscalls::TSYSCALL_TEAR: {
        ThreadState* self = Self();
        while (self->untorn.exchange(0) == 0) {
          Futex::Wait(reinterpret_cast<int*>(&self->untorn), 0);
        }
        return 0;
      }
      case TavrelSyscalls::TSYSCALL_UNTEAR: {
        ThreadState* target = Thread(a1);
        if (target == nullptr) return -ESRCH;
        target->untorn.store(1);
        Futex::Wake(reinterpret_cast<int*>(&target->untorn), 1);
        return 0;
      }
      case TavrelSyscalls::TSYSCALL_SWG_CREATE:
        return 7;
      case -1:
        return InlinedSyscall6(number, a1, a2, a3, a4, a5, a6);
      default:
        return 0;
    }
  }

  long LookupGtid(const int64_t* id, int relation, int mode, int64_t* out) {
    std::lock_guard<std::mutex> l(mu_);
    int pid = 0, tid = 0;
    if (mode == 1) {
      // A Linux thread id of this process.
      tid = static_cast<int>(*id);
      pid = getpid();
      if (InlinedSyscall3(SYS_tgkill, pid, tid, 0) != 0) return -ESRCH;
    } else {
      auto it = threads_.find(*id);
      if (it == threads_.end()) return -ESRCH;
      pid = it->second->pid;
      tid = it->second->tid;
    }
    if (relation == 1) tid = pid;
    if (relation == 2) tid = pid = getppid();
    if (mode == 2) {
      *out = tid;
    } else {
      *out = RegisterLocked(pid, tid);
    }
    return 0;
  }

  long KillGtid(int64_t gtid, int sig, int mode) {
    ThreadState* target = Thread(gtid);
    if (target == nullptr) return -ESRCH;
    const long result =
        mode == 1 ? InlinedSyscall3(SYS_tgkill, target->pid, target->tid, sig)
                  : InlinedSyscall2(SYS_kill, target->pid, sig);
    return result;
  }

  // Op 1's wait, with a timespec pointer or (flag 4) an absolute deadline.
  long Wait(ThreadState* self, long flags, long timeout) {
    if (self->interrupts.load() > 0) {
      self->interrupts.fetch_sub(1);
      return -EINTR;
    }
    const bool absolute = (flags & 4) != 0;
    for (;;) {
      if (self->woken.exchange(0) == 1) return self->source.load();
      int* word = reinterpret_cast<int*>(&self->woken);
      long r;
      if (absolute) {
        if (timeout == 0) {
          r = Futex::Wait(word, 0);
        } else {
          timespec deadline = {timeout / 1000000000, timeout % 1000000000};
          r = Futex::WaitAbsoluteTimeout(word, 0, &deadline);
        }
      } else {
        r = Futex::WaitRelativeTimeout(word, 0,
                                       reinterpret_cast<const timespec*>(timeout));
      }
      if (r == -ETIMEDOUT) {
        if (self->woken.exchange(0) == 1) return self->source.load();
        return -ETIMEDOUT;
      }
    }
  }

  long Wake(int64_t gtid, int64_t source) {
    ThreadState* target = Thread(gtid);
    if (target == nullptr) return -ESRCH;
    target->source.store(source);
    target->woken.store(1);
    Futex::Wake(reinterpret_cast<int*>(&target->woken), 1);
    return 0;
  }

  long SwitchTo(int op, int64_t token, long arg, long timeout) {
    ThreadState* self = Self();
    switch (op) {
      case -1:
        self->mode_flags.store((self->mode_flags.load() & ~token) | arg);
        return 0;
      case 0:
        self->source_token.store(token);
        return 0;
      case 1:
        return Wait(self, arg, timeout);
      case 2:
      case 4: {
        const long r = Wake(token, self->source_token.load());
        if (r != 0) return r;
        return Wait(self, arg, timeout);
      }
      case 3:
        return Wake(token, arg);
      case 5:
        return Wake(token, self->source_token.load());
    }
    return -EINVAL;
  }

  ::testing::TempDir dir_;
  std::string root_;
  internal::KernelEntry entry_ = {};
  std::mutex mu_;
  Options options_;                                    // guarded by mu_
  std::map<long, Handler> handlers_;                   // guarded by mu_
  std::vector<Call> log_;                              // guarded by mu_
  std::map<std::pair<int, int>, int64_t> gtids_;       // guarded by mu_
  std::map<int64_t, std::unique_ptr<ThreadState>> threads_;  // guarded by mu_
  int64_t next_gtid_ = 1000001;                        // guarded by mu_
  std::function<int()> cpu_for_registration_;          // guarded by mu_
};

}  // namespace testing
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_TESTING_FAKE_KERNEL_H_
