// Test support for the alarm lists: task records set up the way the event
// manager hands them to a list, its cancel, and a drain that collects what
// a list hands out.
#ifndef NET_EVENTMANAGER_ALARMLIST_TEST_UTIL_H_
#define NET_EVENTMANAGER_ALARMLIST_TEST_UTIL_H_

#include <stdint.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/callback.h"
#include "net/eventmanager/alarmlist.h"
#include "net/eventmanager/sharded_alarmlist.h"
#include "net/eventmanager/taskinfo.h"

namespace eventmanager {
namespace testing_util {

// A closure that records that it was deleted.
class FlagClosure : public Closure {
 public:
  FlagClosure(bool* deleted, bool repeatable) : deleted_(deleted), repeatable_(repeatable) {}
  ~FlagClosure() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }
  bool IsRepeatable() const override { return repeatable_; }
  void Run() override {}

 private:
  bool* const deleted_;
  const bool repeatable_;
};

// A record in state IN_ALARM whose key was handed out.
inline TaskInfo* NewAlarm(Closure* closure = nullptr) {
  TaskInfo* info = TaskInfo::New(nullptr, closure, 2);
  info->SetCancellable();
  info->set_state(TaskInfo::IN_ALARM);
  return info;
}

// The event manager's cancel: IN_ALARM to CANCELLED by compare-and-swap,
// advancing the sequence number. False when the task was not IN_ALARM.
inline bool Cancel(TaskInfo* info) {
  const uint32 word = info->LoadStateWord();
  if (TaskInfo::StateOfWord(word) != TaskInfo::IN_ALARM) return false;
  return info->CompareAndSwapStateWord(
      word, TaskInfo::PackStateWord(TaskInfo::NextSeqNo(TaskInfo::SeqNoOfWord(word)),
                                    TaskInfo::CANCELLED, true));
}

// Every record CheckAlarms hands out at now, in order, calling it again
// while a call returns max.
inline std::vector<const TaskInfo*> DueAt(AlarmList* list, int64 now, int max = 64) {
  std::vector<const TaskInfo*> due;
  std::vector<const TaskInfo*> out(max);
  int n;
  do {
    n = list->CheckAlarms(now, out.data(), max);
    due.insert(due.end(), out.begin(), out.begin() + n);
    list->CheckRep();
  } while (n == max);
  return due;
}

// Releases records handed out by a list.
inline void Release(const std::vector<const TaskInfo*>& records) {
  for (const TaskInfo* info : records) TaskInfo::Delete(nullptr, info);
}

// Lowers the per-shard limit of the sharded lists for one scope.
class ScopedShardLimit {
 public:
  explicit ScopedShardLimit(int max) { ShardedAlarmListShard::SetMaxAlarmsForTesting(max); }
  ~ScopedShardLimit() { ShardedAlarmListShard::SetMaxAlarmsForTesting(0); }
};

// Adders on four threads add alarms and cancel half of them, as the event
// manager does, while two threads hand out due alarms and run the tasks
// that were not cancelled first. Returns how many alarms were run or
// cancelled; each of the 16000 must count exactly once.
inline int AddCancelAndDrainConcurrently(AlarmList* list) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 4000;
  std::atomic<int64> clock{0};
  std::atomic<bool> done{false};
  std::atomic<int> run{0};
  std::atomic<int> cancelled{0};
  auto drain = [&] {
    const TaskInfo* out[16];
    for (;;) {
      const bool last = done.load();
      const int64 now = last ? INT64_MAX / 2 : clock.load();
      int n;
      while ((n = list->CheckAlarms(now, out, 16)) > 0) {
        for (int i = 0; i < n; ++i) {
          TaskInfo* info = const_cast<TaskInfo*>(out[i]);
          // A task cancelled after its alarm was handed out is only freed.
          if (Cancel(info)) run.fetch_add(1);
          TaskInfo::Delete(nullptr, info);
        }
      }
      if (last) return;
    }
  };
  std::thread drainer(drain);
  std::thread drainer2(drain);
  std::vector<std::thread> adders;
  for (int t = 0; t < kThreads; ++t) {
    adders.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        TaskInfo* info = NewAlarm();
        const TaskKey key = info->GetKey();
        const int64 now = clock.fetch_add(10);
        list->AddAlarm(info, now + 1000 * (i % 7), now);
        if ((i + t) % 2 == 0 && Cancel(info)) {
          if (list->RemoveAlarm(key)) TaskInfo::Delete(nullptr, info);
          cancelled.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& t : adders) t.join();
  done.store(true);
  drainer.join();
  drainer2.join();
  list->CheckRep();
  return run.load() + cancelled.load();
}

}  // namespace testing_util
}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_ALARMLIST_TEST_UTIL_H_
