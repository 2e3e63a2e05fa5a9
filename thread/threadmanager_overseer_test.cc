#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>

#include "base/commandlineflags.h"
#include "base/mutex.h"
#include "base/notification.h"
#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/test.h"
#include "thread/threadmanager.h"
#include "thread/threadmanager_internal.h"
#include "thread/threadmanager_policy.h"
#include "thread/watchdog.h"

DECLARE_int32(threadmanager_overseer_watchdog_s);

namespace thread {
namespace {

// Answers what the test sets and remembers what it was asked.
class ScriptedPolicy : public ThreadManagerPolicy {
 public:
  void Eval(const ThreadManagerState& state, ThreadManagerAction* action) override {
    ++calls;
    last = state;
    action->create = answer_create;
    action->desired_threads = answer_desired;
    action->delay_ms = answer_delay;
  }
  void Answer(bool create, int desired, int delay) {
    answer_create = create;
    answer_desired = desired;
    answer_delay = delay;
  }

  int calls = 0;
  ThreadManagerState last;
  bool answer_create = false;
  int answer_desired = -1;
  int answer_delay = 1000;
};

// Takes a manager out of the overseer's list.
void Hide(ThreadManager* manager) {
  MutexLock l(&tm_mu);
  ThreadManager::Rep* rep = manager->rep();
  ThreadManager::Rep* last = tm_vec->back();
  (*tm_vec)[rep->repi] = last;
  last->repi = rep->repi;
  tm_vec->pop_back();
  rep->repi = -1;
}

int SixCpus() { return 6; }
int EightCpus() { return 8; }
int SixteenCpus() { return 16; }

// A one-pool manager with a scripted policy and one queue, hidden from the
// overseer thread so that the test drives every check with its own clock.
struct Rig {
  Rig() : policy(new ScriptedPolicy), manager("rig", Options(policy)) {
    q.reset(manager.NewQueue("q", ManagedQueueOptions()));
    Hide(&manager);
    pool = &manager.rep()->pools[0];
  }
  ~Rig() {
    if (!release.HasBeenNotified()) release.Notify();
    q->WaitUntilComplete();
  }

  static ManagerOptions Options(ThreadManagerPolicy* policy) {
    ManagerOptions options;
    options.num_pools = 1;
    options.policy = policy;
    return options;
  }

  int64_t Interval(int64_t now_ms) {
    MutexLock l(&tm_mu);
    return TMOverseePoolInterval(manager.rep(), pool, now_ms);
  }
  int64_t Timer(int64_t now_ms) {
    MutexLock l(&tm_mu);
    return TMOverseePoolTimer(manager.rep(), pool, now_ms);
  }
  void AddBlocked(int n) {
    for (int i = 0; i < n; ++i) q->Schedule([this] { release.WaitForNotification(); });
  }
  // Waits until f holds under the pool lock.
  void WaitPool(const std::function<bool(TMPool*)>& f) {
    for (int i = 0; i < 20000; ++i) {
      {
        MutexLock l(&pool->mu);
        if (f(pool)) return;
      }
      usleep(1000);
    }
    MutexLock l(&pool->mu);
    REQUIRE(f(pool));
  }

