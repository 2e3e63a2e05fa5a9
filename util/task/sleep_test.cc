#include "util/task/sleep.h"

#include <atomic>
#include <memory>
#include <thread>

#include "base/time/time.h"
#include "testing/test.h"
#include "thread/executor.h"
#include "thread/inline_executor.h"
#include "thread/timedcall.h"
#include "util/task/canonical_errors.h"
#include "util/task/sync_task.h"
#include "util/task/task.h"
#include "util/task/task_test_util.h"

namespace util {
namespace {

TEST_CASE("a sleep of time 0 or earlier ends OK at the timer's first run") {
  for (double when : {0.0, -5.0}) {
    CAPTURE(when);
    SyncTask sync;
    SleepUntil(when, sync.task());
    sync.WaitIgnoresCancel();
    EXPECT(sync.status().ok());
  }
  SyncTask soon;
  const base::Time start = base::Now();
  SleepUntil(start + base::Milliseconds(20), soon.task());
  soon.WaitIgnoresCancel();
  EXPECT(soon.status().ok());
  EXPECT_GE(base::Now(), start + base::Milliseconds(20));
}

TEST_CASE("a cancelled sleep ends CANCELLED and the timer stays quiet") {
  ThreadedExecutor executor(2);
  std::atomic<int> done(0);
  std::atomic<bool> ok(false);
  Task* task = new Task(
      [&](Task* t) {
        ok = IsCancelled(t->status());
        delete t;
        ++done;
      },
      &executor);
  SleepUntil(base::Now() + base::Seconds(3600), task);
  task->Cancel();
  while (done.load() == 0) std::this_thread::yield();
  EXPECT(ok.load());

  // Cancelled before the sleep starts: the cancel closure runs at once.
  SyncTask early;
  early.Cancel();
  SleepUntil(base::Now() + base::Seconds(3600), early.task());
  EXPECT(IsCancelled(early.WaitCanCancel()));
}

std::thread::id TimerThread() {
  static std::atomic<bool> ran(false);
  static std::thread::id id;
  TimedCall::RunAt(1.0, [](void*) {
    id = std::this_thread::get_id();
    ran = true;
  }, nullptr);
  while (!ran) std::this_thread::yield();
  return id;
}

TEST_CASE("inline completions move from the timer thread to the default queue") {
  const std::thread::id timer = TimerThread();
  std::unique_ptr<thread::Executor> inline_executor(thread::NewInlineExecutor());
  struct Case {
    thread::Executor* executor;
    bool inline_done;
  } cases[] = {{inline_executor.get(), false},
               {thread::Executor::DefaultExecutor(), true}};
  for (const Case& c : cases) {
    CAPTURE(c.inline_done);
    std::atomic<bool> done(false);
    std::thread::id ran_on;
    Task* task = new Task(
        [&](Task* t) {
          ran_on = std::this_thread::get_id();
          delete t;
          done = true;
        },
        c.executor);
    task->set_inline_done_callback(c.inline_done);
    SleepUntil(0.0, task);
    while (!done) std::this_thread::yield();
    EXPECT(ran_on != timer);
  }
}

}  // namespace
}  // namespace util
