#include "thread/executor.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/callback.h"
#include "base/mutex.h"
#include "base/notification.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"
#include "thread/inline_executor.h"
#include "thread/livethread.h"
#include "util/functional/to_callback.h"

namespace {

// Keeps delayed closures instead of running them; refuses TryAdd.
class RecordingExecutor : public thread::Executor {
 public:
  ~RecordingExecutor() override {
    for (Closure* c : delayed) delete c;
  }
  void Add(Closure* closure) override { closure->Run(); }
  bool TryAdd(Closure*) override { return false; }
  bool AddIfReadyToRun(Closure*) override { return false; }
  void AddAfter(int delay_ms, Closure* closure) override {
    delays.push_back(delay_ms);
    delayed.push_back(closure);
  }
  int num_pending_closures() const override { return static_cast<int>(delayed.size()); }

  std::vector<int> delays;
  std::vector<Closure*> delayed;
};

}  // namespace

TEST_CASE("ScheduleAt turns a time into a delay that never runs early") {
  RecordingExecutor e;
  e.ScheduleAt(base::Now() - base::Seconds(3), [] {});
  REQUIRE_EQ(e.delays, std::vector<int>{0});
  // 1.5 ms ahead rounds up to 2 ms; time passing meanwhile can only lower
  // the distance, so the delay lies between the ceilings at both ends.
  const base::Time before = base::Now();
  const base::Time when = before + base::Microseconds(1500);
  e.ScheduleAt(when, [] {});
  const base::Time after = base::Now();
  REQUIRE_EQ(e.delays.size(), 2u);
  base::Duration rem;
  const int64 low = base::IDivDuration(when - after, base::Milliseconds(1), &rem) +
                    (rem > base::ZeroDuration() ? 1 : 0);
  EXPECT_LE(e.delays[1], 2);
  EXPECT_GE(e.delays[1], std::max<int64>(low, 0));
  if (after - before < base::Microseconds(500)) EXPECT_EQ(e.delays[1], 2);
}

TEST_CASE("ScheduleAt 30 days ahead waits the largest delay and schedules itself again") {
  RecordingExecutor e;
  int runs = 0;
  e.ScheduleAt(base::Now() + base::Hours(24 * 30), [&runs] { ++runs; });
  REQUIRE_EQ(e.delays, std::vector<int>{INT_MAX});
  Closure* first = e.delayed[0];
  e.delayed.clear();
  first->Run();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(e.delays, (std::vector<int>{INT_MAX, INT_MAX}));
}

TEST_CASE("ScheduleAt refuses the infinite future") {
  EXPECT_DEATH(
      {
        RecordingExecutor e;
        e.ScheduleAt(base::InfiniteFuture(), [] {});
      },
      "Check when != base::InfiniteFuture() failed: Invalid time specified.");
}

TEST_CASE("a refused TrySchedule deletes the callable; a refused TryAdd leaves the closure") {
  RecordingExecutor e;
  auto token = std::make_shared<int>(0);
  EXPECT_FALSE(e.TrySchedule([token] {}));
  EXPECT_FALSE(e.ScheduleIfReadyToRun([token] {}));
  EXPECT_EQ(token.use_count(), 1);
  bool ran = false;
  Closure* c = util::functional::ToCallback([&ran] { ran = true; });
  EXPECT_FALSE(e.TryAdd(c));
  c->Run();  // still the caller's
  EXPECT(ran);
}

TEST_CASE("the inline executor runs at once and is current while it runs") {
  EXPECT(thread::Executor::CurrentExecutor() == nullptr);
  std::unique_ptr<thread::Executor> outer(thread::NewInlineExecutor());
  std::unique_ptr<thread::Executor> inner(thread::NewSynchronizedInlineExecutor());
  std::vector<thread::Executor*> seen;
  outer->Schedule([&] {
    seen.push_back(thread::Executor::CurrentExecutor());
    inner->Schedule([&] { seen.push_back(thread::Executor::CurrentExecutor()); });
    seen.push_back(thread::Executor::CurrentExecutor());
  });
  EXPECT_EQ(seen, (std::vector<thread::Executor*>{outer.get(), inner.get(), outer.get()}));
  EXPECT(thread::Executor::CurrentExecutor() == nullptr);
  EXPECT(outer->TrySchedule([] {}));
  EXPECT(outer->ScheduleIfReadyToRun([] {}));
  EXPECT_EQ(outer->num_pending_closures(), 0);

  EXPECT(thread::InlineExecutorInternal::IsInlineExecutor(outer.get()));
  EXPECT(thread::InlineExecutorInternal::IsInlineExecutor(thread::SingletonInlineExecutor()));
  EXPECT_FALSE(thread::InlineExecutorInternal::IsInlineExecutor(nullptr));
  RecordingExecutor other;
  EXPECT_FALSE(thread::InlineExecutorInternal::IsInlineExecutor(&other));
  EXPECT_EQ(thread::SingletonInlineExecutor(), thread::SingletonInlineExecutor());
}

TEST_CASE("a synchronized inline executor runs one closure at a time") {
  std::unique_ptr<thread::Executor> e(thread::NewSynchronizedInlineExecutor());
  Mutex mu;
  int inside = 0, most = 0;  // guarded by mu
  auto body = [&] {
    for (int i = 0; i < 200; ++i) {
      e->Schedule([&] {
        {
          MutexLock l(&mu);
          most = std::max(most, ++inside);
        }
        std::this_thread::yield();
        MutexLock l(&mu);
        --inside;
      });
    }
  };
  std::thread a(body), b(body);
  a.join();
  b.join();
  EXPECT_EQ(most, 1);
}

TEST_CASE("inline AddAfter runs on the timed-call thread; a negative delay counts as 0") {
  Notification done;
  std::string where;
  thread::Executor* current = nullptr;
  thread::SingletonInlineExecutor()->AddAfter(-5, util::functional::ToCallback([&] {
    where = LiveThread_NamePrefix(Thread_GetMyLiveThread());
    current = thread::Executor::CurrentExecutor();
    done.Notify();
  }));
  EXPECT(done.WaitForNotificationWithTimeout(base::Seconds(10)));
  EXPECT_EQ(where, "timedcall");
  EXPECT(current == thread::SingletonInlineExecutor());
}