  ScriptedPolicy* policy;  // owned by the manager
  Notification release;
  ThreadManager manager;
  std::unique_ptr<ManagedQueue> q;
  TMPool* pool;
};

// Later than any real clock reading, so that a look by the real overseer
// before the rig was hidden cannot get in the way.
constexpr int64_t kT0 = 4000000000000;

// All idle threads are asleep (and so counted as blocked).
bool Idle(TMPool* p, size_t n) {
  return p->idle.size() == n && base::subtle::NoBarrier_Load(&p->blocked) == static_cast<int>(n);
}

}  // namespace

TEST_CASE("a pool with work and a thread still starting is looked at 2 ms later without the policy") {
  Rig rig;
  rig.AddBlocked(1);
  {
    MutexLock l(&rig.pool->mu);
    ++rig.pool->created;  // a thread that has not reached its loop
  }
  EXPECT_EQ(rig.Interval(kT0), kT0 + 2);
  EXPECT_EQ(rig.policy->calls, 0);
  EXPECT_EQ(rig.Interval(kT0 + 1), kT0 + 2);  // not due: no look at all
  {
    MutexLock l(&rig.pool->mu);
    --rig.pool->created;
    TMCreateWorker(rig.manager.rep(), rig.pool);
  }
}

TEST_CASE("in interval mode the pool moves to the policy's thread counts") {
  Rig rig;
  rig.AddBlocked(4);
  rig.policy->Answer(false, 2, 7);
  EXPECT_EQ(rig.Interval(kT0), kT0 + 7);
  EXPECT_EQ(rig.policy->last.queue, 4);
  EXPECT_EQ(rig.policy->last.live_threads, 0);
  rig.WaitPool([](TMPool* p) { return p->run == 2 && p->work.size() == 2; });

  rig.policy->Answer(false, 2, 7);  // the current count: no change
  rig.Interval(kT0 + 100);
  rig.policy->Answer(true, -1, 0);  // one more; the delay is raised to 1
  EXPECT_EQ(rig.Interval(kT0 + 200), kT0 + 201);
  rig.WaitPool([](TMPool* p) { return p->run == 3 && p->work.size() == 1; });
  {
    MutexLock l(&rig.pool->mu);
    EXPECT_EQ(rig.pool->created, 3u);
    EXPECT_EQ(rig.pool->kill_pending, 0);
  }

  rig.policy->Answer(false, 1, 2000);  // two too many: markers at the front
  EXPECT_EQ(rig.Interval(kT0 + 300), kT0 + 300 + 1000);
  {
    MutexLock l(&rig.pool->mu);
    EXPECT_EQ(rig.policy->last.live_threads, 3);
    EXPECT_EQ(rig.pool->kill_pending, 2);
    REQUIRE_EQ(rig.pool->work.size(), 3u);
    EXPECT(rig.pool->work[0].closure == nullptr);
    EXPECT(rig.pool->work[1].closure == nullptr);
  }
  rig.release.Notify();
  rig.WaitPool([](TMPool* p) { return p->exited == 2 && p->work.empty(); });
  EXPECT_EQ(rig.policy->calls, 4);
}

TEST_CASE("a policy answer with a negative delay or with both kinds of change is fatal") {
  Rig rig;
  rig.AddBlocked(1);
  rig.policy->Answer(false, -1, -1);
  // Without tm_mu: the child must not wait for a lock another thread held
  // at the fork; the check comes before anything tm_mu guards.
  EXPECT_DEATH(TMOverseePoolInterval(rig.manager.rep(), rig.pool, kT0),
               "action->delay_ms >= 0");
  rig.policy->Answer(true, 2, 10);
  EXPECT_DEATH(TMOverseePoolInterval(rig.manager.rep(), rig.pool, kT0),
               "action->desired_threads >= 0 && action->create == false");
  MutexLock l(&rig.pool->mu);
  TMCreateWorker(rig.manager.rep(), rig.pool);
}

TEST_CASE("in timer mode counts above 0 are applied and a count of 0 is ignored") {
  Rig rig;
  rig.policy->set_invoke_policy_when_no_idle_thread(false);
  rig.pool->wake_requested.store(1);
  rig.policy->Answer(false, 0, 0);
  EXPECT_EQ(rig.Timer(kT0), kT0 + 1000);
  EXPECT_EQ(rig.policy->calls, 1);  // consulted with nothing waiting
  rig.policy->Answer(true, -1, 30);
  EXPECT_EQ(rig.Timer(kT0 + 1000), kT0 + 1030);
  rig.WaitPool([](TMPool* p) { return Idle(p, 1); });
  rig.policy->Answer(false, 3, 50);
  rig.Timer(kT0 + 2000);
  rig.WaitPool([](TMPool* p) { return Idle(p, 3); });
  rig.policy->Answer(false, 3, 50);
  rig.Timer(kT0 + 3000);
  {
    MutexLock l(&rig.pool->mu);
    EXPECT_EQ(rig.pool->created, 3u);
    EXPECT_EQ(rig.pool->desired, 3);
  }
  rig.policy->Answer(false, 1, 50);
  rig.Timer(kT0 + 4000);
  rig.WaitPool([](TMPool* p) { return p->exited == 2; });
  MutexLock l(&rig.pool->mu);
  EXPECT_EQ(rig.pool->idle.size(), 1u);
  EXPECT_EQ(rig.pool->kill_pending, 0);
  EXPECT_EQ(rig.pool->wake_requested.load(), 1);  // only interval checks clear it
}

TEST_CASE("threads idle for 20 s are retired one per second while more than five are idle") {
  Rig rig;
  {
    MutexLock l(&rig.pool->mu);
    for (int i = 0; i < 7; ++i) TMCreateWorker(rig.manager.rep(), rig.pool);
  }
  rig.WaitPool([](TMPool* p) { return p->idle.size() == 7; });
  struct Step {
    int64_t at_ms;
    size_t idle;
  } steps[] = {{0, 7},     {1001, 7},  {19000, 7},  {20000, 7},  // scanned < 1 s ago
               {20001, 6}, {21002, 5}, {22003, 5}, {60000, 5}};
  for (const Step& step : steps) {
    CAPTURE(step.at_ms);
    MutexLock l(&rig.pool->mu);
    TMKillIdleThreads(rig.pool, kT0 + step.at_ms);
    EXPECT_EQ(rig.pool->idle.size(), step.idle);
  }
  rig.WaitPool([](TMPool* p) { return p->exited == 2; });
}

TEST_CASE("the overseer keeps a pool at the eager policy's share") {
  ManagerOptions options;
  options.num_pools = 1;
  options.policy = EagerThreadManagerPolicy(3);
  ThreadManager manager("eager", options);
  std::unique_ptr<ManagedQueue> q(manager.NewQueue("q", ManagedQueueOptions()));
  Notification release;
  for (int i = 0; i < 10; ++i) q->Schedule([&release] { release.WaitForNotification(); });
  TMPool* pool = &manager.rep()->pools[0];
  auto created = [pool] {
    MutexLock l(&pool->mu);
    return pool->created;
  };
  for (int i = 0; i < 20000 && created() < 3; ++i) usleep(1000);
  EXPECT_EQ(created(), 3u);
  usleep(300 * 1000);
  EXPECT_EQ(created(), 3u);
  release.Notify();
  q->WaitUntilComplete();
}

TEST_CASE("an overseer kept from running for its flag plus one second stops the process") {
  if (!testing::InFreshProcess()) {
    const testing::ChildResult r = testing::RunTestCaseInFreshProcess(
        "an overseer kept from running for its flag plus one second stops the process");
    EXPECT_MESSAGE(r.died(), r.Describe());
    EXPECT(r.err.find("ThreadManager overseer was not scheduled for 2 seconds.  This usually "
                      "indicates thrashing of the application's text pages, and is typically "
                      "fixed with the flag -mlock_style=executable") != std::string::npos);
    EXPECT(r.err.find("Watchdog: ThreadManager overseer (pthread id: ") != std::string::npos);
    return;
  }
  FLAGS_threadmanager_overseer_watchdog_s = 1;
  ThreadManager manager("held", ManagerOptions());
  std::unique_ptr<ManagedQueue> q(manager.NewQueue("q", ManagedQueueOptions()));
  usleep(300 * 1000);  // the overseer builds its watchdog
  // Holding tm_mu keeps the overseer from finishing its pass; this thread
  // finds the expiry.
  MutexLock l(&tm_mu);
  for (int i = 0; i < 500; ++i) {
    WatchDog::CheckAlive();
    usleep(20 * 1000);
  }
  FAIL("the overseer's watchdog did not fire");
}

TEST_CASE("the default policy's first look takes its fast threshold from the CPU seam") {
  struct Row {
    int (*cpus)();
    int pools;
    int threshold;
  } rows[] = {{&EightCpus, 2, 8}, {&SixCpus, 2, 6}, {&SixteenCpus, 4, 8}};
  for (const Row& row : rows) {
    CAPTURE(row.cpus());
    ThreadManager::SetDefaultNumCPUs(row.cpus);
    TMResetDefaultPoolsForTesting();
    ThreadManager manager("seam", ManagerOptions());
    REQUIRE_EQ(manager.rep()->n_pools, row.pools);
    std::unique_ptr<ManagedQueue> q(manager.NewQueue("q", ManagedQueueOptions()));
    Hide(&manager);
    Notification release;
    q->Schedule([&release] { release.WaitForNotification(); });
    TMPool* pool = nullptr;
    for (int i = 0; i < row.pools; ++i) {
      MutexLock l(&manager.rep()->pools[i].mu);
      if (!manager.rep()->pools[i].work.empty()) pool = &manager.rep()->pools[i];
    }
    REQUIRE(pool != nullptr);
    int64_t next;
    {
      MutexLock l(&tm_mu);
      next = TMOverseePoolInterval(manager.rep(), pool, kT0);
    }
    EXPECT_EQ(next, kT0 + 1);  // fast thread creation
    auto* policy = static_cast<ThreadManagerPolicyDefault*>(manager.rep()->policy);
    EXPECT_EQ(policy->history(pool->index).fast_threshold, row.threshold);
    {
      MutexLock l(&pool->mu);
      EXPECT_EQ(pool->created, 1u);
    }
    release.Notify();
    q->WaitUntilComplete();
  }
  ThreadManager::SetDefaultNumCPUs(&NumCPUs);
  TMResetDefaultPoolsForTesting();
}

}  // namespace thread
