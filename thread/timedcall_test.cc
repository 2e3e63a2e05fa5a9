#include "thread/timedcall.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/notification.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"
#include "thread/livethread.h"

namespace {

double WallNow() { return base::ToWallTime(base::Now()); }

// Collects the order in which functions ran, and on which thread.
struct Recorder {
  Mutex mu;
  std::vector<int> order;      // guarded by mu
  std::string thread_name;     // guarded by mu
  int expected = 0;
  bool Done() { return static_cast<int>(order.size()) >= expected; }
};

struct Entry {
  Recorder* recorder;
  int id;
};

void Record(void* arg) {
  Entry* e = static_cast<Entry*>(arg);
  MutexLock l(&e->recorder->mu);
  e->recorder->order.push_back(e->id);
  const LiveThread* me = Thread_GetMyLiveThread();
  e->recorder->thread_name = me != nullptr ? LiveThread_NamePrefix(me) : "";
}

}  // namespace

TEST_CASE("timed calls run in deadline order on the timedcall thread") {
  Recorder r;
  r.expected = 4;
  Entry e[4] = {{&r, 0}, {&r, 1}, {&r, 2}, {&r, 3}};
  const double base = WallNow();
  TimedCall late(base + 0.20, &Record, &e[3]);
  TimedCall past(base - 1.0, &Record, &e[0]);
  TimedCall soon(base + 0.05, &Record, &e[1]);
  TimedCall same(base + 0.05, &Record, &e[2]);
  r.mu.LockWhen(Condition(&r, &Recorder::Done));
  std::vector<int> order = r.order;
  const std::string name = r.thread_name;
  r.mu.Unlock();
  REQUIRE_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[3], 3);
  EXPECT_EQ(name, "timedcall");
  // The run has recorded itself; the timer settles the state right after.
  for (int i = 0; i < 1000 && late.deadline() != -1; ++i) usleep(1000);
  EXPECT_EQ(late.deadline(), -1);
  EXPECT_EQ(past.deadline(), -1);
}

TEST_CASE("Set with deadline 0 disarms and hands back the previous argument") {
  Recorder r;
  Entry first = {&r, 1}, second = {&r, 2};
  TimedCall call(WallNow() + 3600, &Record, &first);
  EXPECT_GT(call.deadline(), 0);
  EXPECT_EQ(call.Set(0, &Record, &second), &first);
  EXPECT_EQ(call.deadline(), TimedCall::Stop);
  EXPECT_EQ(call.arg(), &second);
  const bool same_function = call.f() == &Record;
  EXPECT(same_function);
  // Re-armed into the past, it runs the new function and argument.
  r.expected = 1;
  call.Set(WallNow() - 1, &Record, &second);
  r.mu.LockWhen(Condition(&r, &Recorder::Done));
  EXPECT_EQ(r.order, std::vector<int>{2});
  r.mu.Unlock();
}

namespace {

// Re-arms its own call until it has run three times.
struct Rearming {
  TimedCall call;
  Mutex mu;
  int runs = 0;                       // guarded by mu
  std::vector<double> seen_deadline;  // guarded by mu
  bool Finished() { return runs == 3; }
  static void Run(void* arg) {
    Rearming* self = static_cast<Rearming*>(arg);
    const double d = self->call.deadline();
    int runs;
    {
      MutexLock l(&self->mu);
      self->seen_deadline.push_back(d);
      runs = ++self->runs;
    }
    if (runs < 3) self->call.Set(WallNow() + 0.01, &Rearming::Run, self);
  }
};

}  // namespace

TEST_CASE("a function may re-arm its own call; inside the run deadline() is 0") {
  Rearming r;
  r.call.Set(WallNow(), &Rearming::Run, &r);
  r.mu.LockWhen(Condition(&r, &Rearming::Finished));
  EXPECT_EQ(r.seen_deadline, (std::vector<double>{0, 0, 0}));
  r.mu.Unlock();
  // After the last run it settles as done.
  for (int i = 0; i < 1000 && r.call.deadline() != -1; ++i) usleep(1000);
  EXPECT_EQ(r.call.deadline(), -1);
}

namespace {

struct Blocker {
  Notification started, release;
  static void Run(void* arg) {
    Blocker* b = static_cast<Blocker*>(arg);
    b->started.Notify();
    b->release.WaitForNotification();
  }
};

}  // namespace

TEST_CASE("destroying a running call from another thread waits for the run") {
  Blocker b;
  auto* call = new TimedCall(WallNow(), &Blocker::Run, &b);
  b.started.WaitForNotification();
  Notification destroyed;
  std::thread killer([&] {
    delete call;
    destroyed.Notify();
  });
  EXPECT_FALSE(destroyed.WaitForNotificationWithTimeout(base::Milliseconds(50)));
  b.release.Notify();
  destroyed.WaitForNotification();
  killer.join();

  // An armed call that is destroyed never runs.
  Recorder r;
  Entry e = {&r, 9};
  { TimedCall gone(WallNow() + 0.02, &Record, &e); }
  usleep(60000);
  MutexLock l(&r.mu);
  EXPECT(r.order.empty());
}

namespace {

struct Counter {
  Mutex mu;
  int n = 0;  // guarded by mu
  bool AtLeastThree() { return n >= 3; }
  static void Bump(void* arg) {
    Counter* c = static_cast<Counter*>(arg);
    MutexLock l(&c->mu);
    ++c->n;
  }
};

}  // namespace

TEST_CASE("RunAt runs once; RunPeriodic keeps running") {
  Counter once;
  // Runs for the rest of the process: its counter must outlive the test.
  static Counter* const periodic = new Counter;
  TimedCall::RunAt(WallNow(), &Counter::Bump, &once);
  TimedCall::RunPeriodic(0.01, &Counter::Bump, periodic);
  periodic->mu.LockWhen(Condition(periodic, &Counter::AtLeastThree));
  periodic->mu.Unlock();
  MutexLock l(&once.mu);
  EXPECT_EQ(once.n, 1);
}

TEST_CASE("RunAt and RunPeriodic refuse non-positive times") {
  EXPECT_DEATH(TimedCall::RunAt(0, &Counter::Bump, nullptr), "Check failed: deadline > 0 ");
  EXPECT_DEATH(TimedCall::RunPeriodic(-1, &Counter::Bump, nullptr),
               "Check failed: interval > 0 ");
}
