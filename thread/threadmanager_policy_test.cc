#include "thread/threadmanager_policy.h"

#include <climits>
#include <memory>

#include "testing/test.h"

namespace {

int cpus = 8;
int Cpus() { return cpus; }

thread::ThreadManagerAction Preset() {
  thread::ThreadManagerAction action;
  action.create = true;
  action.desired_threads = -1;
  action.delay_ms = 20;
  return action;
}

thread::ThreadManagerState State(int n_pools, int pool, int64_t now_ms, int queue, int live) {
  thread::ThreadManagerState s;
  s.n_pools = n_pools;
  s.pool = pool;
  s.now_ms = now_ms;
  s.queue = queue;
  s.live_threads = live;
  s.active_threads = live;
  return s;
}

}  // namespace

TEST_CASE("the fast threshold: seven eighths of the largest pool, at least the CPU share") {
  struct Row {
    int cpus, n_pools, live, threshold;
  } rows[] = {{8, 2, 0, 8}, {16, 1, 12, 32}, {8, 1, 64, 56}, {6, 4, 0, 3}};
  for (const Row& row : rows) {
    CAPTURE(row.cpus);
    CAPTURE(row.live);
    cpus = row.cpus;
    thread::ThreadManagerPolicyDefault policy(&Cpus);
    thread::ThreadManagerAction action = Preset();
    policy.Eval(State(row.n_pools, 0, 1000, 0, row.live), &action);
    EXPECT_EQ(policy.history(0).fast_threshold, row.threshold);
  }
  cpus = 8;
}

TEST_CASE("the default policy's decisions") {
  thread::ThreadManagerPolicyDefault policy(&Cpus);
  thread::ThreadManagerAction action = Preset();

  // Nothing waiting: the count stays (pending creations and kills counted).
  thread::ThreadManagerState idle = State(2, 0, 1000, 0, 3);
  idle.create_pending = 2;
  idle.kill_pending = 1;
  policy.Eval(idle, &action);
  EXPECT_FALSE(action.create);
  EXPECT_EQ(action.desired_threads, 4);
  EXPECT_EQ(action.delay_ms, 200);
  EXPECT_EQ(policy.history(0).stall_since_ms, 1000);

  // Below the threshold with work waiting: one more, look again in 1 ms.
  action = Preset();
  policy.Eval(State(2, 0, 1100, 5, 3), &action);
  EXPECT_EQ(action.desired_threads, 4);
  EXPECT_EQ(action.delay_ms, 1);

  // Above the threshold, every thread blocked, nothing finishing: one more
  // at each check.
  for (int i = 0; i < 3; ++i) {
    thread::ThreadManagerState stuck = State(2, 1, 2000 + i, 7, 10);
    stuck.active_threads = 0;
    stuck.created_since_kill = 32;
    action = Preset();
    policy.Eval(stuck, &action);
    CAPTURE(i);
    EXPECT_EQ(action.desired_threads, 11);
    EXPECT_EQ(action.delay_ms, 2);
  }
}

TEST_CASE("the first evaluation rates the whole count over the whole time") {
  thread::ThreadManagerPolicyDefault policy(&Cpus);
  thread::ThreadManagerState s = State(1, 0, 2000, 1, 20);
  s.completed = 500;
  thread::ThreadManagerAction action = Preset();
  policy.Eval(s, &action);
  EXPECT_EQ(policy.history(0).entries[0].rate, 500 * 1000000 / 2000);
  EXPECT_EQ(policy.history(0).interval_ms, 20);
  EXPECT_EQ(thread::StateSummary(s, 250000, "fast thread creation"),
            "0/1  queue 1  threads 20  rate 250000  fast thread creation\n");
}

TEST_CASE("the eager policy keeps each pool at its share of the budget") {
  struct Row {
    int max_threads, n_pools, live;
    bool create;
  } rows[] = {{10, 4, 2, true},      {10, 4, 3, false},
              {INT_MAX, 2, 1073741822, true}, {INT_MAX, 2, 1073741823, false}};
  for (const Row& row : rows) {
    CAPTURE(row.max_threads);
    CAPTURE(row.live);
    std::unique_ptr<thread::ThreadManagerPolicy> policy(
        thread::EagerThreadManagerPolicy(row.max_threads));
    thread::ThreadManagerAction action = Preset();
    policy->Eval(State(row.n_pools, 0, 1000, 1, row.live), &action);
    EXPECT_EQ(action.create, row.create);
    EXPECT_EQ(action.desired_threads, -1);
    EXPECT_EQ(action.delay_ms, 0);
  }
}
