#include "util/task/sleep.h"

#include "thread/inline_executor.h"
#include "thread/threadmanager.h"
#include "thread/timedcall.h"
#include "util/functional/to_callback.h"
#include "util/task/task.h"

namespace util {

namespace {

void CancelSleep(Task* task, TimedCall* call) {
  call->Set(TimedCall::Stop, nullptr, nullptr);
  task->Return(Status::CANCELLED);
}

void RunTaskReturn(Task* task) {
  task->Return();
  task->RemoveHold();
}

}  // namespace

void SleepUntil(double wall_time, Task* task) {
  TimedCall* call = new TimedCall;
  task->AddHold();
  task->DeleteWhenDone(call);
  // A deadline of 0 or less would leave the call disarmed.
  if (wall_time < 1.0) wall_time = 1.0;
  call->Set(wall_time, &SleepUntilImpl::FinishSleep, task);
  task->WhenCancelled([task, call] { CancelSleep(task, call); });
  task->RemoveHold();
}

void SleepUntil(base::Time time, Task* task) {
  SleepUntil(base::ToWallTime(time), task);
}

void SleepUntilImpl::FinishSleep(void* arg) {
  Task* task = static_cast<Task*>(arg);
  if (thread::InlineExecutorInternal::IsInlineExecutor(task->executor()) ||
      task->inline_done_callback()) {
    // The task's callbacks run on the default queue, not the timer thread.
    task->AddHold();
    thread::DefaultQueue()->Add(
        util::functional::ToCallback([task] { RunTaskReturn(task); }));
    return;
  }
  task->Return();
}

}  // namespace util
