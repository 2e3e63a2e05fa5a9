// Test support for the alarm lists: task records set up the way the event
// manager hands them to a list, its cancel, and a drain that collects what
// a list hands out.
#ifndef NET_EVENTMANAGER_ALARMLIST_TEST_UTIL_H_
#define NET_EVENTMANAGER_ALARMLIST_TEST_UTIL_H_

#include <vector>

#include "base/callback.h"
#include "net/eventmanager/alarmlist.h"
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

}  // namespace testing_util
}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_ALARMLIST_TEST_UTIL_H_
