// Scheduler queues hold the task records that are ready to run and decide
// which one a worker takes next. Four algorithms share the SchedulerQueue
// base, chosen by name:
//   "simple_pri" (also "simple_pri_stride"): stride scheduling over the
//       priorities 0-3 in proportion to their tickets (the default);
//   "weighted": a lottery in which every queued task holds its priority's
//       tickets;
//   "wait_time": the priority whose oldest task has waited longest,
//       weighted by tickets;
//   "fifo": first in, first out, priorities ignored.
// Except in "fifo" a "system" (4) task is always taken first, and within
// one priority tasks leave in arrival order. Tickets come from the flags
// eventmanager_experimental_*_pri_tickets, overridden by parameter text
// such as "high=5 med=2"; the stride queue also takes "refresh=N".
//
//   SchedulerQueue* q = NewSchedulerQueue("", "");   // the flag's algorithm
//   { MutexLock l(&q->mu); q->Add(info); }
//   ...
//   DeleteSchedulerQueue(q);
//
// A queue is not thread-safe by itself: Add, Next and the counters are
// guarded by its mu, which the queue group (scheduler_queue_group.h) takes
// and which also fills in the statistics. num_tasks() reads without the
// lock.
#ifndef NET_EVENTMANAGER_SCHEDULER_QUEUE_H_
#define NET_EVENTMANAGER_SCHEDULER_QUEUE_H_

#include <atomic>

#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"
#include "base/macros.h"
#include "base/mutex.h"
#include "stats/histogram/internal/histogram.h"
#include "strings/stringpiece.h"

DECLARE_string(eventmanager_experimental_scheduler);
DECLARE_int32(eventmanager_experimental_system_pri_tickets);
DECLARE_int32(eventmanager_experimental_immediate_pri_tickets);
DECLARE_int32(eventmanager_experimental_high_pri_tickets);
DECLARE_int32(eventmanager_experimental_med_pri_tickets);
DECLARE_int32(eventmanager_experimental_low_pri_tickets);

namespace eventmanager {

class TaskInfo;

// Task priorities; parameter words "low", "med", "high", "immediate" and
// "system". Plain Add uses PRIORITY_HIGH.
enum Priority {
  PRIORITY_MIN = 0,
  PRIORITY_LOW = 0,
  PRIORITY_MED = 1,
  PRIORITY_HIGH = 2,
  PRIORITY_IMMEDIATE = 3,
  PRIORITY_SYSTEM = 4,
  PRIORITY_MAX = 4,
};
const int kNumPriorities = PRIORITY_MAX + 1;

// A snapshot of queue statistics, as the status page prints them.
struct SchedulerQueueStats {
  SchedulerQueueStats();

  // Zeroes the counters and clears both histograms.
  void Clear();
  // The six counters, not the histograms.
  void CopyBasicStats(const SchedulerQueueStats& other);
  // Adds num_tasks, num_completed and total_queue_cycles into total and
  // raises its max_queue_cycles; num_started and busy_time_us are per
  // queue and not summed.
  void AddTo(SchedulerQueueStats* total) const;

  int num_tasks;
  uint64 num_started;
  uint64 num_completed;
  uint64 total_queue_cycles;
  uint64 max_queue_cycles;
  uint64 busy_time_us;
  stats::Histogram interarrival_histogram;  // microseconds
  stats::Histogram waiting_histogram;       // microseconds
};

class SchedulerQueue {
 public:
  // Fatal unless the queue is empty.
  virtual ~SchedulerQueue();

  // Both with mu held.
  virtual void Add(TaskInfo* info) = 0;
  // Removes and returns the next task, or null when none is to be run; now
  // is the cycle-clock time.
  virtual TaskInfo* Next(unsigned long long now) = 0;

  int num_tasks() const { return num_tasks_.load(std::memory_order_relaxed); }

  // Under mu: adds this queue's figures into s for the status page,
  // then resets the maximum and the histograms.
  void AddToStats(SchedulerQueueStats* s);

  Mutex mu;
  // The counters below are guarded by mu and kept by the queue group.
  std::atomic<int32> num_tasks_;  // written under mu (relaxed), read without
  uint64 num_started;             // tasks ever added
  uint64 num_completed;           // tasks ever removed
  uint64 total_queue_cycles;      // waiting time of the removed tasks
  uint64 max_queue_cycles;        // longest wait since the last snapshot
  uint64 busy_time_us;            // closed busy periods
  uint64 busy_time_start_cycles_;  // start of the open busy period, 0 if none
  uint64 last_add_cycles;          // 0 before the first add
  stats::Histogram interarrival_histogram;  // microseconds
  stats::Histogram waiting_histogram;       // microseconds

 protected:
  SchedulerQueue();

 private:
  DISALLOW_COPY_AND_ASSIGN(SchedulerQueue);
};

// A new queue of the named algorithm (empty: the flag
// eventmanager_experimental_scheduler), aligned to a cache line; an unknown
// name is fatal. params: ticket assignments, see above.
SchedulerQueue* NewSchedulerQueue(const StringPiece& type, const StringPiece& params);
// Destroys a queue from NewSchedulerQueue.
void DeleteSchedulerQueue(SchedulerQueue* queue);

}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_SCHEDULER_QUEUE_H_
