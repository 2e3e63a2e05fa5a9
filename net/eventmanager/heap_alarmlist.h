// eventmanager::HeapAlarmList: the sharded alarm list whose shards are
// plain heaps of task records ordered by due time, for the alarmlist types
// "heap" and "expect_alarm" (servers whose alarms mostly fire). See
// sharded_alarmlist.h for the contract.
//
//   HeapAlarmList list(log2_num_shards);
//   list.AddAlarm(info, when, now);
//
// A fresh list reports NextAlarmTime() as the largest int64. Thread-safe.
#ifndef NET_EVENTMANAGER_HEAP_ALARMLIST_H_
#define NET_EVENTMANAGER_HEAP_ALARMLIST_H_

#include "base/macros.h"
#include "base/spinlock.h"
#include "net/eventmanager/sharded_alarmlist.h"
#include "util/pq/adjustable_priority_queue-inl.h"

namespace eventmanager {

class HeapAlarmListShard final : public ShardedAlarmListShard {
 public:
  HeapAlarmListShard() {}
  // Releases every record still queued, with its closure unless repeatable.
  ~HeapAlarmListShard() override;

  bool Add(TaskInfo* info, int64 when, int64 now) override;
  bool Remove(TaskKey key) override;
  int PopAlarms(int64 now, const TaskInfo** out, int max, int64* next_deadline) override;
  void CheckRep() override;

 private:
  // The top's due time, or the largest int64 when empty; lock_ held.
  int64 ComputeMinDeadline() const;

  SpinLock lock_;
  AdjustablePriorityQueue<TaskInfo, TaskInfo::CompareDeadlines> queue_;  // guarded by lock_

  DISALLOW_COPY_AND_ASSIGN(HeapAlarmListShard);
};

class HeapAlarmList : public ShardedAlarmList<HeapAlarmListShard> {
 public:
  explicit HeapAlarmList(unsigned log2_num_shards);
};

}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_HEAP_ALARMLIST_H_
