#include "util/task/task.h"

#include <stdio.h>

#include <utility>

#include "base/logging.h"
#include "base/stack_dump.h"
#include "base/vlog_is_on.h"
#include "thread/executor.h"
#include "util/functional/to_callback.h"
#include "util/refcount/reference_counted.h"

namespace util {

// A child task with its caller's callback; the child is the done callback
// of the task embedded in it. refs_ is touched only under the parent's
// lock.
class Task::Child : public Callback1<Task*> {
 public:
  Child(Task* parent, Callback1<Task*>* callback, thread::Executor* executor)
      : parent_(parent), callback_(callback), child_task_(this, executor) {}

  void Run(Task* task) override {
    CHECK(task == &child_task_);
    parent_->RunChildCallback(this);
  }

  void Ref() { ++refs_; }
  void Unref() {
    CHECK(refs_ > 0);
    if (--refs_ == 0) delete this;
  }

  Task* task() { return &child_task_; }
  Callback1<Task*>* TakeCallback() { return std::exchange(callback_, nullptr); }

  Child* next_ = nullptr;
  Child* prev_ = nullptr;

 private:
  int32 refs_ = 1;
  Task* const parent_;
  Callback1<Task*>* callback_;
  Task child_task_;
};

void Task::ChildList::Add(Child* child) {
  child->prev_ = nullptr;
  child->next_ = first_;
  if (first_ != nullptr) first_->prev_ = child;
  first_ = child;
}

void Task::ChildList::Remove(Child* child) {
  if (child->prev_ != nullptr) {
    child->prev_->next_ = child->next_;
  } else {
    first_ = child->next_;
  }
  if (child->next_ != nullptr) child->next_->prev_ = child->prev_;
  child->next_ = child->prev_ = nullptr;
}

void Task::CallbackHolder::Clear() {
  for (Closure* c : callbacks_) delete c;
  callbacks_.clear();
}

void Task::CallbackHolder::MoveTo(CallbackHolder* other) {
  for (Closure* c : callbacks_) other->Insert(c);
  callbacks_.clear();
}

void Task::CallbackHolder::ExecuteCallbacks(SpinLock* lock, const char* label) {
  CHECK(running_);
  while (!callbacks_.empty()) {
    VLOG(4) << static_cast<const void*>(this) << ": " << label
            << " callbacks left: " << callbacks_.size();
    Closure* closure = callbacks_.back();
    callbacks_.pop_back();
    lock->Unlock();
    closure->Run();
    lock->Lock();
  }
}

void Task::DoneRunner::Run() { task_->RunDone(); }

Task::Task(Callback1<Task*>* done_callback) : done_runner_(this) {
  Init(done_callback, thread::Executor::DefaultExecutor(), true);
}

Task::Task(Callback1<Task*>* done_callback, thread::Executor* executor)
    : done_runner_(this) {
  Init(done_callback, executor, false);
}

Task::Task(std::function<void(Task*)> done_callback, thread::Executor* executor)
    : done_runner_(this) {
  Callback1<Task*>* callback = nullptr;
  if (done_callback) callback = util::functional::ToCallback(std::move(done_callback));
  Init(callback, executor, false);
}

void Task::Init(Callback1<Task*>* done_callback, thread::Executor* executor,
               bool default_executor) {
  CHECK(done_callback != nullptr);
  CHECK(executor != nullptr);
  state_ = ACTIVE;
  cancel_requested_ = false;
  children_cancelled_ = false;
  holds_ = 0;
  done_callback_ = done_callback;
  executor_ = executor;
  inline_done_callback_ = false;
  if (default_executor) {
    VLOG(4) << static_cast<const void*>(this) << " create on default executor ("
            << static_cast<const void*>(executor) << ")";
  } else {
    VLOG(4) << static_cast<const void*>(this) << " create on executor "
            << static_cast<const void*>(executor);
  }
  if (VLOG_IS_ON(5)) {
    VLOG(5) << static_cast<const void*>(this) << " created by:\n"
            << CurrentStackTrace();
  }
}

// Runs without the lock: nothing else may reach a task being destroyed, and
// a child is freed under its parent's lock.
Task::~Task() {
  VLOG(4) << static_cast<const void*>(this) << " delete";
  CHECK(state_ == DONE) << DebugStringLocked();
  CHECK(done_callback_ == nullptr) << DebugStringLocked();
  CHECK(children_.first() == nullptr) << DebugStringLocked();
}

void Task::set_context(const base::Context& context) {
  SpinLockHolder l(&lock_);
  if (done_callback_ != nullptr) *done_callback_->context_ptr() = context;
  *done_runner_.context_ptr() = context;
}

std::string Task::DebugStringLocked() const {
  char buffer[160];
  snprintf(buffer, sizeof(buffer), "%p state=%d%s holds=%d%s%s%s%s%s",
           static_cast<const void*>(this), static_cast<int>(state_),
           cancel_requested_ ? " cancelled" : "", holds_,
           cancel_callbacks_.IsRunning() ? " crunning" : "",
           cancel_callbacks_.IsEmpty() ? "" : " ccbs",
           prepared_callbacks_.IsRunning() ? " prunning" : "",
           prepared_callbacks_.IsEmpty() ? "" : " pcbs",
           children_cancelled_ ? " children-cancelled" : "");
  std::string result = buffer;
  for (Child* c = children_.first(); c != nullptr; c = c->next_) {
    snprintf(buffer, sizeof(buffer), " child=%p",
             static_cast<const void*>(c->task()));
    result += buffer;
  }
  return result;
}

void Task::Invariants() const {
  CHECK(state_ >= ACTIVE && state_ <= DONE) << DebugStringLocked();
  if (cancel_requested_ && !cancel_callbacks_.IsRunning()) {
    CHECK(cancel_callbacks_.IsEmpty()) << DebugStringLocked();
  }
  if (state_ == PREPARED) {
    if (!prepared_callbacks_.IsRunning()) {
      CHECK(prepared_callbacks_.IsEmpty()) << DebugStringLocked();
    }
    CHECK(holds_ > 0 || cancel_callbacks_.IsRunning() ||
          prepared_callbacks_.IsRunning())
        << " should be DONE " << DebugStringLocked();
  }
  if (state_ == DONE) {
    CHECK(cancel_callbacks_.IsEmpty() && !cancel_callbacks_.IsRunning() &&
          prepared_callbacks_.IsEmpty() && !prepared_callbacks_.IsRunning() &&
          children_.first() == nullptr && holds_ == 0)
        << DebugStringLocked();
  }
}

bool Task::NeedToCancelChildren() const {
  return !children_cancelled_ && children_.first() != nullptr;
}

bool Task::SchedulePreparedCallbacks() {
  if (state_ != PREPARED || prepared_callbacks_.IsRunning()) return false;
  if (prepared_callbacks_.IsEmpty() && !NeedToCancelChildren()) return false;
  prepared_callbacks_.SetRunning(true);
  VLOG(4) << static_cast<const void*>(this) << " scheduling callbacks "
          << prepared_callbacks_.Size();
  return true;
}

bool Task::ScheduleCancelCallbacks() {
  if (!cancel_requested_ || cancel_callbacks_.IsRunning()) return false;
  if (cancel_callbacks_.IsEmpty() && !NeedToCancelChildren()) return false;
  cancel_callbacks_.SetRunning(true);
  VLOG(4) << static_cast<const void*>(this) << " scheduling callbacks "
          << cancel_callbacks_.Size();
  return true;
}

void Task::Schedule(CallbackHolder* holder, const char* label) {
  Closure* run = util::functional::ToCallback(
      [this, holder, label] { ExecuteCallbacks(holder, label); });
  executor_->Add(run);
}

void Task::ExecuteCallbacks(CallbackHolder* holder, const char* label) {
  lock_.Lock();
  CancelChildren();
  holder->ExecuteCallbacks(&lock_, label);
  holder->SetRunning(false);
  const bool done = TryDoneTransition();
  Invariants();
  lock_.Unlock();
  if (done) RunDone();
}

void Task::CancelChildren() {
  if (children_cancelled_) return;
  children_cancelled_ = true;
  vorl::InlinedVector<Child*, 4> children;
  for (Child* c = children_.first(); c != nullptr; c = c->next_) {
    c->Ref();
    children.push_back(c);
  }
  if (children.empty()) return;
  lock_.Unlock();
  for (Child* c : children) c->task()->Cancel();
  lock_.Lock();
  for (Child* c : children) c->Unref();
}

bool Task::TryDoneTransition() {
  if (state_ != PREPARED || holds_ != 0 || cancel_callbacks_.IsRunning() ||
      prepared_callbacks_.IsRunning()) {
    return false;
  }
  VLOG(4) << static_cast<const void*>(this) << " becoming DONE";
  CHECK(cancel_callbacks_.IsEmpty() && prepared_callbacks_.IsEmpty())
      << DebugStringLocked();
  CHECK(children_.first() == nullptr) << DebugStringLocked();
  state_ = DONE;
  return true;
}

bool Task::Return(const Status& status) {
  lock_.Lock();
  if (state_ != ACTIVE) {
    lock_.Unlock();
    return false;
  }
  VLOG(4) << static_cast<const void*>(this)
          << " returned, going to PREPARED state";
  status_ = status;
  state_ = PREPARED;
  CallbackHolder dropped;
  if (!cancel_callbacks_.IsRunning()) cancel_callbacks_.MoveTo(&dropped);
  if (SchedulePreparedCallbacks()) {
    Invariants();
    lock_.Unlock();
    dropped.Clear();
    Schedule(&prepared_callbacks_, "prepared in Return()");
    return true;
  }
  const bool done = TryDoneTransition();
  Invariants();
  lock_.Unlock();
  dropped.Clear();
  if (done) AddDone();
  return true;
}

bool Task::Return() { return Return(Status::OK); }

const Status& Task::status() const {
  SpinLockHolder l(&lock_);
  CHECK(state_ != ACTIVE) << static_cast<const void*>(this)
                          << " fetching status before calling Return()";
  return status_;
}

bool Task::IsActive() const {
  SpinLockHolder l(&lock_);
  return state_ == ACTIVE;
}

bool Task::IsDone() const {
  SpinLockHolder l(&lock_);
  return state_ == DONE;
}

bool Task::CancelRequested() const {
  SpinLockHolder l(&lock_);
  return cancel_requested_;
}

void Task::AddHold() { AddMultipleHolds(1); }

void Task::AddMultipleHolds(int n) {
  SpinLockHolder l(&lock_);
  CHECK(state_ <= PREPARED) << DebugStringLocked();
  holds_ += n;
}

void Task::RemoveHold() {
  lock_.Lock();
  RemoveHoldAndUnlock();
}

void Task::RemoveHoldAndUnlock() {
  CHECK(state_ <= PREPARED) << DebugStringLocked();
  CHECK(holds_ > 0) << DebugStringLocked();
  --holds_;
  const bool done = TryDoneTransition();
  Invariants();
  lock_.Unlock();
  if (done) AddDone();
}

void Task::Cancel() {
  lock_.Lock();
  if (state_ == DONE || cancel_requested_) {
    lock_.Unlock();
    return;
  }
  VLOG(4) << static_cast<const void*>(this) << " cancelling";
  cancel_requested_ = true;
  const bool schedule = ScheduleCancelCallbacks();
  Invariants();
  lock_.Unlock();
  if (schedule) Schedule(&cancel_callbacks_, "cancel in Cancel()");
}

void Task::WhenCancelled(Closure* closure) {
  lock_.Lock();
  if (state_ != ACTIVE) {
    lock_.Unlock();
    delete closure;
    return;
  }
  cancel_callbacks_.Insert(closure);
  const bool schedule = ScheduleCancelCallbacks();
  Invariants();
  lock_.Unlock();
  if (schedule) Schedule(&cancel_callbacks_, "cancel in WhenCancelled()");
}

void Task::WhenCancelled(std::function<void()> closure) {
  WhenCancelled(static_cast<Closure*>(
      util::functional::ToCallback(std::move(closure))));
}

void Task::WhenPrepared(Closure* closure) {
  lock_.Lock();
  CHECK(state_ != DONE) << DebugStringLocked();
  prepared_callbacks_.Insert(closure);
  const bool schedule = SchedulePreparedCallbacks();
  Invariants();
  lock_.Unlock();
  if (schedule) Schedule(&prepared_callbacks_, "prepared in WhenPrepared()");
}

void Task::WhenPrepared(std::function<void()> closure) {
  WhenPrepared(static_cast<Closure*>(
      util::functional::ToCallback(std::move(closure))));
}

Task* Task::AddChildWithExecutor(Callback1<Task*>* callback,
                                 thread::Executor* executor) {
  Child* child =
      new Child(this, callback, executor != nullptr ? executor : executor_);
  Task* task = child->task();
  VLOG(4) << static_cast<const void*>(task) << " created as child of "
          << static_cast<const void*>(this);
  if (callback != nullptr) task->set_context(*callback->context_ptr());
  lock_.Lock();
  CHECK(state_ != DONE) << DebugStringLocked();
  ++holds_;
  children_.Add(child);
  const bool cancel = cancel_requested_ || state_ == PREPARED;
  Invariants();
  lock_.Unlock();
  if (cancel) task->Cancel();
  return task;
}

Task* Task::AddChildWithExecutor(std::function<void(Task*)> callback,
                                 thread::Executor* executor) {
  Callback1<Task*>* cb = nullptr;
  if (callback) cb = util::functional::ToCallback(std::move(callback));
  return AddChildWithExecutor(cb, executor);
}

Task* Task::AddChild(Callback1<Task*>* callback) {
  return AddChildWithExecutor(callback, nullptr);
}

Task* Task::AddChild(std::function<void(Task*)> callback) {
  return AddChildWithExecutor(std::move(callback), nullptr);
}

void Task::RunChildCallback(Child* child) {
  lock_.Lock();
  children_.Remove(child);
  lock_.Unlock();
  Callback1<Task*>* callback = child->TakeCallback();
  if (callback != nullptr) callback->Run(child->task());
  lock_.Lock();
  Invariants();
  child->Unref();
  RemoveHoldAndUnlock();
}

void Task::CleanupWhenDone(void (*deleter)(const void*), const void* object) {
  SpinLockHolder l(&lock_);
  CHECK(state_ <= PREPARED) << DebugStringLocked();
  if (del_.deleter == nullptr) {
    CHECK(del_.next == nullptr);
    del_.deleter = deleter;
    del_.object = object;
  } else {
    Del* entry = new Del;
    entry->deleter = deleter;
    entry->object = object;
    entry->next = del_.next;
    del_.next = entry;
  }
}

void Task::UnrefObject(const void* p) {
  static_cast<const ReferenceCounted*>(p)->Unref();
}

void Task::RunDeletes(Del del) {
  VLOG(4) << " Doing deletions";
  CHECK(del.deleter != nullptr);
  VLOG(4) << " Deleting object " << del.object;
  del.deleter(del.object);
  Del* entry = del.next;
  while (entry != nullptr) {
    VLOG(4) << " Deleting object " << entry->object;
    Del* next = entry->next;
    entry->deleter(entry->object);
    delete entry;
    entry = next;
  }
}

void Task::AddDone() {
  if (!inline_done_callback_) {
    {
      SpinLockHolder l(&lock_);
      *done_runner_.context_ptr() = *done_callback_->context_ptr();
    }
    executor_->Add(&done_runner_);
    return;
  }
  Callback1<Task*>* callback;
  Del del;
  {
    SpinLockHolder l(&lock_);
    CHECK(state_ == DONE) << DebugStringLocked();
    callback = std::exchange(done_callback_, nullptr);
    del = std::exchange(del_, Del());
  }
  if (del.deleter != nullptr) {
    base::WithContext scope(*callback->context_ptr());
    executor_->Add(util::functional::ToCallback([del] { RunDeletes(del); }));
  }
  callback->Run(this);
}

void Task::RunDone() {
  Callback1<Task*>* callback;
  Del del;
  {
    SpinLockHolder l(&lock_);
    CHECK(state_ == DONE) << DebugStringLocked();
    callback = std::exchange(done_callback_, nullptr);
    del = std::exchange(del_, Del());
  }
  CHECK(callback != nullptr);
  if (del.deleter != nullptr) {
    base::WithContext scope(*callback->context_ptr());
    RunDeletes(del);
  }
  callback->Run(this);
}

void RefIfNonNull(const ReferenceCounted* p) {
  if (p != nullptr) p->Ref();
}

void UnrefIfNonNull(const ReferenceCounted* p) {
  if (p != nullptr) p->Unref();
}

}  // namespace util
