#include "thread/thread.h"

#include <dlfcn.h>
#include <pthread.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

#include "base/callback.h"
#include "base/malloc_extension.h"
#include "base/notification.h"
#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/test.h"
#include "thread/livethread.h"
#include "thread/thread_options.h"
#include "util/functional/to_callback.h"

namespace {

// Records what its body saw, then ends.
class ProbeThread : public Thread {
 public:
  ProbeThread(const thread::Options& options, const std::string& prefix)
      : Thread(options, prefix) {}
  void Run() override {
    tid = GetTID();
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::getline(comm, kernel_name);
    const LiveThread* me = Thread_GetMyLiveThread();
    if (me != nullptr) {
      prefix = LiveThread_NamePrefix(me);
      name = LiveThread_Name(me);
    }
  }
  int tid = 0;
  std::string kernel_name, prefix, name;
};

size_t StaticTlsSize() {
  using Fn = void (*)(size_t*, size_t*);
  auto fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "_dl_get_tls_static_info"));
  size_t size = 0, align = 0;
  if (fn != nullptr) fn(&size, &align);
  return size;
}

size_t PageRound(size_t n) {
  const size_t page = getpagesize();
  return (n + page - 1) / page * page;
}

}  // namespace

TEST_CASE("a thread is named after its prefix: kernel sees 15 characters, live list the whole") {
  struct Row {
    const char* prefix;
    const char* kernel;
    const char* live_prefix;
  } rows[] = {
      {"RPC_SpecialThread", "RPC_SpecialThre", "RPC_SpecialThread"},
      {"worker", "worker", "worker"},
      {"", "unnamed", "unnamed"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.prefix);
    ProbeThread t(thread::Options().set_joinable(true), row.prefix);
    t.Start();
    t.Join();
    EXPECT_EQ(t.kernel_name, row.kernel);
    EXPECT_EQ(t.prefix, row.live_prefix);
    EXPECT_EQ(t.name, std::string(row.live_prefix) + "/" + std::to_string(t.tid));
  }
}

TEST_CASE("thread name prefixes: letters, '-', '_' and digits after the first character") {
  struct Row {
    const char* prefix;
    bool valid;
  } rows[] = {{"9abc", false}, {"a9", true}, {"-x", true}, {"_", true},
              {"", true},      {"a b", false}, {"a.b", false}, {"Z-_09", true}};
  for (const Row& row : rows) {
    CAPTURE(row.prefix);
    EXPECT_EQ(IsValidThreadNamePrefix(row.prefix), row.valid);
  }
}

TEST_CASE("stack size 0 asks for the default stack, the guard and the static TLS") {
  thread::Options options;
  options.set_stack_size(0).set_joinable(true).set_stack_offset(8192);
  ProbeThread t(options, "stack");
  t.Start();
  t.Join();
  EXPECT_EQ(Thread::LastRequestedStackSizeForTesting(),
            PageRound(2093056 + 1048576 + StaticTlsSize()));

  ProbeThread sized(thread::Options().set_stack_size(65536).set_guard_size(5000)
                        .set_stack_offset(4096).set_joinable(true),
                    "sized");
  sized.Start();
  sized.Join();
  // The offset is added when a size is given; the guard rounds up to a page.
  EXPECT_EQ(Thread::LastRequestedStackSizeForTesting(),
            PageRound(65536 + 4096 + PageRound(5000) + StaticTlsSize()));
}

// An allocator extension that says each stack frame grows by a factor.
class StackMultiplierExtension : public MallocExtension {
 public:
  bool GetNumericProperty(const char* name, size_t* value) override {
    if (strcmp(name, "dynamic_tool.stack_size_multiplier") != 0) return false;
    *value = 3;
    return true;
  }
};

TEST_CASE("the allocator's stack size multiplier scales the requested stack, not the guard") {
  MallocExtension* const previous = MallocExtension::instance();
  StackMultiplierExtension tripling;
  MallocExtension::Register(&tripling);
  ProbeThread sized(thread::Options().set_stack_size(65536).set_guard_size(4096)
                        .set_stack_offset(0).set_joinable(true),
                    "tripled");
  sized.Start();
  sized.Join();
  MallocExtension::Register(previous);
  EXPECT_EQ(Thread::LastRequestedStackSizeForTesting(),
            PageRound(3 * 65536 + 4096 + StaticTlsSize()));
}

TEST_CASE("successive options stagger their stack offsets modulo max_stack_offset") {
  FLAGS_stack_offset = 4096;
  unsigned long previous = thread::Options().stack_offset();
  bool wrapped = false;
  for (int i = 0; i < 70; ++i) {
    const unsigned long offset = thread::Options().stack_offset();
    CAPTURE(i);
    EXPECT_EQ(offset, (previous + 4096) % 266240);
    if (offset == 0) wrapped = true;
    previous = offset;
  }
  EXPECT(wrapped);
  FLAGS_stack_offset = 0;
  EXPECT_EQ(thread::Options().stack_offset(), 0u);
}

