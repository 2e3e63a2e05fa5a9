#include "net/eventmanager/heap_alarmlist.h"

#include <stdint.h>

#include "base/logging.h"

namespace eventmanager {

HeapAlarmListShard::~HeapAlarmListShard() {
  TaskInfo::ThreadLocalFreelists* lists = TaskInfo::GetThreadState();
  SpinLockHolder l(&lock_);
  while (!queue_.IsEmpty()) {
    TaskInfo* info = queue_.Top();
    queue_.Pop();
    TaskInfo::DeleteIncludingClosure(lists, info);
  }
}

bool HeapAlarmListShard::Add(TaskInfo* info, int64 when, int64) {
  info->alarm_deadline = static_cast<uint64>(when);
  {
    SpinLockHolder l(&lock_);
    if (queue_.Size() < MaxAlarms()) {
      queue_.Add(info);
      return queue_.Top() == info;
    }
  }
  // Logged and released outside the spin lock: a closure's destructor may
  // do anything.
  LOG(ERROR) << "Too many alarms in HeapAlarmListShard, dropping one";
  TaskInfo::DeleteIncludingClosure(nullptr, info);
  return false;
}

bool HeapAlarmListShard::Remove(TaskKey key) {
  TaskInfo* info = key.private_info();
  {
    SpinLockHolder l(&lock_);
    if (!KeyIsValidForRemoval(key)) return false;
    queue_.Remove(info);
  }
  info->SetHeapIndex(TaskInfo::kNoHeapIndex);
  return true;
}

int HeapAlarmListShard::PopAlarms(int64 now, const TaskInfo** out, int max,
                                  int64* next_deadline) {
  SpinLockHolder l(&lock_);
  const int limit = queue_.Size() < max ? queue_.Size() : max;
  int taken = 0;
  while (taken < limit && queue_.Top()->alarm_deadline <= static_cast<uint64>(now)) {
    TaskInfo* info = queue_.Top();
    queue_.Pop();
    info->SetHeapIndex(TaskInfo::kNoHeapIndex);
    out[taken++] = info;
  }
  *next_deadline = ComputeMinDeadline();
  return taken;
}

int64 HeapAlarmListShard::ComputeMinDeadline() const {
  return queue_.IsEmpty() ? INT64_MAX : static_cast<int64>(queue_.Top()->alarm_deadline);
}

void HeapAlarmListShard::CheckRep() {
  SpinLockHolder l(&lock_);
  queue_.CheckValid();
}

HeapAlarmList::HeapAlarmList(unsigned log2_num_shards)
    : ShardedAlarmList<HeapAlarmListShard>(log2_num_shards) {
  for (uint32 i = 0; i < num_shards(); ++i) AddShard(new HeapAlarmListShard, i);
}

}  // namespace eventmanager
