#include "thread/add_after_helper.h"

#include <memory>
#include <string>
#include <vector>

#include "base/callback_factories.h"
#include "base/mutex.h"
#include "base/notification.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"
#include "thread/executor.h"
#include "thread/livethread.h"
#include "util/functional/to_callback.h"

namespace {

// The target: runs what it is handed and notes on which thread.
struct Target {
  void Take(Closure* closure) {
    const LiveThread* me = Thread_GetMyLiveThread();
    {
      MutexLock l(&mu);
      threads.push_back(me != nullptr ? LiveThread_NamePrefix(me) : "?");
    }
    closure->Run();
  }
  size_t count() {
    MutexLock l(&mu);
    return threads.size();
  }
  Mutex mu;
  std::vector<std::string> threads;  // guarded by mu
};

}  // namespace

TEST_CASE("a delayed closure reaches the target after its delay, on the timed-call thread") {
  Target target;
  thread::AddAfterHelper helper(nullptr, NewPermanentCallback(&target, &Target::Take));
  Notification ran;
  const base::Time start = base::Now();
  helper.ScheduleAddAfter(100, util::functional::ToCallback([&ran] { ran.Notify(); }));
  ran.WaitForNotification();
  EXPECT_GE(base::Now() - start, base::Milliseconds(100));
  MutexLock l(&target.mu);
  EXPECT_EQ(target.threads, std::vector<std::string>{"timedcall"});
}

TEST_CASE("shutdown hands every pending closure over at once, in the calling thread") {
  Target target;
  int runs = 0;
  {
    thread::AddAfterHelper helper(nullptr, NewPermanentCallback(&target, &Target::Take));
    for (int i = 0; i < 3; ++i) {
      helper.ScheduleAddAfter(3600 * 1000, util::functional::ToCallback([&runs] { ++runs; }));
    }
    helper.ShutdownAndRunPendingImmediately();
    EXPECT(helper.IsShuttingDown());
    EXPECT_EQ(runs, 3);
    MutexLock l(&target.mu);
    EXPECT_EQ(target.threads, (std::vector<std::string>{"main", "main", "main"}));

    // After shutdown: a one-shot closure is deleted unrun, a repeatable one kept.
    auto token = std::make_shared<int>(0);
    helper.ScheduleAddAfter(0, util::functional::ToCallback([token] {}));
    EXPECT_EQ(token.use_count(), 1);
    std::unique_ptr<Closure> permanent(util::functional::ToPermanentCallback([&runs] { ++runs; }));
    helper.ScheduleAddAfter(0, permanent.get());
    permanent->Run();  // still alive, still the caller's
  }
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(target.count(), 3u);
}

TEST_CASE("the timed-call executor never takes work that must start at once") {
  thread::Executor* e = thread::TimedCallExecutorForAddAfter();
  EXPECT_EQ(e, thread::TimedCallExecutorForAddAfter());
  std::unique_ptr<Closure> c(util::functional::ToPermanentCallback([] {}));
  EXPECT_FALSE(e->AddIfReadyToRun(c.get()));
  EXPECT_EQ(e->num_pending_closures(), 0);
  Notification ran;
  EXPECT(e->TryAdd(util::functional::ToCallback([&ran] { ran.Notify(); })));
  ran.WaitForNotification();
}

TEST_CASE("a one-shot add callback is refused") {
  EXPECT_DEATH(
      {
        Target target;
        thread::AddAfterHelper helper(nullptr, NewCallback(&target, &Target::Take));
      },
      "is not a repeatable callback!");
}
