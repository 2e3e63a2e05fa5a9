#include "net/eventmanager/scheduler_queue.h"

#include <typeinfo>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "net/eventmanager/taskinfo.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace eventmanager {
namespace {

// A queue of one algorithm, fed task records of chosen priorities, each
// record stamped with its own serial number in enqueue_cycles.
class QueueFixture {
 public:
  QueueFixture(StringPiece type, StringPiece params) : queue_(NewSchedulerQueue(type, params)) {}
  ~QueueFixture() {
    while (TaskInfo* info = Next()) TaskInfo::Delete(nullptr, info);
    DeleteSchedulerQueue(queue_);
  }

  // Adds a task of priority p whose enqueue time is the given one.
  TaskInfo* Add(int p, int64 enqueued = 0) {
    TaskInfo* info = TaskInfo::New(nullptr, nullptr, p);
    info->enqueue_cycles = enqueued;
    MutexLock l(&queue_->mu);
    queue_->Add(info);
    return info;
  }
  TaskInfo* Next(unsigned long long now = 0) {
    MutexLock l(&queue_->mu);
    return queue_->Next(now);
  }
  // The priority of the next task, released; -1 when none.
  int NextPriority(unsigned long long now = 0) {
    TaskInfo* info = Next(now);
    if (info == nullptr) return -1;
    const int p = info->priority();
    TaskInfo::Delete(nullptr, info);
    return p;
  }
  SchedulerQueue* queue() { return queue_; }

 private:
  SchedulerQueue* const queue_;
};

// How many of n picks each priority gets while every listed priority keeps
// a backlog (each pick is replaced by a task of the same priority).
std::vector<int> Shares(QueueFixture* q, const std::vector<int>& priorities, int n) {
  for (int p : priorities) {
    for (int i = 0; i < 4; ++i) q->Add(p);
  }
  std::vector<int> shares(kNumPriorities, 0);
  for (int i = 0; i < n; ++i) {
    const int p = q->NextPriority();
    REQUIRE(p >= 0);
    ++shares[p];
    q->Add(p);
  }
  return shares;
}

// Sets a ticket flag for a scope.
class TicketFlagSaver {
 public:
  explicit TicketFlagSaver(int32* flag) : flag_(flag), saved_(*flag) {}
  ~TicketFlagSaver() { *flag_ = saved_; }

 private:
  int32* const flag_;
  const int32 saved_;
};

}  // namespace

TEST_CASE("scheduler names choose the algorithm; an empty name means the flag") {
  const struct {
    const char* type;
    const char* algorithm;
  } cases[] = {
      {"", "SimplePriorityStrideQueue"},          {"simple_pri", "SimplePriorityStrideQueue"},
      {"simple_pri_stride", "SimplePriorityStrideQueue"}, {"wait_time", "WaitTimePriorityQueue"},
      {"weighted", "WeightedPriorityQueue"},      {"fifo", "FIFOQueue"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.type);
    SchedulerQueue* q = NewSchedulerQueue(c.type, "");
    EXPECT_NE(std::string(typeid(*q).name()).find(c.algorithm), std::string::npos);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    DeleteSchedulerQueue(q);
  }
  EXPECT_DEATH(NewSchedulerQueue("lottery", ""), "Invalid scheduler: 'lottery'");
}

TEST_CASE("the stride scheduler serves backlogged priorities in proportion to their tickets") {
  const struct {
    const char* params;
    std::vector<int> priorities;
    std::vector<int> expected;  // shares of 1100 picks, by priority
  } cases[] = {
      {"low=1 high=10", {PRIORITY_LOW, PRIORITY_HIGH}, {100, 0, 1000, 0, 0}},
      {"high=5 med=2", {PRIORITY_MED, PRIORITY_HIGH}, {0, 314, 786, 0, 0}},
      {"", {PRIORITY_LOW, PRIORITY_MED, PRIORITY_HIGH, PRIORITY_IMMEDIATE}, {25, 75, 250, 750, 0}},
      // A low refresh threshold rebases the passes often without changing
      // the shares.
      {"low=1 high=10 refresh=4194304", {PRIORITY_LOW, PRIORITY_HIGH}, {100, 0, 1000, 0, 0}},
  };
  for (const auto& c : cases) {
    CAPTURE(c.params);
    QueueFixture q("simple_pri", c.params);
    const std::vector<int> shares = Shares(&q, c.priorities, 1100);
    for (int p = 0; p < kNumPriorities; ++p) {
      CAPTURE(p);
      EXPECT_LE(shares[p], c.expected[p] + 2);
      EXPECT_GE(shares[p], c.expected[p] - 2);
    }
  }
}

