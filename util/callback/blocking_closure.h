// BlockingClosure turns a completion into something a thread can block on:
// hand it to asynchronous work as its completion closure, then wait on it.
//
//   BlockingClosure done;
//   resolver->Lookup(name, &result, &done);
//   if (!done.WaitWithTimeout(base::Seconds(5))) { ... timed out ... }
//
// It can wrap an inner closure, which runs first on each run, so a waiter
// that wakes sees the inner closure's work complete. It never deletes
// itself (nor the inner closure); its owner destroys it once no run or wait
// is in progress. It is repeatable unless its inner closure is one-shot.
// Runs and waits may come from any threads.
#ifndef UTIL_CALLBACK_BLOCKING_CLOSURE_H_
#define UTIL_CALLBACK_BLOCKING_CLOSURE_H_

#include "base/callback.h"
#include "base/mutex.h"
#include "base/time/duration.h"

class BlockingClosure : public Closure {
 public:
  BlockingClosure();
  // closure (may be null) runs first on every run.
  explicit BlockingClosure(Closure* closure);
  BlockingClosure(const BlockingClosure&) = delete;
  BlockingClosure& operator=(const BlockingClosure&) = delete;

  void Run() override;

  // Return once the closure has run at least once.
  void Wait();
  bool WaitWithTimeout(base::Duration timeout);  // false on timeout
  bool WaitWithTimeout(long long timeout_ms);    // false on timeout

  // Return once the closure has run at least n times.
  void WaitForNum(int n);
  bool WaitForNumCalled(int n, base::Duration timeout);  // false on timeout
  bool WaitForNumCalled(int n, int timeout_ms);          // false on timeout

  // Whether the closure has run at least n times; called with the mutex
  // held (a wait condition).
  bool NumCalledCondition(int n);

  // Makes the closure not run again, so that it can be waited on anew.
  // Fatal unless it is repeatable.
  void Reset();

  int num_called() const;

  bool IsRepeatable() const override { return repeatable_; }
  // Fatal unless it is repeatable.
  void CheckIsRepeatable() const override;

 private:
  Closure* const closure_;  // not owned; may be null
  const bool repeatable_;
  mutable Mutex mu_;
  bool called_ = false;  // guarded by mu_
  int num_called_ = 0;   // guarded by mu_
};

#endif  // UTIL_CALLBACK_BLOCKING_CLOSURE_H_
