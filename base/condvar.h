// CondVar: a condition variable used with Mutex. Wait releases the mutex
// and sleeps until signalled, then reacquires the mutex in the mode it was
// held; Signal wakes one waiter (the oldest), SignalAll all of them. An
// untimed waiter is not woken by a signal but moved straight onto the
// mutex's waiter queue, so SignalAll does not wake a herd that would only
// block again on the mutex. Like Mutex, the whole state is one word, and a
// static CondVar works from its zero word.
//
//   MutexLock l(&mu);
//   while (queue.empty()) cv.Wait(&mu);
//   ...
//   { MutexLock l(&mu); queue.push_back(x); }
//   cv.Signal();
//
// Signal and SignalAll may be called with or without the mutex held.
// Spurious wake-ups are possible: wait in a loop.
#ifndef BASE_CONDVAR_H_
#define BASE_CONDVAR_H_

#include <time.h>

#include <cstdint>

#include "base/atomicops.h"
#include "base/macros.h"
#include "base/mutex.h"
#include "base/time/duration.h"
#include "base/time/time.h"

class CondVar {
 public:
  CondVar() : cv_(0) {}
  // For globals: writes nothing, relying on the zero-filled word.
  explicit CondVar(base::LinkerInitialized) {}
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // mu must be held (in either mode).
  void Wait(Mutex* mu);
  // The timed forms return true when the wait timed out; mu is held again
  // on return in every case.
  bool WaitWithTimeout(Mutex* mu, base::Duration timeout);
  bool WaitWithTimeout(Mutex* mu, int64_t timeout_ms);
  bool WaitWithDeadline(Mutex* mu, base::Time deadline);

  // Waits with any lock, given as functions that take and release it. The
  // deadline is absolute wall-clock time, null for none; returns true on
  // timeout.
  bool WaitGeneric(void* lock, const timespec* abstime,
                   void (*lock_function)(void*),
                   void (*unlock_function)(void*));

  void Signal();
  void SignalAll();

 private:
  using PerThreadSynch = base::synchronization_internal::PerThreadSynch;

  bool WaitCommon(Mutex* mutex, void* lock,
                  corevane::api::base::KernelTimeout t,
                  void (*lock_function)(void*),
                  void (*unlock_function)(void*));
  void Remove(PerThreadSynch* s);
  static void Wakeup(PerThreadSynch* w);

  // Bit 0 guards the waiter list; bit 1 marks a debug event record; the
  // rest is the newest waiter's record, whose next is the oldest.
  volatile AtomicWord cv_;
};

#endif  // BASE_CONDVAR_H_