TEST_CASE("the stride shares hold across many drift corrections") {
  QueueFixture q("simple_pri", "low=1 high=10 refresh=2097152");
  const std::vector<int> shares = Shares(&q, {PRIORITY_LOW, PRIORITY_HIGH}, 110000);
  EXPECT_GE(shares[PRIORITY_LOW], 9950);
  EXPECT_LE(shares[PRIORITY_LOW], 10050);
}

TEST_CASE("on equal passes the higher priority goes first; within a priority, arrival order") {
  QueueFixture q("simple_pri", "");
  TaskInfo* low = q.Add(PRIORITY_LOW);
  TaskInfo* med = q.Add(PRIORITY_MED);
  TaskInfo* med2 = q.Add(PRIORITY_MED);
  // All start at pass 0: med first; then low, still at 0; then med again.
  TaskInfo* first = q.Next();
  EXPECT(first == med);
  TaskInfo* second = q.Next();
  EXPECT(second == low);
  TaskInfo* third = q.Next();
  EXPECT(third == med2);
  EXPECT(q.Next() == nullptr);
  for (TaskInfo* t : {first, second, third}) TaskInfo::Delete(nullptr, t);
}

TEST_CASE("a priority that empties and refills keeps its pass offset") {
  // low runs ahead of its share while both are backlogged, then empties.
  // Refilled, it must wait until high has caught up instead of jumping in.
  QueueFixture q("simple_pri", "low=1 high=3");
  q.Add(PRIORITY_LOW);
  q.Add(PRIORITY_LOW);
  for (int i = 0; i < 20; ++i) q.Add(PRIORITY_HIGH);
  std::vector<int> order;
  for (int i = 0; i < 6; ++i) order.push_back(q.NextPriority());
  EXPECT_EQ(order, std::vector<int>{2, 0, 2, 2, 2, 0});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(q.NextPriority(), PRIORITY_HIGH);
  q.Add(PRIORITY_LOW);
  order.clear();
  for (int i = 0; i < 5; ++i) order.push_back(q.NextPriority());
  EXPECT_EQ(order, std::vector<int>{2, 2, 2, 0, 2});
}

TEST_CASE("a system task goes before all others except in the fifo queue") {
  for (const char* type : {"simple_pri", "weighted", "wait_time"}) {
    CAPTURE(type);
    QueueFixture q(type, "");
    q.Add(PRIORITY_LOW, 1);
    q.Add(PRIORITY_IMMEDIATE, 2);
    q.Add(PRIORITY_SYSTEM, 3);
    q.Add(PRIORITY_SYSTEM, 4);
    EXPECT_EQ(q.NextPriority(100), PRIORITY_SYSTEM);
    EXPECT_EQ(q.NextPriority(100), PRIORITY_SYSTEM);
  }
  QueueFixture fifo("fifo", "");
  for (int p : {PRIORITY_LOW, PRIORITY_SYSTEM, PRIORITY_MED, PRIORITY_LOW}) fifo.Add(p);
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) order.push_back(fifo.NextPriority());
  EXPECT_EQ(order, (std::vector<int>{0, 4, 1, 0}));
  EXPECT_EQ(fifo.NextPriority(), -1);
}

TEST_CASE("the weighted queue draws priorities by the tickets of the queued tasks") {
  QueueFixture q("weighted", "low=1 high=10");
  // Four tasks at each priority keep the weights at 4:40.
  const std::vector<int> shares = Shares(&q, {PRIORITY_LOW, PRIORITY_HIGH}, 11000);
  EXPECT_GT(shares[PRIORITY_LOW], 800);
  EXPECT_LT(shares[PRIORITY_LOW], 1200);
  EXPECT_EQ(shares[PRIORITY_LOW] + shares[PRIORITY_HIGH], 11000);
}

TEST_CASE("the weighted queue returns system tasks although it holds no tickets") {
  QueueFixture q("weighted", "");
  q.Add(PRIORITY_SYSTEM);
  EXPECT_EQ(q.NextPriority(), PRIORITY_SYSTEM);
  EXPECT_EQ(q.NextPriority(), -1);
}

