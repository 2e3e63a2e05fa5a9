#include "thread/threadmanager.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/callback_factories.h"
#include "base/commandlineflags.h"
#include "base/mutex.h"
#include "base/notification.h"
#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/test.h"
#include "thread/threadmanager_internal.h"
#include "thread/threadmanager_policy.h"

DECLARE_int32(threadmanager_default_manager_pools);

namespace thread {
namespace {

int SixCpus() { return 6; }
int EightCpus() { return 8; }

// A policy that never adds threads: closures stay in the pools.
class FrozenPolicy : public ThreadManagerPolicy {
 public:
  void Eval(const ThreadManagerState&, ThreadManagerAction* action) override {
    action->create = false;
    action->desired_threads = -1;
    action->delay_ms = 1000;
  }
};

ManagerOptions OnePool(ThreadManagerPolicy* policy = nullptr) {
  ManagerOptions options;
  options.num_pools = 1;
  options.policy = policy;
  return options;
}

ManagedQueueOptions Bounded(int max_concurrency, int max_queue_length) {
  ManagedQueueOptions options;
  options.max_concurrency = max_concurrency;
  options.max_queue_length = max_queue_length;
  return options;
}

void WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 20000 && !done(); ++i) usleep(1000);
  REQUIRE(done());
}

}  // namespace

TEST_CASE("the default pool count is one pool per four CPUs, a power of two up to 16") {
  struct Row {
    int cpus, pools;
  } rows[] = {{1, 1}, {4, 1}, {5, 2}, {6, 2}, {8, 2}, {9, 4}, {16, 4},
              {17, 8}, {32, 8}, {33, 16}, {64, 16}, {1000, 16}};
  for (const Row& row : rows) {
    CAPTURE(row.cpus);
    EXPECT_EQ(TMNumPoolsForCPUs(row.cpus), row.pools);
  }
}

TEST_CASE("a manager takes its pool count from the CPU seam or rounds num_pools up") {
  ThreadManager::SetDefaultNumCPUs(&SixCpus);
  TMResetDefaultPoolsForTesting();
  {
    ThreadManager manager("six", ManagerOptions());
    EXPECT_EQ(manager.rep()->n_pools, 2);
    EXPECT_EQ(manager.rep()->pools[1].name, "six-1");
  }
  struct Row {
    int asked, pools;
  } rows[] = {{1, 1}, {2, 2}, {3, 4}, {5, 8}, {16, 16}, {40, 16}};
  for (const Row& row : rows) {
    CAPTURE(row.asked);
    ManagerOptions options;
    options.num_pools = row.asked;
    ThreadManager manager("m", options);
    EXPECT_EQ(manager.rep()->n_pools, row.pools);
  }
  ThreadManager::SetDefaultNumCPUs(&NumCPUs);
  TMResetDefaultPoolsForTesting();
}

TEST_CASE("the default manager follows its pool flag and its queue runs closures") {
  FLAGS_threadmanager_default_manager_pools = 3;
  EXPECT_EQ(DefaultManager()->rep()->n_pools, 4);
  FLAGS_threadmanager_default_manager_pools = 0;
  EXPECT_EQ(DefaultQueue()->name(), "default_queue");
  Notification ran;
  DefaultQueue()->Schedule([&ran] { ran.Notify(); });
  ran.WaitForNotification();
  DefaultQueue()->WaitUntilComplete();
}

