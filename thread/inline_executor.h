// thread::InlineExecutor: an executor that runs each closure at once in the
// calling thread; a synchronized one runs one closure at a time under its
// own lock. Delayed closures run on the timed-call thread.
//
//   std::unique_ptr<thread::Executor> e(thread::NewInlineExecutor());
//   e->Add(done);                       // done runs before Add returns
//   thread::SingletonInlineExecutor()->Schedule([] { ... });
//
// While a closure runs, the executor is the thread's current executor; the
// previous one comes back afterwards. A closure run by a synchronized inline
// executor must not add work to that same executor (it would wait for the
// lock its own caller holds). No state between calls.
#ifndef THREAD_INLINE_EXECUTOR_H_
#define THREAD_INLINE_EXECUTOR_H_

#include "base/mutex.h"
#include "thread/executor.h"

namespace thread {

class InlineExecutor : public Executor {
 public:
  InlineExecutor() : InlineExecutor(false) {}
  explicit InlineExecutor(bool synchronized) : synchronized_(synchronized) {}

  void Add(Closure* closure) override;
  bool TryAdd(Closure* closure) override;
  bool AddIfReadyToRun(Closure* closure) override;
  void AddAfter(int delay_ms, Closure* closure) override;
  int num_pending_closures() const override { return 0; }

 private:
  Mutex mu_;  // held while a synchronized executor runs a closure
  const bool synchronized_;
};

// New executors, owned by the caller.
Executor* NewInlineExecutor();
Executor* NewSynchronizedInlineExecutor();
// A process-wide unsynchronized inline executor, never destroyed.
Executor* SingletonInlineExecutor();

class InlineExecutorInternal {
 public:
  // Whether executor is non-null and an InlineExecutor (or derived).
  static bool IsInlineExecutor(const Executor* executor);
};

}  // namespace thread

#endif  // THREAD_INLINE_EXECUTOR_H_
