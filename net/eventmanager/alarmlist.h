// eventmanager::AlarmList: where an event manager keeps the tasks that are
// to run at a due time. The list stores task records, tells when the next
// alarm may be due, hands out every due task and lets go of a task whose
// key was cancelled. Three lists implement it, each with its own contract
// on top of this one:
//   ClassicAlarmList (classic_alarmlist.h): a calendar queue behind one mutex;
//   HeapAlarmList (heap_alarmlist.h): sharded heaps behind spin locks;
//   LazyAlarmList (lazy_alarmlist.h): sharded heaps that sort far alarms in
//       only as they come near.
//
// Times are cycle-clock ticks (signed 64-bit). Every operation takes the
// current time from its caller, so tests drive time by hand:
//
//   list->AddAlarm(info, now + delay, now);    // info's state is IN_ALARM
//   ...
//   const TaskInfo* due[64];
//   int n = list->CheckAlarms(CycleClock::Now(), due, 64);
//
// All operations may be called from any thread.
#ifndef NET_EVENTMANAGER_ALARMLIST_H_
#define NET_EVENTMANAGER_ALARMLIST_H_

#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"
#include "net/eventmanager/taskinfo.h"
#include "strings/stringpiece.h"

DECLARE_string(eventmanager_alarmlist_type);

namespace eventmanager {

class AlarmList {
 public:
  // Releases every task still held, with its closure unless repeatable.
  virtual ~AlarmList() {}

  // Takes over the record (state IN_ALARM) until CheckAlarms hands it out,
  // RemoveAlarm lets go of it or the list is destroyed. True when the alarm
  // became the earliest of the part of the list that decides
  // NextAlarmTime.
  virtual bool AddAlarm(TaskInfo* info, int64 when, int64 now) = 0;
  // For a key whose task the canceller has moved from IN_ALARM to
  // CANCELLED: true when the list let go of the record (the caller frees
  // it), false when it keeps it (the record comes out of CheckAlarms later).
  virtual bool RemoveAlarm(TaskKey key) = 0;
  // Writes up to max_num_alarms due records (when <= now) into out, removes
  // them and returns their count.
  virtual int CheckAlarms(int64 now, const TaskInfo** out, int max_num_alarms) = 0;
  // The time from which CheckAlarms may find something due; never later
  // than the true next alarm. Lock-free.
  virtual int64 NextAlarmTime() const = 0;
  // Fatal when an invariant of the list is broken.
  virtual void CheckRep() = 0;
};

// The list type for an event manager's alarmlist_type option (empty: the
// flag eventmanager_alarmlist_type): "heap" for "heap" and "expect_alarm",
// "lazy" for "lazy" and "expect_cancel", "classic" for "classic" and, with
// an ERROR line, for anything else.
const char* SelectAlarmListType(StringPiece alarmlist_type);

}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_ALARMLIST_H_
