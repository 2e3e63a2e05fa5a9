// eventmanager::LazyAlarmList: the sharded alarm list for the alarmlist
// types "lazy" and "expect_cancel", meant for servers whose alarms are
// mostly cancelled before they fire (deadlines of outgoing calls). Each
// shard sorts only the alarms due before a moving horizon, the queue
// deadline cap; later ones wait unsorted in a set, where adding and
// cancelling cost constant work. When the sorted part runs dry and time
// reaches the cap, the cap moves on by a window (0.33 times a smoothed
// mean of the delays of the alarms added, kept within the options' bounds)
// and the set is scanned for alarms that now fall before it. An empty shard
// reports its cap as its next due time, so a list with no alarms wakes its
// caller once per window. See sharded_alarmlist.h for the contract.
//
//   LazyAlarmList::Options options;
//   options.log2_num_shards = 2;
//   options.min_queue_window_duration = cycles_per_second / 100;
//   options.max_queue_window_duration = 10 * cycles_per_second;
//   LazyAlarmList list(options, now);
//
// Thread-safe.
#ifndef NET_EVENTMANAGER_LAZY_ALARMLIST_H_
#define NET_EVENTMANAGER_LAZY_ALARMLIST_H_

#include <stdint.h>

#include <vector>

#include "base/integral_types.h"
#include "base/macros.h"
#include "base/spinlock.h"
#include "net/eventmanager/sharded_alarmlist.h"
#include "util/pq/adjustable_priority_queue-inl.h"

namespace eventmanager {

// 0 when a or b is not positive, else the truncated square root of a * b.
int64 GeometricMean(int64 a, int64 b);

// A running average that blends the samples since the last update with a
// prior (worth prior_weight samples of initial_value) and with the previous
// average (at decay times the weight it had).
class TimeAveragedStats {
 public:
  TimeAveragedStats(double initial_value, double prior_weight, double decay);

  void AddSample(double x) {
    sum_ += x;
    count_ += 1;
  }
  // Folds the samples in; returns the new average.
  double UpdateAverage();
  double average_value() const { return average_; }

 private:
  double initial_value_;
  double prior_weight_;
  double decay_;
  double sum_;          // of the samples since the last update
  double count_;
  double last_weight_;  // total weight of the last update
  double average_;
};

class LazyAlarmListShard final : public ShardedAlarmListShard {
 public:
  // Marks the due time of a record that waits in the set.
  static constexpr uint64 kFutureBit = 0x8000000000000000ULL;

  // Records in no order; each record's heap_index is its position.
  class AlarmSet {
   public:
    void Add(TaskInfo* info);
    void Remove(TaskInfo* info);
    size_t size() const { return vec_.size(); }
    std::vector<TaskInfo*>::const_iterator begin() const { return vec_.begin(); }
    std::vector<TaskInfo*>::const_iterator end() const { return vec_.end(); }
    // Removes the records for which test is true, keeping the order of the
    // others and renumbering them.
    template <typename Test>
    void EraseIf(Test test);
    // Halves the storage when it is mostly empty.
    void MaybeShrink();

   private:
    std::vector<TaskInfo*> vec_;
  };

  LazyAlarmListShard(int64 initial_window, int64 min_window, int64 max_window, int64 now);
  // Releases every record of the set and the heap, with its closure unless
  // repeatable.
  ~LazyAlarmListShard() override;

  bool Add(TaskInfo* info, int64 when, int64 now) override;
  bool Remove(TaskKey key) override;
  int PopAlarms(int64 now, const TaskInfo** out, int max, int64* next_deadline) override;
  void CheckRep() override;

 private:
  // Moves the cap on by one window and sorts in the set's records that now
  // fall before it; records that find the heap full go to dropped. True
  // when the heap is not empty. lock_ held.
  bool RefillQueue(int64 now, std::vector<TaskInfo*>* dropped);
  // The next due record, or null; lock_ held.
  TaskInfo* PopOne(int64 now, std::vector<TaskInfo*>* dropped);
  // The top's due time, or the cap when the heap is empty; lock_ held.
  int64 ComputeMinDeadline() const;

  SpinLock lock_;
  AlarmSet future_set_;  // due at or after the cap; guarded by lock_
  AdjustablePriorityQueue<TaskInfo, TaskInfo::CompareDeadlines> queue_;  // due before; guarded by lock_
  int64 queue_deadline_cap_;  // guarded by lock_
  TimeAveragedStats stats_;   // alarm delays in ticks; guarded by lock_
  const int64 min_queue_window_duration_;
  const int64 max_queue_window_duration_;

  DISALLOW_COPY_AND_ASSIGN(LazyAlarmListShard);
};

class LazyAlarmList : public ShardedAlarmList<LazyAlarmListShard> {
 public:
  struct Options {
    int32 log2_num_shards = 4;
    int64 min_queue_window_duration = 1;          // ticks
    int64 max_queue_window_duration = INT64_MAX;  // ticks
  };

  // Fatal unless min_queue_window_duration <= max_queue_window_duration.
  LazyAlarmList(Options options, int64 now);
};

}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_LAZY_ALARMLIST_H_
