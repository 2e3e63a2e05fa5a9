#include "thread/add_after_helper.h"

#include <utility>

#include "base/callback_factories.h"
#include "base/logging.h"
#include "base/time/time.h"
#include "thread/executor.h"
#include "thread/timedcall.h"
#include "util/callback/cancellable_closure.h"
#include "util/vorl/singleton.h"

namespace thread {
namespace {

// Runs every closure on the timed-call thread after its delay.
class TimedCallExecutor : public Executor {
 public:
  void Add(Closure* closure) override { AddAfter(0, closure); }
  bool TryAdd(Closure* closure) override {
    AddAfter(0, closure);
    return true;
  }
  bool AddIfReadyToRun(Closure*) override { return false; }
  void AddAfter(int delay_ms, Closure* closure) override {
    TimedCall::RunAt(base::ToWallTime(base::Now()) + delay_ms * 0.001, &TimedCall::CB,
                     closure);
  }
  int num_pending_closures() const override { return 0; }
};

}  // namespace

Executor* TimedCallExecutorForAddAfter() { return Singleton<TimedCallExecutor>::get(); }

AddAfterHelper::AddAfterHelper(Executor* executor, Callback1<Closure*>* add)
    : executor_(executor != nullptr ? executor : TimedCallExecutorForAddAfter()), add_(add) {
  add_->CheckIsRepeatable();
}

AddAfterHelper::~AddAfterHelper() {
  if (!IsShuttingDown()) ShutdownAndRunPendingImmediately();
  {
    MutexLock l(&mu_);
    if (!pending_.empty()) {
      LOG(FATAL) << "A closure was passed to ScheduleAddAfter after the executor shut down";
    }
  }
  delete add_;
}

bool AddAfterHelper::IsShuttingDown() {
  MutexLock l(&mu_);
  return shutting_down_;
}

void AddAfterHelper::ScheduleAddAfter(int delay_ms, Closure* closure) {
  util::callback::CancellableClosure* cancellable;
  {
    MutexLock l(&mu_);
    if (shutting_down_) {
      if (closure != nullptr && !closure->IsRepeatable()) delete closure;
      return;
    }
    const int64_t s = ++next_sequence_;
    cancellable = util::callback::CancellableClosure::New(
        NewCallback(this, &AddAfterHelper::CompleteAndRemoveFromMap, s, closure));
    const bool inserted = pending_.emplace(s, cancellable).second;
    if (!inserted) {
      LOG(FATAL) << "AddAfterHelper re-used sequence number " << s
                 << "; it may crash if it is deleted too soon after this";
    }
  }
  executor_->AddAfter(delay_ms, cancellable);
}

void AddAfterHelper::CompleteAndRemoveFromMap(int64_t sequence, Closure* closure) {
  add_->Run(closure);
  util::callback::CancellableClosure* cancellable = nullptr;
  {
    MutexLock l(&mu_);
    auto it = pending_.find(sequence);
    if (it == pending_.end()) return;
    cancellable = it->second;
    pending_.erase(it);
  }
  cancellable->Unref();
}

void AddAfterHelper::ShutdownAndRunPendingImmediately() {
  std::unordered_map<int64_t, util::callback::CancellableClosure*> taken;
  {
    MutexLock l(&mu_);
    shutting_down_ = true;
    taken.swap(pending_);
  }
  for (auto& entry : taken) {
    entry.second->WaitUntil(util::callback::CancellableClosure::kForever,
                            util::callback::CancellableClosure::kRunInCaller);
    entry.second->Unref();
  }
}

}  // namespace thread