TEST_CASE("the wait-time queue takes the longest wait weighted by tickets") {
  QueueFixture q("wait_time", "low=1 high=10");
  q.Add(PRIORITY_LOW, 0);     // waited 1000 at now 1000: score 1000
  q.Add(PRIORITY_HIGH, 950);  // waited 50: score 500
  EXPECT_EQ(q.NextPriority(1000), PRIORITY_LOW);
  q.Add(PRIORITY_LOW, 700);   // score 300 against 500
  EXPECT_EQ(q.NextPriority(1000), PRIORITY_HIGH);
  // One active queue is taken without scoring.
  EXPECT_EQ(q.NextPriority(1000), PRIORITY_LOW);
  // Equal scores: the queue that became non-empty first.
  q.Add(PRIORITY_HIGH, 990);  // 10 * 10
  q.Add(PRIORITY_LOW, 900);   // 100 * 1
  EXPECT_EQ(q.NextPriority(1000), PRIORITY_HIGH);
  EXPECT_EQ(q.NextPriority(1000), PRIORITY_LOW);
  EXPECT_EQ(q.NextPriority(1000), -1);
}

TEST_CASE("parameter text after the ticket assignments must be a refresh") {
  const struct {
    const char* params;
    int unrecognized;
  } cases[] = {
      {"high=5 med=2", 0},
      {"high=5 med=2 refresh=100000000", 0},
      {"  high=5 med=2 junk", 1},
      {"refresh=x", 1},
  };
  for (const auto& c : cases) {
    CAPTURE(c.params);
    testing::LogLines log;
    QueueFixture q("simple_pri", c.params);
    EXPECT_EQ(log.Count("Unrecognized param: "), c.unrecognized);
  }
  testing::LogLines log;
  QueueFixture q("simple_pri", "high=5 junk");
  EXPECT_EQ(log.Count("Unrecognized param:  junk"), 1);
}

TEST_CASE("stride tickets outside 1 to 2048 are fatal") {
  for (const char* params : {"low=0", "high=2049", "system=5000"}) {
    CAPTURE(params);
    EXPECT_DEATH(NewSchedulerQueue("simple_pri", params), "Ticket must a positive integer <= 2048");
  }
  // The other algorithms take any count.
  DeleteSchedulerQueue(NewSchedulerQueue("weighted", "high=5000"));
}

TEST_CASE("a ticket flag below 1 is logged and taken as 1") {
  TicketFlagSaver saver(&FLAGS_eventmanager_experimental_low_pri_tickets);
  FLAGS_eventmanager_experimental_low_pri_tickets = 0;
  testing::LogLines log;
  QueueFixture q("simple_pri", "high=1");
  EXPECT_EQ(log.Count("eventmanager_experimental_low_pri_tickets flag should be >= 1. Setting to "
                      "1 and proceeding. If you notice unexpected scheduling behavior, you should "
                      "check and adjust your eventmanager priority flags."),
            1);
  const std::vector<int> shares = Shares(&q, {PRIORITY_LOW, PRIORITY_HIGH}, 1000);
  EXPECT_EQ(shares[PRIORITY_LOW], 500);
}

TEST_CASE("a priority outside 0 to 4 is fatal") {
  const struct {
    const char* type;
    const char* message;
  } cases[] = {{"simple_pri", "Check failed: level <= PRIORITY_MAX"},
               {"weighted", "Check failed: p <= PRIORITY_MAX"},
               {"wait_time", "Check failed: priority <= PRIORITY_MAX"}};
  for (const auto& c : cases) {
    CAPTURE(c.type);
    EXPECT_DEATH(QueueFixture(c.type, "").Add(5), c.message);
  }
}

TEST_CASE("queue statistics copy their counters and sum the additive ones") {
  SchedulerQueueStats a;
  a.num_tasks = 2;
  a.num_started = 10;
  a.num_completed = 8;
  a.total_queue_cycles = 100;
  a.max_queue_cycles = 40;
  a.busy_time_us = 7;
  a.waiting_histogram.Add(3);
  SchedulerQueueStats total;
  total.max_queue_cycles = 50;
  total.num_started = 1;
  total.busy_time_us = 1;
  a.AddTo(&total);
  a.AddTo(&total);
  EXPECT_EQ(total.num_tasks, 4);
  EXPECT_EQ(total.num_completed, 16u);
  EXPECT_EQ(total.total_queue_cycles, 200u);
  EXPECT_EQ(total.max_queue_cycles, 50u);
  EXPECT_EQ(total.num_started, 1u);
  EXPECT_EQ(total.busy_time_us, 1u);
  SchedulerQueueStats copy;
  copy.CopyBasicStats(a);
  EXPECT_EQ(copy.num_started, 10u);
  EXPECT_EQ(copy.max_queue_cycles, 40u);
  EXPECT_EQ(copy.busy_time_us, 7u);
  EXPECT(copy.waiting_histogram.Empty());
  a.Clear();
  EXPECT_EQ(a.num_completed, 0u);
  EXPECT(a.waiting_histogram.Empty());
}

}  // namespace eventmanager
