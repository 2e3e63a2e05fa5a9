#include "thread/run_in_thread.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/commandlineflags.h"
#include "base/notification.h"
#include "base/signal_handler_switch.h"
#include "base/sysinfo.h"
#include "base/time/time.h"
#include "testing/fresh_process.h"
#include "testing/test.h"
#include "thread/livethread.h"
#include "thread/thread.h"
#include "util/functional/to_callback.h"

namespace {

void StoreTid(void* arg, ucontext_t*, const LiveThread*) {
  static_cast<std::atomic<int>*>(arg)->store(GetTID());
}

void Count(void* arg, ucontext_t*, const LiveThread*) {
  static_cast<std::atomic<int>*>(arg)->fetch_add(1);
}

bool HasPrefix(void* arg, const LiveThread* t) {
  return std::string(LiveThread_NamePrefix(t)) == static_cast<const char*>(arg);
}

// A started thread that waits until released, optionally with SIGPWR
// blocked, and publishes its record.
class Parked {
 public:
  Parked(const char* prefix, bool block_signal)
      : thread_(thread::Options().set_joinable(true), prefix,
                util::functional::ToPermanentCallback([this, block_signal] {
                  if (block_signal) {
                    sigset_t set;
                    sigemptyset(&set);
                    sigaddset(&set, SIGPWR);
                    pthread_sigmask(SIG_BLOCK, &set, nullptr);
                  }
                  tid = GetTID();
                  record = Thread_GetMyLiveThread();
                  ready.Notify();
                  release.WaitForNotification();
                })) {
    thread_.Start();
    ready.WaitForNotification();
  }
  ~Parked() {
    release.Notify();
    thread_.Join();
  }
  int tid = 0;
  const LiveThread* record = nullptr;

 private:
  Notification ready, release;
  ClosureThread thread_;
};

}  // namespace

TEST_CASE("Run executes the function inside the target thread") {
  Parked target("target", false);
  std::atomic<int> where{0};
  EXPECT(RunInThread::Instance()->installed_signal_handler());
  EXPECT(RunInThread::Instance()->Run(target.record, &StoreTid, &where, 5000));
  EXPECT_EQ(where.load(), target.tid);
  EXPECT(RunInThread::Instance()->TryRun(target.record, &StoreTid, &where, 5000));
}

TEST_CASE("Run gives up after the timeout when the target blocks the signal") {
  Parked deaf("deaf", true);
  std::atomic<int> runs{0};
  const base::Time start = base::Now();
  EXPECT_FALSE(RunInThread::Instance()->Run(deaf.record, &Count, &runs, 100));
  // The deadline is kept in whole milliseconds.
  EXPECT_GE(base::Now() - start, base::Milliseconds(99));
  EXPECT_EQ(runs.load(), 0);
}

TEST_CASE("Run on a thread that has exited fails at once") {
  LiveThread* record = nullptr;
  std::thread([&record] { record = new LiveThread("gone"); }).join();
  // Kernel ids are reused: if a new thread of this process took the id
  // meanwhile, the request goes to it and waits out its timeout instead.
  const std::string task = "/proc/self/task/" + std::to_string(LiveThread_OS_TID(record));
  const bool reused = access(task.c_str(), F_OK) == 0;
  std::atomic<int> runs{0};
  const base::Time start = base::Now();
  EXPECT_FALSE(RunInThread::Instance()->Run(record, &Count, &runs, reused ? 10 : 10000));
  if (!reused) EXPECT_LT(base::Now() - start, base::Seconds(5));
  EXPECT_EQ(runs.load(), 0);
  delete record;
}

TEST_CASE("Thread_ForEach runs in every matching thread and counts the misses") {
  Parked a("each", false), b("each", false), c("each", true);
  std::atomic<int> runs{0};
  char prefix[] = "each";
  EXPECT_EQ(Thread_ForEach(&HasPrefix, prefix, &Count, &runs, 100), 1);
  EXPECT_EQ(runs.load(), 2);
  EXPECT_EQ(Thread_ForEach(&HasPrefix, prefix, nullptr, nullptr, 100), 0);
  // No filter: the calling thread ("main") is among them.
  runs = 0;
  EXPECT_GE(Thread_ForEach(nullptr, nullptr, &Count, &runs, 100), 1);
  EXPECT_GE(runs.load(), 3);
}

TEST_CASE("with the stackdump handler refused nothing runs and every match counts") {
  if (!testing::RunningInFreshProcess(
          "with the stackdump handler refused nothing runs and every match counts")) {
    return;
  }
  FLAGS_install_named_signal_handlers = "failure";
  Parked a("refused", false), b("refused", false);
  std::atomic<int> runs{0};
  char prefix[] = "refused";
  EXPECT_FALSE(RunInThread::Instance()->installed_signal_handler());
  EXPECT_EQ(Thread_ForEach(&HasPrefix, prefix, &Count, &runs, 1000), 2);
  EXPECT_EQ(runs.load(), 0);
}

TEST_CASE("threads get their own signal stack when asked for") {
  FLAGS_use_alternate_stack_for_signal_handlers = true;
  stack_t seen = {};
  ClosureThread t(thread::Options().set_joinable(true), "altstack",
                  util::functional::ToPermanentCallback(
                      [&seen] { sigaltstack(nullptr, &seen); }));
  t.Start();
  t.Join();
  FLAGS_use_alternate_stack_for_signal_handlers = false;
  EXPECT_EQ(seen.ss_flags & SS_DISABLE, 0);
  EXPECT_EQ(seen.ss_size, static_cast<size_t>(GetRequiredAlternateSignalStackSize()));
}
