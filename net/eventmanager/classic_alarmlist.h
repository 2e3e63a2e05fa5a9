// eventmanager::ClassicAlarmList: the calendar-queue alarm list. Buckets
// form a wheel: the current bucket covers the current epoch, the next one
// the following epoch, and so on; one turn of the wheel is a year. Alarms
// of the current epoch (and overdue ones) wait in the current bucket's
// sorted heap; later alarms wait unsorted in their bucket and are sorted
// when it becomes current. At each turn of an epoch the list smooths how
// many alarms it found and reshapes the wheel (more or fewer buckets,
// shorter or longer epochs), counting each reshape in the exported
// "eventmanager-num-alarm-resizes" and the metric
// "/net/eventmanager/num_alarm_resizes".
//
//   ClassicAlarmList list(now, 2 * cycles_per_second, 4);   // 16 buckets
//   list.AddAlarm(info, now + delay, now);
//
// Due alarms come out in time order; equal times by task record address.
// RemoveAlarm lets go of an alarm only when the key's sequence number is
// the one the record had when it was added. Adding a task twice is fatal.
//
// One mutex guards the list; CheckAlarms and NextAlarmTime read the
// nearest deadline without it (relaxed), so a stale value costs at most a
// needless trip through the locked path or an early wake-up.
#ifndef NET_EVENTMANAGER_CLASSIC_ALARMLIST_H_
#define NET_EVENTMANAGER_CLASSIC_ALARMLIST_H_

#include <stdint.h>

#include <atomic>
#include <vector>

#include "base/integral_types.h"
#include "base/macros.h"
#include "base/mutex.h"
#include "net/eventmanager/alarmlist.h"
#include "net/eventmanager/taskinfo.h"
#include "util/freelist/freelist.h"
#include "util/pq/adjustable_priority_queue-inl.h"
#include "util/vorl/intrusive_hash_map.h"

namespace eventmanager {

class ClassicAlarmList : public AlarmList {
 public:
  class UnsortedAlarmList;
  struct Alarm;

  // Heap order: true when a ranks after b (later, or at the same time with
  // a higher task record address).
  struct AlarmCompare {
    bool operator()(const Alarm& a, const Alarm& b) const;
  };
  typedef AdjustablePriorityQueue<Alarm, AlarmCompare> AlarmQueue;

  // One pending alarm; exactly one of unsorted_list and sorted_queue is set.
  struct Alarm {
    int GetHeapIndex() const { return heap_index; }
    void SetHeapIndex(int i) { heap_index = i; }
    Alarm* GetHashLink() const { return hash_link; }
    void SetHashLink(Alarm* link) { hash_link = link; }
    const TaskInfo* GetKey() const { return info; }

    int heap_index;  // position in whichever structure holds it
    UnsortedAlarmList* unsorted_list;
    AlarmQueue* sorted_queue;
    Alarm* hash_link;  // next alarm of the same reverse-map chain
    int64 when;
    const TaskInfo* info;
    int32 seqno;  // the task's sign-extended seqno when the alarm was added
  };

  // Alarms in no order; each alarm's heap_index is its position.
  class UnsortedAlarmList {
   public:
    void Add(Alarm* a);
    // Moves the last alarm into a's place.
    void Remove(Alarm* a);
    std::vector<Alarm*>::const_iterator begin() const { return alarms_.begin(); }
    std::vector<Alarm*>::const_iterator end() const { return alarms_.end(); }
    bool empty() const { return alarms_.empty(); }
    // Releases the storage too.
    void clear();
    // Halves the storage when it is mostly empty.
    void MaybeShrink();

   private:
    std::vector<Alarm*> alarms_;
  };

  struct Bucket {
    UnsortedAlarmList unsorted;
    AlarmQueue sorted;
  };

  // The wheel starts at epoch_start with 2^log2_num_buckets buckets and
  // epochs of about approx_epoch_duration ticks (a power of two).
  ClassicAlarmList(int64 epoch_start, int64 approx_epoch_duration, int log2_num_buckets);
  ~ClassicAlarmList() override;

  bool AddAlarm(TaskInfo* info, int64 when, int64 now) override;
  bool RemoveAlarm(TaskKey key) override;
  int CheckAlarms(int64 now, const TaskInfo** out, int max_num_alarms) override;
  int64 NextAlarmTime() const override { return nearest_deadline_.load(std::memory_order_relaxed); }
  void CheckRep() override;

  // The smallest i in [0, 62] with 2^i >= 0.8 x; fatal when there is none.
  static int ComputeApproxLog2(int64 x);

 private:
  // From task record to its alarm; chains of the record address >> 4.
  struct PointerHash {
    uint64_t operator()(const TaskInfo* p) const { return reinterpret_cast<uintptr_t>(p) >> 4; }
  };
  class ReverseMap
      : public vorl::IntrusiveHashMap<const TaskInfo*, Alarm,
                                      vorl::IntrusiveHashMapDefaultAccessor<const TaskInfo*, Alarm>,
                                      PointerHash> {
   public:
    ReverseMap() : IntrusiveHashMap(4) {}
  };
  typedef FreeList<Alarm> AlarmFreeList;

  // Places an alarm (mutex held); true when it became the top of the
  // current bucket's sorted heap.
  bool InternalAdd(Alarm* a);
  void UpdateNearestDeadline(int64 deadline);
  int CheckAlarmsSlowPath(int64 now, const TaskInfo** out, int max_num_alarms);
  void Resize(int new_log2_epoch_duration, int new_log2_num_buckets);
  // Always true; every failed invariant is fatal.
  bool CheckRep_Locked();

  Mutex mutex_;
  int64 epoch_end_;                       // epoch_start_ + epoch_duration_; guarded by mutex_
  std::atomic<int64> nearest_deadline_;   // written under mutex_; relaxed
  Bucket* buckets_;                       // num_buckets_, owned; guarded by mutex_
  int32 cur_bucket_;                      // guarded by mutex_
  int16 log2_num_buckets_;                // guarded by mutex_
  int16 log2_epoch_duration_;             // guarded by mutex_
  int32 num_buckets_;                     // guarded by mutex_
  ReverseMap* rmap_;                      // owned; guarded by mutex_
  int64 epoch_duration_;                  // guarded by mutex_
  int64 epoch_start_;                     // guarded by mutex_
  AlarmFreeList* free_list_;              // owned; guarded by mutex_
  double bktsize_;   // smoothed alarms in a bucket when it became current
  double thisyear_;  // smoothed share of them due in that epoch
  double alpha_;     // smoothing weight
  int32 min_log2_epoch_duration_;
  int32 max_log2_epoch_duration_;
  int32 min_log2_num_buckets_;
  int32 max_log2_num_buckets_;

  DISALLOW_COPY_AND_ASSIGN(ClassicAlarmList);
};

}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_CLASSIC_ALARMLIST_H_
