// CancellableClosure wraps a closure handed to an executor (a thread pool,
// a delayed-work queue, a simulated clock's alarms) so that whoever
// scheduled it can later cancel it, or wait until it has finished, without
// racing the executor.
//
//   CancellableClosure* cc = CancellableClosure::New(work);
//   executor->Add(cc);                          // the runner's reference
//   ...
//   Closure* inner;
//   if (cc->Cancel(&inner) == 1) {
//     delete inner;                             // cancelled before it began
//   } else {
//     cc->WaitUntil(CancellableClosure::kForever, 0);  // let it finish
//   }
//   cc->Unref();                                // the owner's reference
//
// It is shared by two parties, the runner (which calls Run exactly once)
// and the owner; each holds one reference and the object deletes itself
// when both have let go, on the thread of the last release. All state is
// guarded by the object's mutex, which is released while the inner closure
// runs, so Cancel and WaitUntil never block on a long run.
#ifndef UTIL_CALLBACK_CANCELLABLE_CLOSURE_H_
#define UTIL_CALLBACK_CANCELLABLE_CLOSURE_H_

#include "base/callback.h"
#include "base/integral_types.h"
#include "base/mutex.h"

namespace util {
namespace callback {

class CancellableClosure : public Closure {
 public:
  // As a WaitUntil deadline: no deadline.
  static constexpr int64 kForever = 9223372036854775807LL;
  // WaitUntil option: a closure that has not started runs in the waiter.
  static constexpr int kRunInCaller = 1;

  // Holds closure (owned until it runs or Cancel hands it back); two
  // references, the runner's and the owner's.
  static CancellableClosure* New(Closure* closure);

  CancellableClosure(const CancellableClosure&) = delete;
  CancellableClosure& operator=(const CancellableClosure&) = delete;

  // The runner's call: runs the inner closure unless it was cancelled, then
  // releases the runner's reference.
  void Run() override;

  // Takes the inner closure back before it began: stores it into *closure
  // (the caller owns it now) and returns 1. Otherwise stores null and
  // returns 0 while it runs, 2 if it was already cancelled, 3 if it has
  // finished. Releases no reference.
  int Cancel(Closure** closure);

  // Waits until the closure has finished or was cancelled; true then, false
  // when the deadline (milliseconds since the Unix epoch, or kForever)
  // passed first. With kRunInCaller in options, a closure that has not
  // started runs in the caller instead, and the result is true. Releases no
  // reference; fatal once both references are gone.
  bool WaitUntil(int64 deadline_ms, int options);

  void Ref();
  void Unref();

  bool IsRepeatable() const override { return false; }
  // Always fatal: a cancellable closure runs once.
  void CheckIsRepeatable() const override;

 private:
  enum State { kNotStarted = 0, kCancelled = 1, kRunning = 2, kFinished = 3 };

  explicit CancellableClosure(Closure* closure);
  ~CancellableClosure() override = default;

  // Runs the inner closure if it has not started (releasing mu_ meanwhile)
  // and marks the closure finished. Called with mu_ held.
  void RunStep();
  // Drops one reference, releases mu_ and deletes the object after the
  // last one. Called with mu_ held.
  void UnrefAndUnlock();

  Mutex mu_;
  int refcount_;      // guarded by mu_
  int state_;         // guarded by mu_; a State
  Closure* closure_;  // guarded by mu_; null once taken
};

}  // namespace callback
}  // namespace util

#endif  // UTIL_CALLBACK_CANCELLABLE_CLOSURE_H_
