// util::Task: the completion object of one piece of asynchronous work. The
// code doing the work ends it with Return(status); the code that started it
// learns of the end through the done callback. In between a task can be
// held open by holds and by child tasks, asked to cancel, and carry
// closures run when it is prepared (returned) or cancelled, and clean-up
// actions run when it is done.
//
//   util::Task* task = new util::Task([](util::Task* t) {
//     Finish(t->status());
//     delete t;                                // allowed in the callback
//   }, executor);
//   util::Task* child = task->AddChild([](util::Task* c) { ... });
//   StartRead(child);                          // ends with child->Return(s)
//   task->Return();                            // DONE once the child is
//
// States go ACTIVE -> PREPARED (Return) -> DONE (no holds, no children, no
// closures pending); the done callback then runs exactly once, on the
// executor (or in the completing thread with set_inline_done_callback).
// Children of a returned or cancelled parent are cancelled. Any thread may
// call any operation; each task has its own spin lock, no operation holds
// two task locks at once, and no callback ever runs under a task lock.
#ifndef UTIL_TASK_TASK_H_
#define UTIL_TASK_TASK_H_

#include <functional>
#include <string>

#include "base/callback.h"
#include "base/integral_types.h"
#include "base/spinlock.h"
#include "util/task/status.h"
#include "util/vorl/inlined_vector.h"

namespace thread {
class Executor;
}  // namespace thread

namespace util {

class ReferenceCounted;

class Task {
 public:
  enum State : int8 { ACTIVE = 0, PREPARED = 1, DONE = 2 };

  // Takes done_callback (not null); callbacks run on the process-wide
  // default executor.
  explicit Task(Callback1<Task*>* done_callback);
  // Takes done_callback (not null); executor (not null) runs the callbacks.
  Task(Callback1<Task*>* done_callback, thread::Executor* executor);
  Task(std::function<void(Task*)> done_callback, thread::Executor* executor);
  // The task must be DONE, its done callback started, with no children.
  ~Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // ACTIVE -> PREPARED with status; false (and no change) otherwise.
  bool Return(const Status& status);
  bool Return();
  // Only once returned.
  const Status& status() const;
  bool IsActive() const;
  bool IsDone() const;
  bool CancelRequested() const;

  // Holds keep a returned task from becoming DONE. Not on a DONE task.
  void AddHold();
  void AddMultipleHolds(int n);
  void RemoveHold();

  // Asks the work to stop: runs the cancel closures and cancels the
  // children. The state does not change; the work's owner calls Return.
  void Cancel();
  // While ACTIVE, run closure (newest first) on cancellation; otherwise it
  // is deleted unrun.
  void WhenCancelled(Closure* closure);
  void WhenCancelled(std::function<void()> closure);
  // Runs closure once the task is PREPARED. Not on a DONE task.
  void WhenPrepared(Closure* closure);
  void WhenPrepared(std::function<void()> closure);

  // A child task, done on executor (the parent's when null). callback runs
  // with the child once it is done; the child is freed when callback
  // returns. The child holds the parent open until then.
  Task* AddChildWithExecutor(Callback1<Task*>* callback,
                             thread::Executor* executor);
  Task* AddChildWithExecutor(std::function<void(Task*)> callback,
                             thread::Executor* executor);
  Task* AddChild(Callback1<Task*>* callback);
  Task* AddChild(std::function<void(Task*)> callback);

  // Runs deleter(object) when the task is done: the first registered
  // action first, then the others newest first. Not on a DONE task.
  void CleanupWhenDone(void (*deleter)(const void*), const void* object);
  template <typename T>
  void DeleteWhenDone(const T* p) {
    CleanupWhenDone(&DefaultDelete<T>, p);
  }
  template <typename T>
  static void DefaultDelete(const void* p) {
    delete static_cast<const T*>(p);
  }
  // A deleter dropping one reference of a util::ReferenceCounted.
  static void UnrefObject(const void* p);

  // Unlocked settings, for use before the task is shared.
  void set_executor(thread::Executor* executor) { executor_ = executor; }
  thread::Executor* executor() const { return executor_; }
  void set_inline_done_callback(bool inline_done) {
    inline_done_callback_ = inline_done;
  }
  bool inline_done_callback() const { return inline_done_callback_; }
  // The request context of the done callback, its runner and the clean-up.
  void set_context(const base::Context& context);

 private:
  friend class TaskTestPeer;
  class Child;

  // Closures waiting for one event; owns them.
  class CallbackHolder {
   public:
    void Insert(Closure* closure) { callbacks_.push_back(closure); }
    bool IsEmpty() const { return callbacks_.empty(); }
    int Size() const { return static_cast<int>(callbacks_.size()); }
    bool IsRunning() const { return running_; }
    void SetRunning(bool running) { running_ = running; }
    // Deletes every closure unrun.
    void Clear();
    // Hands every closure to other, in order.
    void MoveTo(CallbackHolder* other);
    // Runs the closures newest first, each with lock released; lock is
    // held on entry and on return.
    void ExecuteCallbacks(SpinLock* lock, const char* label);

   private:
    vorl::InlinedVector<Closure*, 2> callbacks_;
    bool running_ = false;  // a scheduled run is pending or under way
  };

  // One clean-up action; further ones hang off the first, inline one.
  struct Del {
    Del* next = nullptr;
    void (*deleter)(const void*) = nullptr;
    const void* object = nullptr;
  };

  // Live children, newest first, linked through the children themselves.
  class ChildList {
   public:
    void Add(Child* child);
    void Remove(Child* child);
    Child* first() const { return first_; }

   private:
    Child* first_ = nullptr;
  };

  // Runs the done path on the executor; embedded, so that scheduling it
  // allocates nothing.
  class DoneRunner : public Closure {
   public:
    explicit DoneRunner(Task* task) : task_(task) {}
    void Run() override;

   private:
    Task* const task_;
  };

  void Init(Callback1<Task*>* done_callback, thread::Executor* executor,
            bool default_executor);
  void Invariants() const;
  std::string DebugStringLocked() const;
  bool NeedToCancelChildren() const;
  bool SchedulePreparedCallbacks();
  bool ScheduleCancelCallbacks();
  void Schedule(CallbackHolder* holder, const char* label);
  void ExecuteCallbacks(CallbackHolder* holder, const char* label);
  void CancelChildren();
  bool TryDoneTransition();
  void RemoveHoldAndUnlock();
  void AddDone();
  void RunDone();
  static void RunDeletes(Del del);
  void RunChildCallback(Child* child);

  mutable SpinLock lock_;
  State state_;                       // guarded by lock_
  bool cancel_requested_;             // guarded by lock_
  bool children_cancelled_;           // guarded by lock_
  int32 holds_;                       // guarded by lock_
  Callback1<Task*>* done_callback_;   // guarded by lock_; owned
  Status status_;                     // guarded by lock_
  CallbackHolder cancel_callbacks_;   // guarded by lock_
  CallbackHolder prepared_callbacks_; // guarded by lock_
  ChildList children_;                // guarded by lock_
  Del del_;                           // guarded by lock_
  thread::Executor* executor_;        // not owned; set before sharing
  bool inline_done_callback_;         // set before sharing
  DoneRunner done_runner_;
};

// Ref or Unref p unless it is null.
void RefIfNonNull(const ReferenceCounted* p);
void UnrefIfNonNull(const ReferenceCounted* p);

}  // namespace util

#endif  // UTIL_TASK_TASK_H_