TEST_CASE("SetDefaultStackSize raises small sizes to the minimum and reports them") {
  const testing::ChildResult r = testing::RunInChild([] {
    thread::SetDefaultStackSize(100);
    if (thread::DefaultStackSize() != 16384) _exit(2);
    if (thread::Options().stack_size() != 16384) _exit(3);
    thread::SetDefaultStackSize(0);
    if (thread::DefaultStackSize() != 0) _exit(4);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT(r.err.find("Attempt to call thread::SetDefaultStackSize() with stack size 100 "
                    "which is less than PTHREAD_STACK_MIN (= 16384). Rounded up to "
                    "PTHREAD_STACK_MIN.") != std::string::npos);
  EXPECT_EQ(r.err.find("with stack size 0"), std::string::npos);
}

TEST_CASE("misuse of Start, Join and the setters is fatal") {
  EXPECT_DEATH(
      {
        ProbeThread t(thread::Options().set_joinable(true), "twice");
        t.Start();
        t.Start();
      },
      "Check failed: !created_ Thread is not restartable! Do not call Start() more than once.");
  EXPECT_DEATH(
      {
        ProbeThread t(thread::Options(), "detached");
        t.Start();
        t.Join();
      },
      "Check failed: options_.joinable() ");
  EXPECT_DEATH(
      {
        ProbeThread t(thread::Options().set_joinable(true), "early");
        t.Join();
      },
      "Check failed: created_ Thread was not started before attempting to join");
  EXPECT_DEATH(
      {
        ProbeThread t(thread::Options().set_joinable(true), "late");
        t.Start();
        t.SetJoinable(false);
      },
      "Check !created_ failed: Only call SetJoinable() *before* Start!");
  EXPECT_DEATH(
      {
        ProbeThread t(thread::Options(), "x");
        t.SetNamePrefix("9lives");
      },
      "Check failed: IsValidThreadNamePrefix(name_prefix) Thread name prefix \"9lives\" "
      "contains a disallowed character.");
  EXPECT_DEATH(
      {
        ClosureThread t(thread::Options().set_joinable(true), "once",
                        util::functional::ToCallback([] {}));
        t.Start();
        t.Join();
      },
      "Check failed: closure_->IsRepeatable() ");
}

TEST_CASE("an invalid prefix given to the constructor is logged and kept") {
  const testing::ChildResult r = testing::RunInChild([] {
    ProbeThread t(thread::Options().set_joinable(true), "bad name");
    t.Start();
    t.Join();
    if (t.prefix != "bad name") _exit(2);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT(r.err.find("Thread name prefix \"bad name\" contains a disallowed character: names "
                    "may contain only A-Z, a-z, 0-9, - and _ and may not start with a "
                    "digit.") != std::string::npos);
}

// Waits for a process-wide release; touches nothing of its object, which
// may go once Run has begun.
Notification unjoined_running, unjoined_release;
class WaitingThread : public Thread {
 public:
  WaitingThread() : Thread(thread::Options().set_joinable(true), "unjoined") {}
  void Run() override {
    unjoined_running.Notify();
    unjoined_release.WaitForNotification();
  }
};

TEST_CASE("destroying an unjoined joinable thread logs and does not block") {
  const testing::ChildResult r = testing::RunInChild(
      [] {
        auto* t = new WaitingThread;
        t->Start();
        unjoined_running.WaitForNotification();
        delete t;
        unjoined_release.Notify();
      },
      30);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT(r.err.find("Joinable thread was not joined.  This will likely leak resources "
                    "associated with the thread.") != std::string::npos);
}

TEST_CASE("ClosureThread runs its closure once; StartDetachedThread fires and forgets") {
  std::atomic<int> runs{0};
  Closure* permanent = util::functional::ToPermanentCallback([&runs] { ++runs; });
  ClosureThread t(thread::Options().set_joinable(true), "closure", permanent);
  t.Start();
  t.Join();
  EXPECT_EQ(runs.load(), 1);

  Notification done;
  StartDetachedThread("detached", util::functional::ToCallback([&done] { done.Notify(); }));
  done.WaitForNotification();
}

TEST_CASE("a FIFO thread started without root falls back to normal scheduling") {
  // A new process rather than a fork: the test drops root for good.
  if (!testing::InFreshProcess()) {
    const testing::ChildResult r = testing::RunTestCaseInFreshProcess(
        "a FIFO thread started without root falls back to normal scheduling");
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
    EXPECT(r.err.find("###### Warning: not running as root -- can't use high-priority "
                      "threads") != std::string::npos);
    return;
  }
  if (geteuid() == 0) REQUIRE_EQ(setuid(65534), 0);
  std::atomic<int> policy{-1};
  ClosureThread t(thread::Options().set_joinable(true), "fifo",
                  util::functional::ToPermanentCallback([&policy] {
                    int p;
                    sched_param param;
                    pthread_getschedparam(pthread_self(), &p, &param);
                    policy = p;
                  }));
  t.SetFIFOScheduling();
  t.Start();
  t.Join();
  EXPECT_EQ(policy.load(), SCHED_OTHER);
}
