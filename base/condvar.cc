#include "base/condvar.h"

#include "base/auxiliary/synchronization_profiling.h"
#include "base/raw_logging.h"
#include "base/synchronization_internal.h"

using base::synchronization_internal::Delay;
using base::synchronization_internal::kSpinShort;
using base::synchronization_internal::PerThreadSynch;
using base::synchronization_internal::Synch_GetPerThread;
using base::synchronization_internal::SynchWaitParams;
using corevane::api::base::KernelTimeout;

namespace {

const intptr_t kCvSpin = 0x0001;   // guards the waiter list
const intptr_t kCvEvent = 0x0002;  // a debug event record exists
const intptr_t kCvLow = 0x0003;

PerThreadSynch* Newest(intptr_t v) {
  return reinterpret_cast<PerThreadSynch*>(v & ~kCvLow);
}

// Takes the spin bit of *cv_word and returns the word as it was.
intptr_t LockWaiterList(volatile AtomicWord* cv_word) {
  int c = 0;
  for (;;) {
    const intptr_t v = base::subtle::NoBarrier_Load(cv_word);
    if ((v & kCvSpin) == 0 &&
        base::subtle::Acquire_CompareAndSwap(cv_word, v, v | kCvSpin) == v) {
      return v;
    }
    c = Delay(c, kSpinShort);
  }
}

// The enqueue hook of a condition-variable wait: appends the waiter to the
// condition variable's list. Called from the mutex's unlock, so that the
// thread is on the list before the mutex is released.
void CondVarEnqueue(SynchWaitParams* waitp) {
  volatile AtomicWord* cv_word = waitp->cv_word_ptr;
  const intptr_t v = LockWaiterList(cv_word);
  // A later enqueue of this wait (a transfer) goes to the mutex.
  waitp->enqueue_func = nullptr;
  waitp->cv_word_ptr = nullptr;
  PerThreadSynch* s = waitp->thread;
  RAW_CHECK(s->waitp == 0, "waiting when shouldn't be");
  s->waitp = waitp;
  PerThreadSynch* h = Newest(v);
  if (h == nullptr) {
    s->set_next(s);
  } else {
    s->set_next(h->next_relaxed());
    h->set_next(s);
  }
  base::subtle::Release_Store(
      cv_word, (v & kCvEvent) | reinterpret_cast<intptr_t>(s));
}

}  // namespace

bool CondVar::WaitCommon(Mutex* mutex, void* lock, KernelTimeout t,
                         void (*lock_function)(void*),
                         void (*unlock_function)(void*)) {
  // With a lock function the lock is not a Mutex.
  const MuHow mutex_how = lock_function == nullptr ? mutex->HeldMode() : nullptr;
  base::SampledTraceCV("Wait", this);
  SynchWaitParams waitp(mutex_how, nullptr, t, mutex, Synch_GetPerThread(),
                        CondVarEnqueue, &cv_);
  if (lock_function == nullptr) {
    // The unlock's own enqueue step runs the hook: the thread is on the
    // list before the mutex is free, so no signal can be lost.
    mutex->UnlockSlow(&waitp);
  } else {
    CondVarEnqueue(&waitp);
    unlock_function(lock);
  }

  bool timed_out = false;
  while (__atomic_load_n(&waitp.thread->next, __ATOMIC_ACQUIRE) != nullptr) {
    if (!Mutex::DecrementSynchSem(mutex, waitp.thread, t)) {
      // A signaller may already have taken this thread off the list and
      // not finished waking it: keep waiting for next to clear.
      this->Remove(waitp.thread);
      timed_out = true;
    }
  }
  RAW_CHECK(waitp.thread->waitp != 0, "not waiting when should be");
  waitp.thread->waitp = nullptr;
  base::SampledTraceCV("Unwait", this);

  if (lock_function == nullptr) {
    mutex->Trans(mutex_how);
  } else {
    lock_function(lock);
  }
  return timed_out;
}

