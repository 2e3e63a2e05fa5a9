#include "util/task/sync_task.h"

#include "base/time/time.h"
#include "thread/executor.h"
#include "thread/fiber.h"

namespace util {

SyncTask::SyncTask() : done_callback_(this) { Build(); }

SyncTask::~SyncTask() {
  task_.Destroy();
  done_event_.Destroy();
}

void SyncTask::Build() {
  done_event_.Init();
  task_.Init(&done_callback_, thread::Executor::DefaultExecutor());
  task_->set_inline_done_callback(true);
}

void SyncTask::Reset() {
  done_event_.Destroy();
  done_event_.Init();
  task_.Destroy();
  task_.Init(&done_callback_, thread::Executor::DefaultExecutor());
  task_->set_inline_done_callback(true);
}

void SyncTask::WaitIgnoresCancel() const { thread::Select({OnDone()}); }

bool SyncTask::WaitIgnoresCancelWithTimeout(int64 timeout_ms) const {
  const base::Time deadline = base::Now() + base::Milliseconds(timeout_ms);
  return thread::SelectUntil(deadline, {OnDone()}) == 0;
}

Status SyncTask::WaitCanCancel() const {
  if (thread::Select({thread::OnCancel(), OnDone()}) == 0) {
    task_->Cancel();
    thread::Select({OnDone()});
  }
  return task_->status();
}

bool SyncTask::WaitCanCancelWithTimeout(base::Duration timeout) const {
  const base::Time deadline = base::Now() + timeout;
  const int picked = thread::SelectUntil(deadline, {thread::OnCancel(), OnDone()});
  if (picked == -1) return false;
  if (picked == 0) {
    task_->Cancel();
    thread::Select({OnDone()});
  }
  return true;
}

}  // namespace util
