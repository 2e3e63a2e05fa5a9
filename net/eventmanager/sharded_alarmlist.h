// eventmanager::ShardedAlarmList spreads an event manager's alarms over a
// power-of-two number of shards, chosen from the task record's address, so
// that threads adding and cancelling alarms of different tasks rarely meet
// on one lock. Each shard keeps its alarms and its earliest due time; the
// list keeps the shards in a heap ordered by that time, so finding the next
// due alarm looks at one shard. The due time lives in the record itself
// (alarm_deadline) and the record's heap_index places it in a shard's heap,
// so adding an alarm allocates nothing; a shard holds at most 16777214
// alarms (the 24-bit position field) and drops further ones, logged, with
// their closures.
//
// The list is a template over the shard type: HeapAlarmList
// (heap_alarmlist.h) and LazyAlarmList (lazy_alarmlist.h).
//
// RemoveAlarm lets go of a record only when the event manager's cancel has
// just advanced its sequence number (the record's seqno is one past the
// key's) and the record is still in a heap. Handing out alarms is
// serialised by a drain lock: a thread that finds it taken returns 0 at
// once. Lock order: the drain lock, the list's mutex, a shard's spin lock;
// AddAlarm never holds a shard lock and the mutex together.
#ifndef NET_EVENTMANAGER_SHARDED_ALARMLIST_H_
#define NET_EVENTMANAGER_SHARDED_ALARMLIST_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "base/integral_types.h"
#include "base/logging.h"
#include "base/macros.h"
#include "base/mutex.h"
#include "base/spinlock.h"
#include "net/eventmanager/alarmlist.h"
#include "net/eventmanager/taskinfo.h"
#include "util/pq/adjustable_priority_queue-inl.h"

namespace eventmanager {

class ShardedAlarmListShard {
 public:
  // The most alarms a shard holds: a heap position must fit in 24 bits
  // below the all-ones "in no heap" value.
  static constexpr int kMaxAlarms = 0xFFFFFE;

  ShardedAlarmListShard() : heap_index_(-1), min_deadline_(INT64_MAX) {}
  virtual ~ShardedAlarmListShard() {}

  // Stores the alarm; true when it became the shard's earliest.
  virtual bool Add(TaskInfo* info, int64 when, int64 now) = 0;
  // Removes the alarm of a cancelled key; true when the shard let go of it.
  virtual bool Remove(TaskKey key) = 0;
  // Moves up to max due alarms into out; stores the shard's new earliest
  // due time through next_deadline.
  virtual int PopAlarms(int64 now, const TaskInfo** out, int max, int64* next_deadline) = 0;
  virtual void CheckRep() = 0;

  // Read and written under the list's mutex only.
  int64 min_deadline() const { return min_deadline_; }
  void set_min_deadline(int64 deadline) { min_deadline_ = deadline; }
  int GetHeapIndex() const { return heap_index_; }
  void SetHeapIndex(int index) { heap_index_ = index; }

  // Test seam: lowers the per-shard limit (0 restores kMaxAlarms), so that
  // tests reach the drop path without millions of alarms.
  static void SetMaxAlarmsForTesting(int max);

 protected:
  // The limit in force: kMaxAlarms unless a test lowered it.
  static int MaxAlarms() {
    const int max = max_alarms_for_testing_.load(std::memory_order_relaxed);
    return max > 0 ? max : kMaxAlarms;
  }
  // Whether the key's record has just been cancelled (its seqno one past
  // the key's) and is still in a heap.
  static bool KeyIsValidForRemoval(TaskKey key);

 private:
  static std::atomic<int> max_alarms_for_testing_;

  int heap_index_;      // position in the list's shard heap
  int64 min_deadline_;  // guarded by the list's mutex
};

// Shard heap order: true when a ranks after b (later earliest due time, or
// the same with a higher address).
struct ShardCompare {
  bool operator()(const ShardedAlarmListShard& a, const ShardedAlarmListShard& b) const {
    if (a.min_deadline() != b.min_deadline()) return a.min_deadline() > b.min_deadline();
    return &a > &b;
  }
};

template <typename Shard>
class ShardedAlarmList : public AlarmList {
 public:
  // The subclass creates the shards and registers each with AddShard.
  explicit ShardedAlarmList(unsigned log2_num_shards)
      : overall_min_deadline_(INT64_MAX),
        num_shards_(1u << log2_num_shards),
        shards_(new Shard*[num_shards_]()) {}