void CondVar::Wait(Mutex* mu) {
  WaitCommon(mu, nullptr, KernelTimeout::Never(), nullptr, nullptr);
}

bool CondVar::WaitWithTimeout(Mutex* mu, base::Duration timeout) {
  return WaitWithDeadline(mu, DeadlineFromTimeout(timeout));
}

bool CondVar::WaitWithTimeout(Mutex* mu, int64_t timeout_ms) {
  return WaitWithTimeout(mu, base::Milliseconds(timeout_ms));
}

bool CondVar::WaitWithDeadline(Mutex* mu, base::Time deadline) {
  return WaitCommon(mu, nullptr, KernelTimeout(deadline), nullptr, nullptr);
}

bool CondVar::WaitGeneric(void* lock, const timespec* abstime,
                          void (*lock_function)(void*),
                          void (*unlock_function)(void*)) {
  const KernelTimeout t = abstime == nullptr
                              ? KernelTimeout::Never()
                              : KernelTimeout(base::TimeFromTimespec(*abstime));
  return WaitCommon(nullptr, lock, t, lock_function, unlock_function);
}

void CondVar::Wakeup(PerThreadSynch* w) {
  if (w->waitp->timeout.has_timeout() || w->waitp->cv_mutex == nullptr) {
    Mutex::IncrementSynchSem(w->waitp->cv_mutex, w);
  } else {
    // Untimed: straight onto the mutex queue, still asleep.
    w->waitp->cv_mutex->Fer(w);
  }
}

void CondVar::Signal() {
  int c = 0;
  for (intptr_t v = base::subtle::NoBarrier_Load(&cv_); v != 0;
       v = base::subtle::NoBarrier_Load(&cv_)) {
    if ((v & kCvSpin) == 0 &&
        base::subtle::Acquire_CompareAndSwap(&cv_, v, v | kCvSpin) == v) {
      PerThreadSynch* h = Newest(v);
      PerThreadSynch* w = nullptr;
      if (h != nullptr) {
        w = h->next_relaxed();  // the oldest
        if (w == h) {
          h = nullptr;
        } else {
          h->set_next(w->next_relaxed());
        }
      }
      base::subtle::Release_Store(
          &cv_, (v & kCvEvent) | reinterpret_cast<intptr_t>(h));
      if (w != nullptr) {
        CondVar::Wakeup(w);
        base::SampledTraceCV("Signal wakeup", this);
      }
      return;
    }
    c = Delay(c, kSpinShort);
  }
}

void CondVar::SignalAll() {
  int c = 0;
  for (intptr_t v = base::subtle::NoBarrier_Load(&cv_); v != 0;
       v = base::subtle::NoBarrier_Load(&cv_)) {
    // Take the whole list at once; the word keeps only the event bit.
    if ((v & kCvSpin) == 0 &&
        base::subtle::Acquire_CompareAndSwap(&cv_, v, v & kCvEvent) == v) {
      PerThreadSynch* h = Newest(v);
      if (h != nullptr) {
        PerThreadSynch* w;
        PerThreadSynch* n = h->next_relaxed();
        do {
          w = n;
          n = n->next_relaxed();  // before w can run on
          CondVar::Wakeup(w);
        } while (w != h);
        base::SampledTraceCV("SignalAll wakeup", this);
      }
      return;
    }
    c = Delay(c, kSpinShort);
  }
}

void CondVar::Remove(PerThreadSynch* s) {
  const intptr_t v = LockWaiterList(&cv_);
  PerThreadSynch* h = Newest(v);
  if (h != nullptr) {
    PerThreadSynch* w = h;
    while (w->next_relaxed() != s && w->next_relaxed() != h) {
      w = w->next_relaxed();
    }
    if (w->next_relaxed() == s) {
      w->set_next(s->next_relaxed());
      if (h == s) h = (w == s) ? nullptr : w;
      s->set_next(nullptr);
    }
  }
  base::subtle::Release_Store(&cv_,
                              (v & kCvEvent) | reinterpret_cast<intptr_t>(h));
}
