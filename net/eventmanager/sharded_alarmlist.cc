#include "net/eventmanager/sharded_alarmlist.h"

#include "base/dynamic_annotations.h"

namespace eventmanager {

std::atomic<int> ShardedAlarmListShard::max_alarms_for_testing_{0};

void ShardedAlarmListShard::SetMaxAlarmsForTesting(int max) {
  max_alarms_for_testing_.store(max, std::memory_order_relaxed);
}

bool ShardedAlarmListShard::KeyIsValidForRemoval(TaskKey key) {
  const TaskInfo* info = key.private_info();
  if (info == nullptr) return false;
  // A stale key's record may be in use elsewhere meanwhile; the reads are
  // only compared.
  AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
  const int seqno = info->seqno() & 0xFFFFFF;
  const int heap_index = info->GetHeapIndex();
  AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
  return seqno == TaskInfo::NextSeqNo(key.private_seqno()) && heap_index != TaskInfo::kNoHeapIndex;
}

}  // namespace eventmanager
