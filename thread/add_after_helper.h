// thread::AddAfterHelper: the AddAfter of an executor that must shut down
// cleanly. A delayed closure is held by a timer (an executor's AddAfter,
// by default one built on timed calls); when its delay has passed the
// helper hands it to the target through the add callback. Shutting down
// hands every closure still waiting to the target at once, in the calling
// thread, so that nothing is lost and nothing arrives after the target is
// gone.
//
//   helper_ = new thread::AddAfterHelper(
//       nullptr, NewPermanentCallback(this, &Pool::ForcePut));
//   helper_->ScheduleAddAfter(100, closure);
//   ...
//   helper_->ShutdownAndRunPendingImmediately();   // in the destructor
//
// Thread-safe; the add callback and the timer run without the helper's lock.
#ifndef THREAD_ADD_AFTER_HELPER_H_
#define THREAD_ADD_AFTER_HELPER_H_

#include <cstdint>
#include <unordered_map>

#include "base/callback.h"
#include "base/mutex.h"

namespace util {
namespace callback {
class CancellableClosure;
}  // namespace callback
}  // namespace util

namespace thread {

class Executor;

class AddAfterHelper {
 public:
  // A null executor selects the process-wide timed-call executor. add must
  // be repeatable (fatal otherwise); the helper owns it.
  AddAfterHelper(Executor* executor, Callback1<Closure*>* add);
  // Shuts down first unless that already began.
  ~AddAfterHelper();
  AddAfterHelper(const AddAfterHelper&) = delete;
  AddAfterHelper& operator=(const AddAfterHelper&) = delete;

  // Hands closure to the target after delay_ms. After shutdown a one-shot
  // closure is deleted unrun and a repeatable one left alone.
  void ScheduleAddAfter(int delay_ms, Closure* closure);

  // Hands every pending closure to the target now, in the calling thread,
  // waiting for one the timer is handing over; final.
  void ShutdownAndRunPendingImmediately();

  bool IsShuttingDown();

 private:
  void CompleteAndRemoveFromMap(int64_t sequence, Closure* closure);

  Mutex mu_;
  Executor* const executor_;                // not owned
  Callback1<Closure*>* const add_;          // owned, repeatable
  int64_t next_sequence_ = 0;               // guarded by mu_
  bool shutting_down_ = false;              // guarded by mu_
  // Delayed closures not yet handed over; guarded by mu_.
  std::unordered_map<int64_t, util::callback::CancellableClosure*> pending_;
};

// The executor behind AddAfterHelper's default timer: every closure runs on
// the timed-call thread. Process-wide, never destroyed.
Executor* TimedCallExecutorForAddAfter();

}  // namespace thread

#endif  // THREAD_ADD_AFTER_HELPER_H_
