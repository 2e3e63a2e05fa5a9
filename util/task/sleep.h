// util::SleepUntil: an asynchronous sleep. The task ends with an OK status
// at the wake time, or with Status::CANCELLED if it is cancelled first; the
// caller keeps ownership of the task.
//
//   util::SyncTask sync;
//   util::SleepUntil(base::Now() + base::Seconds(1), sync.task());
//   sync.WaitCanCancel();
//
// A wake time of 0 or less fires at the timer's first opportunity. A task
// with an inline executor or an inline done callback is ended on the
// default queue's thread, never on the timer thread. Thread-safe.
#ifndef UTIL_TASK_SLEEP_H_
#define UTIL_TASK_SLEEP_H_

#include "base/time/time.h"

namespace util {

class Task;

// wall_time in seconds since the Unix epoch.
void SleepUntil(double wall_time, Task* task);
void SleepUntil(base::Time time, Task* task);

class SleepUntilImpl {
 public:
  // The timer's function: ends the task with an OK status.
  static void FinishSleep(void* task);
};

}  // namespace util

#endif  // UTIL_TASK_SLEEP_H_
