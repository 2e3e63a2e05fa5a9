#include "net/eventmanager/scheduler_queue_group.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/cycleclock.h"
#include "base/mutex.h"
#include "base/notification.h"
#include "iobuffer/iobuffer.h"
#include "net/eventmanager/taskinfo.h"
#include "testing/death.h"
#include "testing/fake_cycle_clock.h"
#include "testing/test.h"

namespace eventmanager {
namespace {

TaskInfo* NewTask(int priority = PRIORITY_HIGH) {
  return TaskInfo::New(nullptr, nullptr, priority);
}

// Takes every task out and releases it; returns how many there were.
int Drain(BasicSchedulerQueueGroup* group) {
  int n = 0;
  while (TaskInfo* info = group->Next(0, CycleClock::Now(), true)) {
    TaskInfo::Delete(nullptr, info);
    ++n;
  }
  return n;
}

std::string StatsText(BasicSchedulerQueueGroup* group, double elapsed_ms) {
  IOBuffer out(1024, 16, 0);
  group->GenerateStats(elapsed_ms, &out);
  std::string text = out.ReadAtMost(-1).ToString();
  // 0 / 0 prints as nan or -nan depending on the sign the division gives.
  for (size_t at; (at = text.find("-nan")) != std::string::npos;) text.erase(at, 1);
  return text;
}

double CyclesPerMicrosecond() { return static_cast<int>(CycleClock::Frequency() / 1000000); }

}  // namespace

TEST_CASE("worker k gets queue k modulo the maximum; queues exist only for workers") {
  const struct {
    int max_queues;
    int workers;
    std::vector<int> homes;
    int queues;
  } cases[] = {
      {4, 2, {0, 1}, 2},
      {4, 3, {0, 1, 2}, 3},
      {2, 5, {0, 1, 0, 1, 0}, 2},
      {1, 3, {0, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    CAPTURE(c.max_queues);
    CAPTURE(c.workers);
    BasicSchedulerQueueGroup group(c.max_queues, false, false);
    EXPECT_EQ(group.NumQueues(), 1);
    std::vector<int> homes;
    for (int i = 0; i < c.workers; ++i) homes.push_back(group.AddThread());
    EXPECT_EQ(homes, c.homes);
    EXPECT_EQ(group.NumQueues(), c.queues);
  }
  EXPECT_DEATH(BasicSchedulerQueueGroup(0, false, false), "Check failed: max_queues_ > 0 ");
}

TEST_CASE("outside work goes to the queue the cycle clock picks") {
  BasicSchedulerQueueGroup group(4, false, false);
  for (int i = 0; i < 4; ++i) group.AddThread();
  testing::ScopedFakeCycleClock clock(4096);
  // The index is (low 32 bits >> 3) modulo the queue count.
  const struct {
    int64 now;
    int queue;
  } cases[] = {{4096, 0}, {4104, 1}, {4103, 0}, {4136, 1}, {4120, 3}, {0x100000018LL, 3}};
  for (const auto& c : cases) {
    CAPTURE(c.now);
    clock.Set(c.now);
    TaskInfo* info = NewTask();
    EXPECT_EQ(group.Add(info), c.queue);
    TaskInfo* taken = group.NextNoStealing(c.queue, c.now);
    EXPECT(taken == info);
    TaskInfo::Delete(nullptr, taken);
  }
}

TEST_CASE("an idle worker steals from the next queue that has work, wrapping around") {
  BasicSchedulerQueueGroup group(4, false, false);
  for (int i = 0; i < 4; ++i) group.AddThread();
  TaskInfo* in2 = NewTask();
  TaskInfo* in0 = NewTask();
  group.Add(in2, 2);
  group.Add(in0, 0);
  EXPECT_EQ(group.NumTasks(), 2);
  TaskInfo* stolen = group.Next(1, CycleClock::Now(), true);
  EXPECT(stolen == in2);
  TaskInfo* wrapped = group.Next(3, CycleClock::Now(), true);
  EXPECT(wrapped == in0);
  EXPECT(group.Next(3, CycleClock::Now(), true) == nullptr);
  EXPECT(group.NextNoStealing(0, CycleClock::Now()) == nullptr);
  TaskInfo::Delete(nullptr, stolen);
  TaskInfo::Delete(nullptr, wrapped);
}

TEST_CASE("a queue picks its own next task when stolen from") {
  BasicSchedulerQueueGroup group(2, false, false);
  group.AddThread();
  group.AddThread();
  group.Add(NewTask(PRIORITY_LOW), 1);
  group.Add(NewTask(PRIORITY_SYSTEM), 1);
  TaskInfo* first = group.Next(0, CycleClock::Now(), true);
  EXPECT_EQ(first->priority(), PRIORITY_SYSTEM);
  TaskInfo::Delete(nullptr, first);
  EXPECT_EQ(Drain(&group), 1);
}

TEST_CASE("stealing skips a queue whose lock another thread holds and never blocks") {
  BasicSchedulerQueueGroup group(2, false, false);
  group.AddThread();
  group.AddThread();
  TaskInfo* info = NewTask();
  group.Add(info, 1);
  Notification locked, release;
  std::thread holder([&] {
    MutexLock l(&group.GetQueueForTesting(1)->mu);
    locked.Notify();
    release.WaitForNotification();
  });
  locked.WaitForNotification();
  EXPECT(group.Next(0, CycleClock::Now(), true) == nullptr);
  EXPECT(group.Next(1, CycleClock::Now(), true) == nullptr);
  release.Notify();
  holder.join();
  TaskInfo* taken = group.Next(0, CycleClock::Now(), true);
  EXPECT(taken == info);
  TaskInfo::Delete(nullptr, taken);
}

TEST_CASE("queue counters measure waits, busy time and arrivals by the cycle clock") {
  testing::ScopedFakeCycleClock clock(1000000);
  const double per_us = CyclesPerMicrosecond();
  BasicSchedulerQueueGroup group(1, true, true);
  group.Add(NewTask(), 0);
  clock.Advance(static_cast<int64>(30 * per_us));
  group.Add(NewTask(), 0);
  clock.Advance(static_cast<int64>(70 * per_us));
  const uint64 now = clock.now();
  TaskInfo* a = group.NextNoStealing(0, now);
  TaskInfo* b = group.NextNoStealing(0, now);
  TaskInfo::Delete(nullptr, a);
  TaskInfo::Delete(nullptr, b);
  SchedulerQueueStats s;
  group.AddToStats(&s);
  EXPECT_EQ(s.num_started, 2u);
  EXPECT_EQ(s.num_completed, 2u);
  EXPECT_EQ(s.num_tasks, 0);
  const uint64 wait_a = static_cast<uint64>(100 * per_us);
  const uint64 wait_b = static_cast<uint64>(70 * per_us);
  EXPECT_EQ(s.max_queue_cycles, wait_a);
  EXPECT_EQ(s.total_queue_cycles, wait_a + wait_b);
  EXPECT_EQ(s.busy_time_us, 100u);
  EXPECT_EQ(s.waiting_histogram.Count(), 2);
  EXPECT_EQ(s.waiting_histogram.Maximum(), 100);
  EXPECT_EQ(s.interarrival_histogram.Count(), 1);
  EXPECT_EQ(s.interarrival_histogram.Minimum(), 30);
  // The maximum and the histograms start again after each snapshot.
  SchedulerQueueStats again;
  group.AddToStats(&again);
  EXPECT_EQ(again.max_queue_cycles, 0u);
  EXPECT_EQ(again.num_completed, 2u);
  EXPECT(again.waiting_histogram.Empty());
  // An open busy period counts up to now.
  group.Add(NewTask(), 0);
  clock.Advance(static_cast<int64>(5 * per_us));
  SchedulerQueueStats open;
  group.AddToStats(&open);
  EXPECT_GE(open.busy_time_us, 104u);
  EXPECT_LE(open.busy_time_us, 105u);
  EXPECT_EQ(Drain(&group), 1);
}

TEST_CASE("the first status text has no previous stats and only the queue numbers below") {
  BasicSchedulerQueueGroup group(2, false, false);
  group.AddThread();
  group.AddThread();
  EXPECT_EQ(StatsText(&group, 0),
            "SUM: 0 items, 0 all-time completed, nan all-time mean_queue_ms\n"
            "     (no previous stats)\n"
            "  0: 0 items, 0 all-time completed, nan all-time mean_queue_ms\n"
            "     (no previous stats)\n"
            "  1: 0 items, 0 all-time completed, nan all-time mean_queue_ms\n"
            "     (no previous stats)\n"
            "\nExtra queue stats:\n"
            "  0  1\n");
}

TEST_CASE("a later status text reports the interval since the previous one") {
  testing::ScopedFakeCycleClock clock(1000000);
  const int64 per_ms = static_cast<int>(CycleClock::Frequency() / 1000);
  BasicSchedulerQueueGroup group(1, false, false);
  StatsText(&group, 0);
  group.Add(NewTask(), 0);
  clock.Advance(2 * per_ms);
  TaskInfo::Delete(nullptr, group.NextNoStealing(0, clock.now()));
  group.Add(NewTask(), 0);
  const std::string text = StatsText(&group, 4);
  EXPECT_EQ(text,
            "SUM: 1 items, 1 all-time completed, 2.000 all-time mean_queue_ms\n"
            "     since last refresh:\n"
            "         1 completed, 2.000 mean_queue_ms, 2.000 max_queue_ms\n"
            "         0.25000 completed/ms, 0.50000 total_queue_ms/ms\n"
            "  0: 1 items, 1 all-time completed, 2.000 all-time mean_queue_ms\n"
            "     since last refresh:\n"
            "         1 completed, 2.000 mean_queue_ms, 2.000 max_queue_ms\n"
            "         0.25000 completed/ms, 0.50000 total_queue_ms/ms\n"
            "\nExtra queue stats:\n"
            "  0: started: 2, completed: 1, busy_time_ms: 2 ms\n"
            "     arrival_rate: started/elapsed        = 0.5000 items/ms\n"
            "     service_rate: completed/busy_time_ms = 0.5000 items/ms\n"
            "     traffic intensity: arrival/service   = 1.0000\n"
            "\n"
            "\n");
  EXPECT_EQ(Drain(&group), 1);
}

TEST_CASE("a negative index and destroying a group that holds tasks are fatal") {
  EXPECT_DEATH(
      {
        BasicSchedulerQueueGroup group(1, false, false);
        group.Add(NewTask(), -1);
      },
      "Check failed: index >= 0 ");
  EXPECT_DEATH(
      {
        BasicSchedulerQueueGroup group(1, false, false);
        group.Add(NewTask(), 0);
      },
      "Check failed: num_tasks_ == 0 ");
}

TEST_CASE("workers adding and stealing concurrently take every task exactly once") {
  constexpr int kWorkers = 4;
  constexpr int kTasks = 20000;
  BasicSchedulerQueueGroup group(kWorkers, true, true);
  std::vector<int> homes;
  for (int i = 0; i < kWorkers; ++i) homes.push_back(group.AddThread());
  std::atomic<int> taken{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
      for (int i = 0; i < kTasks; ++i) {
        TaskInfo* info = TaskInfo::New(ts, nullptr, i % kNumPriorities);
        if (i % 3 == 0) {
          group.Add(info);
        } else {
          group.Add(info, homes[w]);
        }
        if (TaskInfo* next = group.Next(homes[w], CycleClock::Now(), true)) {
          TaskInfo::Delete(ts, next);
          taken.fetch_add(1);
        }
      }
    });
  }
  std::thread reporter([&] {
    for (int i = 0; i < 20; ++i) {
      IOBuffer out(1024, 16, 0);
      group.GenerateStats(i, &out);
    }
  });
  for (std::thread& t : workers) t.join();
  reporter.join();
  EXPECT_EQ(taken.load() + Drain(&group), kWorkers * kTasks);
  EXPECT_EQ(group.NumTasks(), 0);
}

}  // namespace eventmanager
