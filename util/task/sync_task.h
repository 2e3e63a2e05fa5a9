// util::SyncTask: a Task that the creating thread can block on.
//
//   util::SyncTask sync;
//   StartWork(sync.task());          // the work ends with task()->Return(s)
//   util::Status s = sync.WaitCanCancel();
//
// The task runs on the default executor with its done callback inline, so
// the done event is notified in the thread that completes the task. Single
// use until Reset; any number of threads may wait at once. Destroying or
// resetting it before the task is DONE is fatal.
#ifndef UTIL_TASK_SYNC_TASK_H_
#define UTIL_TASK_SYNC_TASK_H_

#include "base/callback.h"
#include "base/integral_types.h"
#include "base/time/duration.h"
#include "thread/select.h"
#include "util/task/status.h"
#include "util/task/task.h"
#include "util/vorl/manual_constructor.h"

namespace util {

class SyncTask {
 public:
  SyncTask();
  ~SyncTask();
  SyncTask(const SyncTask&) = delete;
  SyncTask& operator=(const SyncTask&) = delete;

  Task* task() { return task_.get(); }
  Status status() const { return task_->status(); }
  void Cancel() { task_->Cancel(); }
  bool IsDone() const { return done_event_->HasBeenNotified(); }
  // Fires once the task is done.
  thread::Case OnDone() const { return done_event_->OnEvent(); }

  void WaitIgnoresCancel() const;
  // False when timeout_ms passes first.
  bool WaitIgnoresCancelWithTimeout(int64 timeout_ms) const;
  bool WaitWithTimeout(int64 timeout_ms) const {
    return WaitIgnoresCancelWithTimeout(timeout_ms);
  }
  // A cancellation of the waiting fiber cancels the task; returns once the
  // task is done, with its status.
  Status WaitCanCancel() const;
  // False only when the timeout passes first; the task then keeps running.
  bool WaitCanCancelWithTimeout(base::Duration timeout) const;

  // A fresh task and event; the old task must be DONE.
  void Reset();

 private:
  // The task's done callback: notifies the event; not deleted by Run.
  class DoneCallback : public Callback1<Task*> {
   public:
    explicit DoneCallback(SyncTask* sync_task) : sync_task_(sync_task) {}
    void Run(Task*) override { sync_task_->done_event_->Notify(); }

   private:
    SyncTask* const sync_task_;
  };

  void Build();

  mutable ManualConstructor<Task> task_;
  mutable ManualConstructor<thread::PermanentEvent> done_event_;
  DoneCallback done_callback_;
};

}  // namespace util

#endif  // UTIL_TASK_SYNC_TASK_H_
