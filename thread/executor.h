// thread::Executor: the interface through which work is handed to threads.
// A caller gives an executor a closure and the executor runs it once, now,
// later or on another thread; thread pools, managed queues, the select
// server and the event manager implement it.
//
//   executor->Add(NewCallback(this, &Server::Finish, id));      // takes it
//   executor->Schedule([this] { Finish(); });
//   if (!executor->TryAdd(done)) done->Run();                   // refused: still ours
//   executor->ScheduleAt(base::Now() + base::Seconds(5), [] { Tick(); });
//
// Executors take ownership of the closures they accept; a refused TryAdd or
// AddIfReadyToRun leaves the closure with the caller, while a refused
// TrySchedule or ScheduleIfReadyToRun deletes the callable. Each thread has
// a current executor: the one running its present work, or null. All
// operations may be called from any thread.
#ifndef THREAD_EXECUTOR_H_
#define THREAD_EXECUTOR_H_

#include <functional>

#include "base/time/time.h"

class Closure;

namespace thread {

class Executor {
 public:
  // A movable function object with no arguments and no result.
  using Callable = std::function<void()>;

  Executor() = default;
  virtual ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Runs the closure once, later or at once; may wait while the executor
  // cannot take more work.
  virtual void Add(Closure* closure) = 0;
  virtual void Schedule(Callable f);
  // Never waits; false when the closure cannot be accepted now.
  virtual bool TryAdd(Closure* closure) = 0;
  virtual bool TrySchedule(Callable f);
  // Accepts only what can start without waiting in a backlog.
  virtual bool AddIfReadyToRun(Closure* closure) = 0;
  virtual bool ScheduleIfReadyToRun(Callable f);
  // Runs the closure no sooner than delay_ms from now (negative counts as 0).
  virtual void AddAfter(int delay_ms, Closure* closure) = 0;
  // Runs f at when, never earlier; deadlines beyond the largest delay are
  // re-armed. base::InfiniteFuture() is fatal.
  virtual void ScheduleAt(base::Time when, Callable f);
  // Accepted closures that have not started (may be an estimate).
  virtual int num_pending_closures() const = 0;

  // The process-wide default executor (thread/default_executor.h), created
  // on first use unless one was set before.
  static Executor* DefaultExecutor();
  // Installs executor as the default; the previous one is not deleted.
  static void SetDefaultExecutor(Executor* executor);

  // The executor running the calling thread's current work, or null.
  static Executor* CurrentExecutor();
  // The calling thread's cell, where executors store themselves.
  static Executor** CurrentExecutorPointerInternal();

  // For AddAfter implementations: runs closure on the timed-call thread
  // max(0, delay_ms) milliseconds from now.
  static void Delay(int delay_ms, Closure* closure);
};

}  // namespace thread

#endif  // THREAD_EXECUTOR_H_
