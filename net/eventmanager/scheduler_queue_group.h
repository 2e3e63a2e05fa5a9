// Scheduler queue groups: the run queues ("worklists") of one event manager.
// Each worker thread has a home queue; work a worker creates goes there,
// work from outside goes to a queue picked from the cycle clock, and an
// idle worker looks in its home queue first and then steals from the
// others without ever blocking on another queue's lock. The group also
// keeps the queueing statistics and writes the queue section of the event
// manager's status page.
//
//   BasicSchedulerQueueGroup group(num_worklists, false, false);
//   int home = group.AddThread();                 // once per worker, in order
//   group.Add(info, home);                        // from that worker
//   group.Add(info);                              // from anywhere
//   TaskInfo* next = group.Next(home, CycleClock::Now(), true);
//
// Each queue is guarded by its own mutex; Add and NextNoStealing wait for
// it, stealing only tries it. AddThread must be called by one thread at a
// time; everything else from any thread. GenerateStats is serialised by
// its own mutex and holds at most one queue mutex at a time.
#ifndef NET_EVENTMANAGER_SCHEDULER_QUEUE_GROUP_H_
#define NET_EVENTMANAGER_SCHEDULER_QUEUE_GROUP_H_

#include <atomic>

#include "base/integral_types.h"
#include "base/macros.h"
#include "base/mutex.h"
#include "net/eventmanager/scheduler_queue.h"

class IOBuffer;

namespace eventmanager {

class TaskInfo;

class SchedulerQueueGroup {
 public:
  virtual ~SchedulerQueueGroup() {}
  // Adds to a queue picked from the cycle clock; returns its index.
  virtual int Add(TaskInfo* info) = 0;
  // Adds to queue index; returns index.
  virtual int Add(TaskInfo* info, int index) = 0;
  // Tries queue index, then the others in order, skipping empty queues and
  // queues locked elsewhere; null when none yielded a task. The third
  // argument has no effect.
  virtual TaskInfo* Next(int index, unsigned long long now, bool steal) = 0;
  // Takes from queue index only, waiting for its mutex.
  virtual TaskInfo* NextNoStealing(int index, unsigned long long now) = 0;
  // Registers a worker; returns its home queue.
  virtual int AddThread() = 0;
  // Tasks queued, read without locks (may be momentarily stale).
  virtual int NumTasks() const = 0;
  // Adds every queue's figures into s and resets their maxima and
  // histograms.
  virtual void AddToStats(SchedulerQueueStats* s) = 0;
  // The status text; elapsed_ms is the time since the previous call, 0 or
  // less when there was none.
  virtual void GenerateStats(double elapsed_ms, IOBuffer* out) = 0;
};

class BasicSchedulerQueueGroup : public SchedulerQueueGroup {
 public:
  // max_queues must be positive. The histograms record each task's waiting
  // time and the time between consecutive adds of a queue.
  BasicSchedulerQueueGroup(int max_queues, bool waiting_time_histogram,
                           bool interarrival_time_histogram);
  ~BasicSchedulerQueueGroup() override;

  int Add(TaskInfo* info) override;
  int Add(TaskInfo* info, int index) override;
  TaskInfo* Next(int index, unsigned long long now, bool steal) override;
  TaskInfo* NextNoStealing(int index, unsigned long long now) override;
  // Worker k gets queue k modulo the maximum; a queue is created for each
  // worker up to the maximum.
  int AddThread() override;
  int NumTasks() const override;
  void AddToStats(SchedulerQueueStats* s) override;
  // One queue only.
  void AddToStats(SchedulerQueueStats* s, int index);
  void GenerateStats(double elapsed_ms, IOBuffer* out) override;

  int NumQueues() const { return num_queues_.load(std::memory_order_acquire); }
  // Queue index (below NumQueues()), for tests that hold its mutex.
  SchedulerQueue* GetQueueForTesting(int index) const { return queues_[index]; }

 private:
  // Removes the next task of one queue. Without blocking, an empty queue or
  // one whose mutex is held elsewhere yields null at once.
  TaskInfo* RemoveFromQueue(SchedulerQueue* q, unsigned long long now, bool blocking);
  void WriteQueueSummary(const SchedulerQueueStats& n, const SchedulerQueueStats& o,
                         double elapsed_ms, IOBuffer* out) const;
  void WriteExtraStats(const SchedulerQueueStats& n, const SchedulerQueueStats& o,
                       double elapsed_ms, IOBuffer* out) const;

  SchedulerQueue** queues_;  // max_queues_ entries, the first num_queues_ set; owned
  // Published with a release store after the new queue pointer is stored.
  std::atomic<int32> num_queues_;
  const int32 max_queues_;
  int32 num_threads_;  // AddThread calls so far
  const bool waiting_time_histogram_;
  const bool interarrival_time_histogram_;
  Mutex stats_mu_;                     // serialises GenerateStats
  SchedulerQueueStats* last_stats_;  // per queue; guarded by stats_mu_

  DISALLOW_COPY_AND_ASSIGN(BasicSchedulerQueueGroup);
};

}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_SCHEDULER_QUEUE_GROUP_H_
