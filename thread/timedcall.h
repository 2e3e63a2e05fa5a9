// TimedCall: runs a function with one pointer argument at a wall-clock
// time (seconds since the Unix epoch) on the one process-wide timer thread
// "timedcall". The bottom layer of every delayed action: executors'
// AddAfter, delayed adds of thread pools, task deadlines.
//
//   TimedCall call;
//   call.Set(base::ToWallTime(base::Now()) + 1.5, &Tick, this);  // arm
//   call.Set(0, nullptr, nullptr);                                // disarm
//   TimedCall::RunAt(deadline, &TimedCall::CB, closure);          // fire and forget
//
// A TimedCall is owned by its caller and may be armed, re-armed and
// disarmed any number of times. Functions run one at a time in deadline
// order, without any lock held, and may arm, disarm or destroy timed calls,
// their own included. A thread other than the timer thread that changes or
// destroys a call whose function is running waits until the run ends.
// Every operation takes one process-wide mutex.
#ifndef THREAD_TIMEDCALL_H_
#define THREAD_TIMEDCALL_H_

#include "base/atomicops.h"

class TimedCall {
 public:
  // The deadline of a call that is not armed (never armed or disarmed).
  static constexpr double Stop = -2.0;

  TimedCall();
  // Builds the call and arms it with Set.
  TimedCall(double deadline, void (*f)(void*), void* arg);
  // Disarms the call and waits for a running function of it to end
  // (unless called on the timer thread).
  ~TimedCall();
  TimedCall(const TimedCall&) = delete;
  TimedCall& operator=(const TimedCall&) = delete;

  // Disarms the call, stores f and arg and arms it for deadline when
  // deadline > 0 (a deadline <= 0 only disarms). Returns the previous
  // argument. With no_wait 0, waits for a running function of this call to
  // end first, unless the caller is the timer thread.
  void* Set(double deadline, void (*f)(void*), void* arg);
  void* Set(double deadline, void (*f)(void*), void* arg, int no_wait);

  // The deadline while armed; otherwise 0 while the function runs, -1 after
  // it ran, -2 (Stop) when not armed.
  double deadline() const;
  void (*f() const)(void*);
  void* arg() const;

  // Runs f(arg) once at deadline (> 0, else fatal).
  static void RunAt(double deadline, void (*f)(void*), void* arg);
  // Runs f(arg) at now + interval (> 0, else fatal) and then interval
  // seconds after the end of each run, for the rest of the process. With f
  // = CB the closure must be repeatable.
  static void RunPeriodic(double interval, void (*f)(void*), void* arg);
  // Runs the Closure that closure points to.
  static void CB(void* closure);
  // Deletes the Closure, if not null.
  static void DeleteCB(void* closure);

 private:
  friend class TimedCallHeap;

  void Remove(int no_wait);
  static void TimerLoop();

  double deadline_;       // guarded by the timer mutex
  void (*f_)(void*);      // guarded by the timer mutex
  void* arg_;             // guarded by the timer mutex
  int index_;             // heap position; guarded by the timer mutex
  Atomic32 active_;       // 1 from arming until the run ends; release/acquire
};

#endif  // THREAD_TIMEDCALL_H_