  ~ShardedAlarmList() override {
    master_queue_.Clear();
    for (uint32 i = 0; i < num_shards_; ++i) delete shards_[i];
    delete[] shards_;
  }

  void AddShard(Shard* shard, size_t index) {
    CHECK(index < num_shards_);
    shards_[index] = shard;
    MutexLock l(&mutex_);
    master_queue_.Add(shard);
    set_overall_min_deadline(master_queue_.Top()->min_deadline());
  }

  uint32 num_shards() const { return num_shards_; }
  // The shard of a task record, from its address.
  size_t ShardIdx(const TaskInfo* info) const {
    const uintptr_t p = reinterpret_cast<uintptr_t>(info);
    return ((p >> 4) ^ (p >> 9) ^ (p >> 14)) & (num_shards_ - 1);
  }

  bool AddAlarm(TaskInfo* info, int64 when, int64 now) override {
    Shard* shard = shards_[ShardIdx(info)];
    if (!shard->Add(info, when, now)) return false;
    MutexLock l(&mutex_);
    if (when >= shard->min_deadline()) return false;
    shard->set_min_deadline(when);
    master_queue_.NoteChangedPriority(shard);
    const int64 old = overall_min_deadline();
    set_overall_min_deadline(master_queue_.Top()->min_deadline());
    return overall_min_deadline() < old;
  }

  // The earliest due times are left as they are: a removed alarm costs at
  // most an early wake-up.
  bool RemoveAlarm(TaskKey key) override {
    return shards_[ShardIdx(key.private_info())]->Remove(key);
  }

  int CheckAlarms(int64 now, const TaskInfo** out, int max_num_alarms) override {
    if (now < overall_min_deadline()) return 0;
    return CheckAlarmsSlowPath(now, out, max_num_alarms);
  }

  int64 NextAlarmTime() const override { return overall_min_deadline(); }

  void CheckRep() override {
    MutexLock l(&mutex_);
    for (uint32 i = 0; i < num_shards_; ++i) shards_[i]->CheckRep();
    CHECK(master_queue_.Top()->min_deadline() == overall_min_deadline_);
    master_queue_.CheckValid();
  }

 protected:
  int64 overall_min_deadline() const {
    return overall_min_deadline_.load(std::memory_order_relaxed);
  }
  void set_overall_min_deadline(int64 deadline) {
    overall_min_deadline_.store(deadline, std::memory_order_relaxed);
  }

 private:
  // Hands out due alarms grouped by shard, the shards taken in the order of
  // their earliest due times. Returns 0 when another thread is at it.
  int CheckAlarmsSlowPath(int64 now, const TaskInfo** out, int max_num_alarms) {
    if (!drain_lock_.TryLock()) return 0;
    int count = 0;
    {
      MutexLock l(&mutex_);
      while (count < max_num_alarms && master_queue_.Top()->min_deadline() <= now) {
        ShardedAlarmListShard* shard = master_queue_.Top();
        int64 next_deadline;
        count += shard->PopAlarms(now, out + count, max_num_alarms - count, &next_deadline);
        shard->set_min_deadline(next_deadline);
        master_queue_.NoteChangedPriority(shard);
      }
      set_overall_min_deadline(master_queue_.Top()->min_deadline());
    }
    drain_lock_.Unlock();
    return count;
  }

  // The earliest min_deadline of all shards; written under mutex_, read
  // without it (relaxed).
  std::atomic<int64> overall_min_deadline_;
  const uint32 num_shards_;
  Shard** const shards_;  // num_shards_ owned shards
  // Guards master_queue_, every shard's min_deadline and the writes of
  // overall_min_deadline_.
  Mutex mutex_;
  SpinLock drain_lock_;  // held by the one thread handing out alarms
  AdjustablePriorityQueue<ShardedAlarmListShard, ShardCompare> master_queue_;  // guarded by mutex_

  DISALLOW_COPY_AND_ASSIGN(ShardedAlarmList);
};

}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_SHARDED_ALARMLIST_H_