TEST_CASE("a queue with max_concurrency 1 runs its closures one at a time in admission order") {
  ThreadManager manager("order", ManagerOptions());
  std::unique_ptr<ManagedQueue> q(manager.NewQueue("q", Bounded(1, INT_MAX)));
  Mutex mu;
  std::vector<int> seen;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::atomic<int> wrong_executor{0};
  Executor* expected = q->current_executor_for_testing();
  for (int i = 0; i < 200; ++i) {
    q->Schedule([&, i] {
      const int now = ++running;
      if (now > most) most = now;
      if (Executor::CurrentExecutor() != expected) ++wrong_executor;
      {
        MutexLock l(&mu);
        seen.push_back(i);
      }
      --running;
    });
  }
  q->WaitUntilComplete();
  MutexLock l(&mu);
  REQUIRE_EQ(seen.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(wrong_executor.load(), 0);
}

TEST_CASE("WaitUntilComplete waits for delayed closures") {
  for (int concurrency : {1, INT_MAX}) {
    CAPTURE(concurrency);
    ThreadManager manager("later", ManagerOptions());
    std::unique_ptr<ManagedQueue> q(manager.NewQueue("q", Bounded(concurrency, INT_MAX)));
    std::atomic<bool> ran{false};
    q->AddAfter(200, NewCallback(+[](std::atomic<bool>* r) { *r = true; }, &ran));
    q->WaitUntilComplete();
    EXPECT(ran.load());
  }
}

TEST_CASE("admission bounds: TryAdd and AddIfReadyToRun refuse, Add waits for room") {
  ThreadManager manager("bounds", ManagerOptions());
  std::unique_ptr<ManagedQueue> q(manager.NewQueue("q", Bounded(1, 1)));
  Notification release;
  Notification started;
  q->Schedule([&] {
    started.Notify();
    release.WaitForNotification();
  });
  started.WaitForNotification();
  std::atomic<int> ran{0};
  auto count = [&ran] { ++ran; };
  // The slot is taken: nothing is ready to run, even with an empty backlog.
  EXPECT_FALSE(q->ScheduleIfReadyToRun(count));
  EXPECT(q->TrySchedule(count));        // into the backlog
  EXPECT_FALSE(q->TrySchedule(count));  // backlog full
  EXPECT_EQ(q->num_pending_closures(), 1);
  std::atomic<bool> add_returned{false};
  std::thread adder([&] {
    q->Schedule(count);
    add_returned = true;
  });
  usleep(200 * 1000);
  EXPECT_FALSE(add_returned.load());
  release.Notify();
  adder.join();
  q->WaitUntilComplete();
  EXPECT_EQ(ran.load(), 2);

  std::unique_ptr<ManagedQueue> open(manager.NewQueue("open", ManagedQueueOptions()));
  EXPECT(open->ScheduleIfReadyToRun(count));
  open->WaitUntilComplete();
  EXPECT_EQ(ran.load(), 3);
}

TEST_CASE("a released queue lives until its running closures finish") {
  for (int concurrency : {1, INT_MAX}) {
    CAPTURE(concurrency);
    ThreadManager manager("release", ManagerOptions());
    ManagedQueue* q = manager.NewQueue("q", Bounded(concurrency, INT_MAX));
    Notification started;
    Notification release;
    std::atomic<int> ran{0};
    q->Schedule([&] {
      started.Notify();
      release.WaitForNotification();
      ++ran;
    });
    q->Schedule([&] { ++ran; });
    started.WaitForNotification();
    delete q;
    {
      MutexLock l(&manager.rep()->mu);
      EXPECT_EQ(manager.rep()->refcount, 1);
    }
    release.Notify();
    WaitFor([&] { return ran.load() == 2; });
    WaitFor([&] {
      MutexLock l(&manager.rep()->mu);
      return manager.rep()->refcount == 0;
    });
  }
}

TEST_CASE("num_pending_closures estimates a pool's items from at most 256 of them") {
  ThreadManager manager("pending", OnePool(new FrozenPolicy));
  std::unique_ptr<ManagedQueue> a(manager.NewQueue("a", ManagedQueueOptions()));
  std::unique_ptr<ManagedQueue> b(manager.NewQueue("b", ManagedQueueOptions()));
  std::atomic<int> ran{0};
  for (int i = 0; i < 1000; ++i) a->Schedule([&ran] { ++ran; });
  EXPECT_EQ(a->num_pending_closures(), 1000);
  EXPECT_EQ(b->num_pending_closures(), 0);
  for (int i = 0; i < 1000; ++i) b->Schedule([&ran] { ++ran; });
  // a's items come first and b's last: the four windows see half of each.
  EXPECT_EQ(b->num_pending_closures(), 1000);
  EXPECT_EQ(a->num_pending_closures() + b->num_pending_closures(), 2000);
  TMPool* pool = &manager.rep()->pools[0];
  {
    MutexLock l(&pool->mu);
    TMCreateWorker(manager.rep(), pool);
  }
  a->WaitUntilComplete();
  b->WaitUntilComplete();
  EXPECT_EQ(ran.load(), 2000);
}

TEST_CASE("a manager with the default policy on 8 CPUs in 2 pools adds threads fast up to 8") {
  ThreadManager::SetDefaultNumCPUs(&EightCpus);
  TMResetDefaultPoolsForTesting();
  {
    ThreadManager manager("fast", ManagerOptions());
    REQUIRE_EQ(manager.rep()->n_pools, 2);
    std::unique_ptr<ManagedQueue> q(manager.NewQueue("q", ManagedQueueOptions()));
    std::atomic<int> ran{0};
    for (int i = 0; i < 64; ++i) {
      q->Schedule([&ran] {
        usleep(2000);
        ++ran;
      });
    }
    q->WaitUntilComplete();
    EXPECT_EQ(ran.load(), 64);
    auto* policy = static_cast<ThreadManagerPolicyDefault*>(manager.rep()->policy);
    for (int i = 0; i < 2; ++i) {
      TMPool* pool = &manager.rep()->pools[i];
      MutexLock l(&pool->mu);
      if (pool->created == 0) continue;  // never consulted
      CAPTURE(i);
      EXPECT_GE(policy->history(i).fast_threshold, 8);
    }
  }
  ThreadManager::SetDefaultNumCPUs(&NumCPUs);
  TMResetDefaultPoolsForTesting();
}

TEST_CASE("a null closure is fatal") {
  ThreadManager manager("null", ManagerOptions());
  std::unique_ptr<ManagedQueue> q(manager.NewQueue("q", ManagedQueueOptions()));
  EXPECT_DEATH(q->Add(nullptr), "Check failed: cb != nullptr ");
}

}  // namespace thread
