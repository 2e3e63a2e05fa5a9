#include "base/mutex.h"

#include <assert.h>
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <sys/time.h>
#include <time.h>

#include "base/auxiliary/synchronization_profiling.h"
#include "base/cycleclock.h"
#include "base/deadlock_detection.h"
#include "base/init_tavrel.h"
#include "base/log_severity.h"
#include "base/logging.h"
#include "base/per_thread.h"
#include "base/per_thread_sem.h"
#include "base/raw_logging.h"
#include "base/scheduling/domain.h"
#include "base/synchronization_internal.h"
#include "base/sysinfo.h"

using base::synchronization_internal::Delay;
using base::synchronization_internal::kPerThreadSynchNull;
using base::synchronization_internal::kSpinLong;
using base::synchronization_internal::kSpinShort;
using base::synchronization_internal::PerThreadSynch;
using base::synchronization_internal::Synch_GetPerThread;
using base::synchronization_internal::SynchWaitParams;
using corevane::api::base::KernelTimeout;

namespace {

// The Mutex word. Bits 8 and up hold the reader count (kMuWait clear) or
// the address of the last waiter (kMuWait set).
const intptr_t kMuQueueSpin = 0x0001;    // guards the waiter queue
const intptr_t kMuHasEvent = 0x0002;     // a debug event record exists
const intptr_t kMuWait = 0x0004;         // there are waiters
const intptr_t kMuWriter = 0x0008;       // held exclusively
const intptr_t kMuWakerActive = 0x0010;  // a woken waiter has not retried
const intptr_t kMuWrWait = 0x0020;       // a writer waits: readers queue
const intptr_t kMuReader = 0x0080;       // held shared
const intptr_t kMuLowBits = 0x00ff;
const intptr_t kMuHighBits = ~kMuLowBits;
const intptr_t kMuReaderUnit = 0x0100;

// Lock-loop flags.
const int kLockHasBlocked = 0x1;  // this acquisition has slept
const int kLockIsCondWait = 0x2;  // it waits for a condition

// AND-ed into the word by a thread that acquires or queues: only a thread
// that has slept clears the waker bit.
const intptr_t zap_desig_waker[] = {~intptr_t{0}, ~kMuWakerActive};
// AND-ed into the join mask: a reader that has slept may join readers past
// a waiting writer.
const intptr_t ignore_waiting_writers[] = {~intptr_t{0}, ~kMuWrWait};

const MuHowS kSharedS = {
    kMuWriter | kMuWait | kMuHasEvent,     // fast_clear_mask
    kMuReader,                             // fast_set
    kMuReaderUnit,                         // fast_add
    kMuWriter | kMuWait,                   // slow_clear_mask
    kMuQueueSpin | kMuWriter | kMuWrWait,  // join_clear_mask
};
const MuHowS kExclusiveS = {
    kMuWriter | kMuReader | kMuHasEvent,  // fast_clear_mask
    kMuWriter,                            // fast_set
    0,                                    // fast_add
    kMuWriter | kMuReader,                // slow_clear_mask
    ~intptr_t{0},                         // join_clear_mask: never join
};
const MuHow kShared = &kSharedS;
const MuHow kExclusive = &kExclusiveS;

// Back-off state, on a cache line of its own; zero until InitDelay runs.
struct alignas(64) MutexGlobals {
  int num_cpus;
  int spin_iterations;  // writer spin rounds before queueing
};
MutexGlobals mutex_globals;

// The main thread's id, 0 until InitMainThreadID runs.
int main_thread_id = 0;

// Lock-order checking: the held-lock list of the calling thread, and the
// lock graph before a blocking acquisition while other locks are held.
using base::synchronization_internal::DeadlockDetectionOn;
using base::synchronization_internal::Synch_GetAllLocks;

inline void DebugOnlyDeadlockCheck(Mutex* mu) {
  if (DeadlockDetectionOn() && Synch_GetAllLocks()->n != 0) mu->DeadlockCheck();
}
inline void DebugOnlyLockEnter(Mutex* mu, bool /*exclusive*/) {
  if (DeadlockDetectionOn()) base::synchronization_internal::LockEnter(mu, Synch_GetAllLocks());
}
inline void DebugOnlyLockLeave(Mutex* mu, bool /*exclusive*/) {
  if (DeadlockDetectionOn()) base::synchronization_internal::LockLeave(mu, Synch_GetAllLocks());
}

PerThreadSynch* GetPerThreadSynch(intptr_t v) {
  return reinterpret_cast<PerThreadSynch*>(v & kMuHighBits);
}

bool ExactlyOneReader(intptr_t v) {
  return (v & kMuHighBits) == kMuReaderUnit;
}

void CheckForMutexCorruption(intptr_t v, const char* label) {
  if ((v & (kMuWriter | kMuReader)) == (kMuWriter | kMuReader)) {
    RAW_LOG(FATAL, "Check %s failed: %s: Mutex corrupt: both reader and "
                   "writer lock held: %p",
            "(v & (kMuWriter | kMuReader)) != (kMuWriter | kMuReader)", label,
            reinterpret_cast<void*>(v));
  }
  if ((v & (kMuWait | kMuWrWait)) == kMuWrWait) {
    RAW_LOG(FATAL, "Check %s failed: %s: Mutex corrupt: waiting writer with "
                   "no waiters: %p",
            "(v & (kMuWait | kMuWrWait)) != kMuWrWait", label,
            reinterpret_cast<void*>(v));
  }
}

// Conditions are evaluated by the acquiring thread (annotated as holding the
// lock) or by an unlocker on another thread's behalf (race checks ignored);
// the race-detector hooks of this system do nothing, so both just evaluate.
bool EvalConditionAnnotated(const Condition* cond) { return cond->Eval(); }
bool EvalConditionIgnored(const Condition* cond) { return cond->Eval(); }

// Same mode and a guaranteed-equal condition: x and y can be skipped as one.
bool MuSameCondition(PerThreadSynch* x, PerThreadSynch* y) {
  return x->waitp->how == y->waitp->how &&
         Condition::GuaranteedEqual(x->waitp->cond, y->waitp->cond);
}

// Follows skip links from x to the end of the chain, shortening them on the
// way; returns the chain's end.
PerThreadSynch* Skip(PerThreadSynch* x) {
  PerThreadSynch* x0 = nullptr;
  PerThreadSynch* x1 = x;
  PerThreadSynch* x2 = x->skip;
  if (x2 != nullptr) {
    while ((x0 = x1, x1 = x2, x2 = x2->skip) != nullptr) {
      x0->skip = x2;
    }
    x->skip = x1;
  }
  return x1;
}

// Repairs ancestor's skip link before to_be_removed leaves the queue.
void FixSkip(PerThreadSynch* ancestor, PerThreadSynch* to_be_removed) {
  if (ancestor->skip == to_be_removed) {
    if (to_be_removed->skip != nullptr) {
      ancestor->skip = to_be_removed->skip;
    } else if (ancestor->next_relaxed() != to_be_removed) {
      ancestor->skip = ancestor->next_relaxed();
    } else {
      ancestor->skip = nullptr;
    }
  }
}

// Unlinks pw's successor; returns the new last waiter (null for an empty
// queue).
PerThreadSynch* Dequeue(PerThreadSynch* head, PerThreadSynch* pw) {
  PerThreadSynch* w = pw->next_relaxed();
  pw->set_next(w->next_relaxed());
  if (head == w) {
    head = (pw == w) ? nullptr : pw;
  } else if (pw != head && MuSameCondition(pw, pw->next_relaxed())) {
    PerThreadSynch* n = pw->next_relaxed();
    pw->skip = n->skip != nullptr ? n->skip : n;
  }
  return head;
}

// Moves the waiters marked to_wake after pw onto the wake list (at most one
// writer); returns the new last waiter.
PerThreadSynch* DequeueAllWakeable(PerThreadSynch* head, PerThreadSynch* pw,
                                   PerThreadSynch** wake_tail) {
  PerThreadSynch* orig_h = head;
  PerThreadSynch* w = pw->next_relaxed();
  bool skipped = false;
  do {
    if (w->to_wake) {
      RAW_CHECK(pw->skip == 0, "bad skip in DequeueAllWakeable");
      head = Dequeue(head, pw);
      w->set_next(kPerThreadSynchNull);
      __atomic_store_n(wake_tail, w, __ATOMIC_RELAXED);
      wake_tail = &w->next;
      if (w->waitp->how == kExclusive) break;
    } else {
      pw = Skip(w);
      skipped = true;
    }
    w = pw->next_relaxed();
  } while (orig_h == head && (pw != head || !skipped));
  return head;
}

// Queues s (the wait waitp) after head, the last waiter, or alone when head
// is null; v is the Mutex word, whose reader count moves into a new queue.
// Returns the new last waiter. A condition-variable wait goes to its
// condition variable instead, and head comes back unchanged.
PerThreadSynch* Enqueue(PerThreadSynch* head, SynchWaitParams* waitp,
                        intptr_t v, int flags) {
  if (waitp->enqueue_func != nullptr) {
    waitp->enqueue_func(waitp);
    return head;
  }
  PerThreadSynch* s = waitp->thread;
  RAW_CHECK(s->waitp == 0 || s->waitp == waitp || s->suppress_fatal_errors,
            "detected illegal recursion into Mutex code");
  s->waitp = waitp;
  s->skip = nullptr;
  s->skippable = true;
  s->to_wake = false;
  s->is_cond_wait = (flags & kLockIsCondWait) != 0;
  if (head == nullptr) {
    s->set_next(s);
    s->held_readers = v;
    s->maybe_unlocking = false;
    return s;
  }

  // Higher-priority threads go ahead of lower-priority ones.
  const int64_t now_cycles = CycleClock::Now();
  if (s->priority_refresh_cycle < now_cycles) {
    int policy;
    sched_param param;
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0) {
      s->cached_priority = param.sched_priority;
    }
    s->priority_refresh_cycle =
        now_cycles + static_cast<int64_t>(CycleClock::Frequency());
  }
  PerThreadSynch* enqueue_after = nullptr;
  if (s->cached_priority > head->cached_priority) {
    if (!head->maybe_unlocking) {
      PerThreadSynch* advance_to = head;
      do {
        enqueue_after = advance_to;
        PerThreadSynch* cur = enqueue_after->next_relaxed();
        advance_to = Skip(cur);
        if (advance_to != cur &&
            s->cached_priority > advance_to->cached_priority &&
            MuSameCondition(s, cur)) {
          advance_to = cur;
        }
      } while (s->cached_priority <= advance_to->cached_priority);
    } else if (waitp->how == kExclusive &&
               Condition::GuaranteedEqual(waitp->cond, nullptr)) {
      // An unlocker is scanning: only an unconditional writer may jump, to
      // the front.
      enqueue_after = head;
    }
  }
  if (enqueue_after != nullptr) {
    s->set_next(enqueue_after->next_relaxed());
    enqueue_after->set_next(s);
    RAW_CHECK(enqueue_after->skip == 0 || MuSameCondition(enqueue_after, s),
              "Mutex Enqueue failure");
    if (enqueue_after != head && enqueue_after->skippable &&
        MuSameCondition(enqueue_after, enqueue_after->next_relaxed())) {
      enqueue_after->skip = enqueue_after->next_relaxed();
    }
    if (MuSameCondition(s, s->next_relaxed())) s->skip = s->next_relaxed();
    return head;
  }
  s->set_next(head->next_relaxed());
  head->set_next(s);
  s->held_readers = head->held_readers;
  s->maybe_unlocking = head->maybe_unlocking;
  if (head->skippable && MuSameCondition(head, s)) head->skip = s;
  return s;
}

}  // namespace

namespace base {
namespace synchronization_internal {

SynchWaitParams::SynchWaitParams(MuHow how_arg, const Condition* cond_arg,
                                 KernelTimeout timeout_arg, Mutex* cv_mutex_arg,
                                 PerThreadSynch* thread_arg,
                                 EnqueueFunction enqueue_func_arg,
                                 volatile AtomicWord* cv_word_ptr_arg)
    : how(how_arg),
      cond(cond_arg),
      timeout(timeout_arg),
      cv_mutex(cv_mutex_arg),
      thread(thread_arg),
      enqueue_func(enqueue_func_arg),
      cv_word_ptr(cv_word_ptr_arg),
      wait_start_cycles(CycleClock::Now()) {}

void SetDelayForNumCPUs(int num_cpus) {
  __atomic_store_n(&mutex_globals.num_cpus, num_cpus, __ATOMIC_RELAXED);
  __atomic_store_n(&mutex_globals.spin_iterations, num_cpus < 2 ? 0 : 1500,
                   __ATOMIC_RELAXED);
}

int Delay(int c, DelayMode mode) {
  const int num_cpus = __atomic_load_n(&mutex_globals.num_cpus, __ATOMIC_RELAXED);
  const int limit = num_cpus == 1 ? 0 : (mode == kSpinLong ? 5000 : 250);
  if (c < limit) return c + 1;
  if (c == limit) {
    sched_yield();
    return c + 1;
  }
  base::scheduling::Domain::StartPotentiallyBlockingRegion();
  timespec left = {0, 2000001};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  base::scheduling::Domain::FinishPotentiallyBlockingRegion();
  return 0;
}

}  // namespace synchronization_internal
}  // namespace base

void InitMainThreadID() {
  __atomic_store_n(&main_thread_id, GetTID(), __ATOMIC_RELAXED);
  base::synchronization_internal::SetDelayForNumCPUs(NumCPUs());
}

bool is_default_thread() {
  const int main_id = __atomic_load_n(&main_thread_id, __ATOMIC_RELAXED);
  return main_id == 0 || main_id == GetTID();
}

base::Time DeadlineFromTimeout(base::Duration timeout) {
  timeval now;
  gettimeofday(&now, nullptr);
  return base::TimeFromTimeval(now) + timeout;
}

Mutex::Mutex() {
  base::subtle::NoBarrier_Store(&mu_, 0);
  ForgetDeadlockInfo();
}

Mutex::~Mutex() {
  const intptr_t v = base::subtle::NoBarrier_Load(&mu_);
  if ((v & kMuHasEvent) != 0 && DebugOnlyMainHasNotFinished()) {
    base::synchronization_internal::ForgetSynchEvent(&mu_, this, kMuHasEvent, kMuQueueSpin);
  }
  if (DeadlockDetectionOn() && (v & (kMuWriter | kMuReader)) != 0) {
    base::synchronization_internal::LockLeaveOnDestruction(this, Synch_GetAllLocks());
  }
}

void Mutex::InternalAttemptToUseMutexInFatalSignalHandler() {
  // Only a thread that has waited has a record; none is created here.
  PerThreadSynch* s =
      base::synchronization_internal::Synch_GetPerThreadIfPresent();
  if (s != nullptr) s->suppress_fatal_errors = true;
  // Lock order is not checked any more: the crashing thread must get its
  // locks.
  FLAGS_synch_deadlock_detection = 0;
}

// Writers spin before queueing; readers and event-tracked locks do not.
static bool TryAcquireWithSpinning(volatile AtomicWord* mu) {
  int c = __atomic_load_n(&mutex_globals.spin_iterations, __ATOMIC_RELAXED);
  do {
    const intptr_t v = base::subtle::NoBarrier_Load(mu);
    if ((v & (kMuReader | kMuHasEvent)) != 0) return false;
    if ((v & kMuWriter) == 0 &&
        base::subtle::Acquire_CompareAndSwap(mu, v, v | kMuWriter) == v) {
      return true;
    }
  } while (--c > 0);
  return false;
}

void Mutex::Lock() {
  DebugOnlyDeadlockCheck(this);
  const intptr_t v = base::subtle::NoBarrier_Load(&mu_);
  if (PREDICT_FALSE((v & kExclusive->fast_clear_mask) != 0 ||
                    base::subtle::Acquire_CompareAndSwap(&mu_, v, v | kMuWriter) !=
                        v)) {
    if (!TryAcquireWithSpinning(&mu_)) LockSlow(kExclusive, nullptr, 0);
  }
  DebugOnlyLockEnter(this, true);
}

void Mutex::ReaderLock() {
  DebugOnlyDeadlockCheck(this);
  const intptr_t v = base::subtle::NoBarrier_Load(&mu_);
  if (PREDICT_FALSE((v & kShared->fast_clear_mask) != 0 ||
                    base::subtle::Acquire_CompareAndSwap(
                        &mu_, v, (v | kMuReader) + kMuReaderUnit) != v)) {
    LockSlow(kShared, nullptr, 0);
  }
  DebugOnlyLockEnter(this, false);
}

bool Mutex::TryLock() {
  const intptr_t v = base::subtle::NoBarrier_Load(&mu_);
  if ((v & kExclusive->fast_clear_mask) == 0 &&
      base::subtle::Acquire_CompareAndSwap(&mu_, v, v | kMuWriter) == v) {
    DebugOnlyLockEnter(this, true);
    return true;
  }
  // A lock with a debug event record never passes the fast test: try once
  // under the slow path's mask.
  if ((v & kMuHasEvent) != 0 && (v & kExclusive->slow_clear_mask) == 0 &&
      base::subtle::Acquire_CompareAndSwap(
          &mu_, v, (v | kExclusive->fast_set) + kExclusive->fast_add) == v) {
    DebugOnlyLockEnter(this, true);
    return true;
  }
  return false;
}

bool Mutex::ReaderTryLock() {
  intptr_t v = base::subtle::NoBarrier_Load(&mu_);
  int attempts = 5;
  for (; (v & kShared->fast_clear_mask) == 0 && attempts != 0; --attempts) {
    if (base::subtle::Acquire_CompareAndSwap(
            &mu_, v, (v | kMuReader) + kMuReaderUnit) == v) {
      DebugOnlyLockEnter(this, false);
      return true;
    }
    v = base::subtle::NoBarrier_Load(&mu_);
  }
  if ((v & kMuHasEvent) != 0) {
    // The same attempts under the slow path's mask, which lets the event
    // bit through.
    for (attempts = 5; (v & kShared->slow_clear_mask) == 0 && attempts != 0; --attempts) {
      if (base::subtle::Acquire_CompareAndSwap(
              &mu_, v, (v | kMuReader) + kMuReaderUnit) == v) {
        DebugOnlyLockEnter(this, false);
        return true;
      }
      v = base::subtle::NoBarrier_Load(&mu_);
    }
  }
  return false;
}

void Mutex::Unlock() {
  DebugOnlyLockLeave(this, true);
  const intptr_t v = base::subtle::NoBarrier_Load(&mu_);
  if (PREDICT_FALSE((v & (kMuWriter | kMuReader)) != kMuWriter)) {
    RAW_LOG(FATAL, "Mutex unlocked when destroyed or not locked: v=0x%x",
            static_cast<unsigned>(v));
  }
  // Fast path: no event record, and no waiters or a woken waiter already on
  // its way.
  const bool fast = (v & (kMuHasEvent | kMuWriter)) == kMuWriter &&
                    (v & (kMuWait | kMuWakerActive)) != kMuWait;
  if (fast && base::subtle::Release_CompareAndSwap(
                  &mu_, v, v & ~(kMuWrWait | kMuWriter)) == v) {
    return;
  }
  UnlockSlow(nullptr);
}

void Mutex::ReaderUnlock() {
  DebugOnlyLockLeave(this, false);
  const intptr_t v = base::subtle::NoBarrier_Load(&mu_);
  assert((v & (kMuWriter|kMuReader)) == kMuReader);
  if ((v & (kMuReader | kMuWait | kMuHasEvent)) == kMuReader) {
    const intptr_t clear =
        ExactlyOneReader(v) ? kMuReader | kMuReaderUnit : kMuReaderUnit;
    if (base::subtle::Release_CompareAndSwap(&mu_, v, v - clear) == v) return;
  }
  UnlockSlow(nullptr);
}

void Mutex::AssertHeld() const {
  if ((base::subtle::NoBarrier_Load(&mu_) & kMuWriter) == 0) {
    RAW_LOG(FATAL, "thread should hold write lock on Mutex %p %s",
            static_cast<const void*>(this), "");
  }
}

void Mutex::AssertReaderHeld() const {
  if ((base::subtle::NoBarrier_Load(&mu_) & (kMuReader | kMuWriter)) == 0) {
    RAW_LOG(FATAL, "thread should hold at least a read lock on Mutex %p %s",
            static_cast<const void*>(this), "");
  }
}

void Mutex::LockSlow(MuHow how, const Condition* cond, int flags) {
  RAW_CHECK(this->LockSlowWithDeadline(how, cond, KernelTimeout::Never(), flags),
            "condition untrue on return from LockSlow");
}

bool Mutex::LockSlowWithDeadline(MuHow how, const Condition* cond,
                                 KernelTimeout t, int flags) {
  intptr_t v = base::subtle::NoBarrier_Load(&mu_);
  bool unlock = false;
  if ((v & how->fast_clear_mask) == 0 &&
      base::subtle::Acquire_CompareAndSwap(
          &mu_, v,
          (how->fast_set | (v & zap_desig_waker[flags & kLockHasBlocked])) +
              how->fast_add) == v) {
    if (cond == nullptr || EvalConditionAnnotated(cond)) return true;
    unlock = true;
  }
  SynchWaitParams waitp(how, cond, t, nullptr, Synch_GetPerThread(), nullptr,
                        nullptr);
  if (!Condition::GuaranteedEqual(cond, nullptr)) flags |= kLockIsCondWait;
  if (unlock) {
    this->UnlockSlow(&waitp);
    this->Block(waitp.thread);
    flags |= kLockHasBlocked;
  }
  this->LockSlowLoop(&waitp, flags);
  return waitp.cond != nullptr || cond == nullptr ||
         EvalConditionAnnotated(cond);
}

void Mutex::LockSlowLoop(SynchWaitParams* waitp, int flags) {
  int c = 0;
  for (;;) {
    intptr_t v = base::subtle::NoBarrier_Load(&mu_);
    CheckForMutexCorruption(v, "Lock");
    const intptr_t zap = zap_desig_waker[flags & kLockHasBlocked];
    bool block = false;
    if ((v & waitp->how->slow_clear_mask) == 0) {
      // The lock is free in this mode: take it.
      if (base::subtle::Acquire_CompareAndSwap(
              &mu_, v, (waitp->how->fast_set | (v & zap)) +
                           waitp->how->fast_add) == v) {
        if (waitp->cond == nullptr || EvalConditionAnnotated(waitp->cond)) {
          break;
        }
        this->UnlockSlow(waitp);  // condition false: release and queue
        block = true;
      }
    } else if ((v & (kMuQueueSpin | kMuWait)) == 0) {
      // No waiters yet: become the only one.
      PerThreadSynch* new_h = Enqueue(nullptr, waitp, v, flags);
      RAW_CHECK(new_h != 0, "Enqueue to empty list failed");
      intptr_t nv = (v & zap & kMuLowBits) | kMuWait;
      if (waitp->how == kExclusive && (v & kMuReader) != 0) nv |= kMuWrWait;
      if (base::subtle::Release_CompareAndSwap(
              &mu_, v, reinterpret_cast<intptr_t>(new_h) | nv) == v) {
        block = true;
      } else {
        waitp->thread->waitp = nullptr;  // undo the Enqueue
      }
    } else if ((v & waitp->how->join_clear_mask &
                ignore_waiting_writers[flags & kLockHasBlocked]) == 0) {
      // A reader joining the readers that hold the lock while others wait;
      // the count lives in the last waiter.
      if (base::subtle::Acquire_CompareAndSwap(
              &mu_, v, (v & zap) | kMuQueueSpin | kMuReader) == v) {
        GetPerThreadSynch(v)->held_readers += kMuReaderUnit;
        do {
          v = base::subtle::NoBarrier_Load(&mu_);
        } while (base::subtle::Release_CompareAndSwap(
                     &mu_, v, (v & ~kMuQueueSpin) | kMuReader) != v);
        if (waitp->cond == nullptr || EvalConditionAnnotated(waitp->cond)) {
          break;
        }
        this->UnlockSlow(waitp);
        block = true;
      }
    } else if ((v & kMuQueueSpin) == 0 &&
               base::subtle::Acquire_CompareAndSwap(
                   &mu_, v, (v & zap) | kMuQueueSpin | kMuWait) == v) {
      // Join the queue behind the current last waiter.
      PerThreadSynch* new_h = Enqueue(GetPerThreadSynch(v), waitp, v, flags);
      RAW_CHECK(new_h != 0, "Enqueue to list failed");
      const intptr_t wr_wait =
          (waitp->how == kExclusive && (v & kMuReader) != 0) ? kMuWrWait : 0;
      do {
        v = base::subtle::NoBarrier_Load(&mu_);
      } while (base::subtle::Release_CompareAndSwap(
                   &mu_, v,
                   (v & kMuLowBits & ~kMuQueueSpin) | kMuWait | wr_wait |
                       reinterpret_cast<intptr_t>(new_h)) != v);
      block = true;
    }
    if (block) {
      this->Block(waitp->thread);
      flags |= kLockHasBlocked;
      c = 0;
    }
    RAW_CHECK(
        waitp->thread->waitp == 0 || waitp->thread->suppress_fatal_errors,
        "detected illegal recursion into Mutex code");
    c = Delay(c, kSpinShort);
  }
}

void Mutex::UnlockSlow(SynchWaitParams* waitp) {
  intptr_t v = base::subtle::NoBarrier_Load(&mu_);
  this->AssertReaderHeld();
  CheckForMutexCorruption(v, "Unlock");
  RAW_CHECK(waitp == 0 || waitp->thread->waitp == 0 ||
                waitp->thread->suppress_fatal_errors,
            "detected illegal recursion into Mutex code");

  int c = 0;
  PerThreadSynch* w = nullptr;    // the first waiter chosen to wake
  PerThreadSynch* pw = nullptr;   // its predecessor
  PerThreadSynch* old_h = nullptr;  // the last waiter searched up to
  const Condition* known_false = nullptr;
  PerThreadSynch* wake_list = kPerThreadSynchNull;
  intptr_t wr_wait = 0;  // kMuWrWait when a writer is (still) waiting

  for (;;) {
    v = base::subtle::NoBarrier_Load(&mu_);
    if ((v & kMuWriter) != 0 && (v & (kMuWait | kMuWakerActive)) != kMuWait &&
        waitp == nullptr) {
      // A writer leaving with nobody to wake.
      if (base::subtle::Release_CompareAndSwap(
              &mu_, v, v & ~(kMuWrWait | kMuWriter)) == v) {
        return;
      }
    } else if ((v & (kMuReader | kMuWait)) == kMuReader && waitp == nullptr) {
      // A reader leaving with no waiters.
      const intptr_t clear =
          ExactlyOneReader(v) ? kMuReader | kMuReaderUnit : kMuReaderUnit;
      if (base::subtle::Release_CompareAndSwap(&mu_, v, v - clear) == v) {
        return;
      }
    } else if ((v & kMuQueueSpin) == 0 &&
               base::subtle::Acquire_CompareAndSwap(
                   &mu_, v, v | kMuQueueSpin) == v) {
      // We own the spin bit; v is the word without it.
      if ((v & kMuWait) == 0) {
        // No waiters: release and queue the caller alone.
        RAW_CHECK(waitp != 0, "UnlockSlow is confused");
        bool do_enqueue = true;
        intptr_t nv;
        do {
          v = base::subtle::NoBarrier_Load(&mu_);
          const intptr_t new_readers = (v >= kMuReaderUnit) ? v - kMuReaderUnit : v;
          PerThreadSynch* new_h = nullptr;
          if (do_enqueue) {
            // A condition-variable hook must run only once.
            do_enqueue = (waitp->enqueue_func == nullptr);
            new_h = Enqueue(nullptr, waitp, new_readers, kLockIsCondWait);
          }
          intptr_t clear = kMuWrWait | kMuWriter;
          if ((v & kMuWriter) == 0 && ExactlyOneReader(v)) {
            clear = kMuWrWait | kMuReader;
          }
          nv = v & kMuLowBits & ~clear & ~kMuQueueSpin;
          if (new_h != nullptr) {
            nv |= kMuWait | reinterpret_cast<intptr_t>(new_h);
          } else {
            nv |= new_readers & kMuHighBits;
          }
        } while (base::subtle::Release_CompareAndSwap(&mu_, v, nv) != v);
        break;
      }

      PerThreadSynch* h = GetPerThreadSynch(v);
      if ((v & kMuReader) != 0 && (h->held_readers & kMuHighBits) > kMuReaderUnit) {
        // Not the last reader: drop one and leave the waiters asleep.
        h->held_readers -= kMuReaderUnit;
        intptr_t nv = v;
        if (waitp != nullptr) {
          PerThreadSynch* new_h = Enqueue(h, waitp, v, kLockIsCondWait);
          RAW_CHECK(new_h != 0, "waiters disappeared during Enqueue()!");
          nv = (v & kMuLowBits) | reinterpret_cast<intptr_t>(new_h);
        }
        base::subtle::Release_Store(&mu_, nv);  // also frees the spin bit
        break;
      }

      RAW_CHECK(old_h == 0 || h->maybe_unlocking, "Mutex queue changed beneath us");
      if (old_h != nullptr && !old_h->skippable) {
        old_h->skippable = true;
        RAW_CHECK(old_h->skip == 0, "illegal skip from head");
        if (h != old_h && MuSameCondition(old_h, old_h->next_relaxed())) {
          old_h->skip = old_h->next_relaxed();
        }
      }

      PerThreadSynch* first = h->next_relaxed();
      if (first->waitp->how == kExclusive &&
          Condition::GuaranteedEqual(first->waitp->cond, nullptr)) {
        // An unconditional writer at the front: wake it, and keep readers
        // from overtaking it.
        pw = h;
        w = first;
        w->to_wake = true;
        wr_wait = kMuWrWait;
      } else if (w != nullptr && (w->waitp->how == kExclusive || h == old_h)) {
        // Chosen in an earlier scan, and nothing better can come.
        if (pw == nullptr) pw = h;
      } else {
        if (old_h == h) {
          // The whole queue is searched and nobody can run: just release.
          intptr_t nv = v & ~(kMuReader | kMuWriter | kMuWrWait);
          h->held_readers = 0;
          h->maybe_unlocking = false;
          if (waitp != nullptr) {
            PerThreadSynch* new_h = Enqueue(h, waitp, v, kLockIsCondWait);
            nv &= kMuLowBits;
            if (new_h != nullptr) nv |= kMuWait | reinterpret_cast<intptr_t>(new_h);
          }
          base::subtle::Release_Store(&mu_, nv);
          break;
        }

        // Scan the waiters not yet searched, without the spin bit, for ones
        // whose conditions now hold. Enqueuers append meanwhile.
        PerThreadSynch* w_walk;
        PerThreadSynch* pw_walk;
        if (old_h != nullptr) {
          pw_walk = old_h;
          w_walk = old_h->next_relaxed();
        } else {
          pw_walk = nullptr;
          w_walk = h->next_relaxed();
        }
        h->skippable = false;
        RAW_CHECK(h->skip == 0, "illegal skip from head");
        h->maybe_unlocking = true;
        base::subtle::Release_Store(&mu_, v);  // frees the spin bit
        old_h = h;
        while (pw_walk != h) {
          w_walk->to_wake = false;
          if (w_walk->waitp->cond == nullptr ||
              (w_walk->waitp->cond != known_false &&
               EvalConditionIgnored(w_walk->waitp->cond))) {
            if (w == nullptr) {
              w_walk->to_wake = true;
              w = w_walk;
              pw = pw_walk;
              if (w_walk->waitp->how == kExclusive) {
                wr_wait = kMuWrWait;
                break;
              }
            } else if (w_walk->waitp->how == kShared) {
              w_walk->to_wake = true;
            } else {
              wr_wait = kMuWrWait;  // a runnable writer after chosen readers
            }
          } else {
            known_false = w_walk->waitp->cond;
          }
          pw_walk = w_walk->to_wake ? w_walk : Skip(w_walk);
          if (pw_walk != h) w_walk = pw_walk->next_relaxed();
        }
        continue;  // take the spin bit again
      }

      // Wake w and the readers marked after it, releasing the lock.
      RAW_CHECK(pw->next_relaxed() == w, "pw not w's predecessor");
      h = DequeueAllWakeable(h, pw, &wake_list);
      intptr_t nv = (v & kMuHasEvent) | kMuWakerActive;
      if (waitp != nullptr) h = Enqueue(h, waitp, v, kLockIsCondWait);
      RAW_CHECK(wake_list != kPerThreadSynchNull, "unexpected empty wake list");
      if (h != nullptr) {
        h->held_readers = 0;
        h->maybe_unlocking = false;
        nv |= wr_wait | kMuWait | reinterpret_cast<intptr_t>(h);
      }
      base::subtle::Release_Store(&mu_, nv);
      break;
    }
    c = Delay(c, kSpinLong);
  }

  if (wake_list != kPerThreadSynchNull) {
    // Read before the wake-up: the woken thread's wait record is on its
    // stack.
    const int64_t wait_start = wake_list->waitp->wait_start_cycles;
    const bool cond_waiter = wake_list->is_cond_wait;
    do {
      wake_list = Wakeup(wake_list);
    } while (wake_list != kPerThreadSynchNull);
    if (!cond_waiter) {
      base::SampledTraceMutex("slow release", this,
                              CycleClock::Now() - wait_start);
      base::SubmitMutexProfileData(wait_start);
    }
  }
}

void Mutex::Block(PerThreadSynch* s) {
  while (__atomic_load_n(&s->next, __ATOMIC_ACQUIRE) != nullptr) {
    if (!DecrementSynchSem(this, s, s->waitp->timeout)) {
      // Timed out: leave the queue, then acquire like any plain waiter.
      this->TryRemove(s);
      int c = 0;
      while (__atomic_load_n(&s->next, __ATOMIC_ACQUIRE) != nullptr) {
        c = Delay(c, kSpinShort);
        this->TryRemove(s);
      }
      s->waitp->timeout = KernelTimeout::Never();
      s->waitp->cond = nullptr;
    }
  }
  RAW_CHECK(s->waitp != 0 || s->suppress_fatal_errors,
            "detected illegal recursion in Mutex code");
  s->waitp = nullptr;
}

void Mutex::TryRemove(PerThreadSynch* s) {
  intptr_t v = base::subtle::NoBarrier_Load(&mu_);
  // Only while there are waiters and nobody holds or edits: taking the
  // writer bit too keeps everyone out while the queue changes.
  if ((v & (kMuWait | kMuQueueSpin | kMuWriter | kMuReader)) != kMuWait ||
      base::subtle::Acquire_CompareAndSwap(
          &mu_, v, v | kMuQueueSpin | kMuWriter) != v) {
    return;
  }
  PerThreadSynch* h = GetPerThreadSynch(v);
  if (h != nullptr) {
    PerThreadSynch* pw = h;
    PerThreadSynch* w = pw->next_relaxed();
    if (w != s) {
      do {
        if (!MuSameCondition(s, w)) {
          pw = Skip(w);
        } else {
          FixSkip(w, s);
          pw = w;
        }
      } while ((w = pw->next_relaxed()) != s && pw != h);
    }
    if (w == s) {
      h = Dequeue(h, pw);
      s->set_next(nullptr);
    }
  }
  intptr_t nv;
  do {
    v = base::subtle::NoBarrier_Load(&mu_);
    nv = v & (kMuHasEvent | kMuWakerActive);
    if (h != nullptr) {
      nv |= kMuWait | reinterpret_cast<intptr_t>(h);
      h->held_readers = 0;
      h->maybe_unlocking = false;
    }
  } while (base::subtle::Release_CompareAndSwap(&mu_, v, nv) != v);
}

PerThreadSynch* Mutex::Wakeup(PerThreadSynch* w) {
  PerThreadSynch* next = w->next_relaxed();
  IncrementSynchSem(this, w);
  return next;
}

void Mutex::IncrementSynchSem(Mutex*, PerThreadSynch* w) {
  // Once next is null the thread may run on and reuse its record: read the
  // identity first.
  base::subtle::ThreadIdentity* identity = w->identity;
  __atomic_store_n(&w->next, nullptr, __ATOMIC_RELEASE);
  base::internal::PerThreadSem::Post(identity);
}

bool Mutex::DecrementSynchSem(Mutex*, PerThreadSynch* w, KernelTimeout t) {
  RAW_CHECK(w == Synch_GetPerThread(), "Waiting on remote synch?");
  return base::internal::PerThreadSem::Wait(t);
}

void Mutex::Fer(PerThreadSynch* w) {
  RAW_CHECK(w->waitp->cond == 0, "Mutex::Fer while waiting on Condition");
  RAW_CHECK(!w->waitp->timeout.has_timeout(), "Mutex::Fer while in timed wait");
  RAW_CHECK(w->waitp->enqueue_func == 0, "Mutex::Fer with non-standard enqueue");
  int c = 0;
  for (;;) {
    intptr_t v = base::subtle::NoBarrier_Load(&mu_);
    if ((v & w->waitp->how->slow_clear_mask) == 0) {
      // The lock could be taken now: wake w to take it itself.
      IncrementSynchSem(this, w);
      return;
    }
    if ((v & (kMuQueueSpin | kMuWait)) == 0) {
      PerThreadSynch* new_h = Enqueue(nullptr, w->waitp, v, kLockIsCondWait);
      RAW_CHECK(new_h != 0, "Enqueue failed");
      if (base::subtle::Release_CompareAndSwap(
              &mu_, v,
              reinterpret_cast<intptr_t>(new_h) | (v & kMuLowBits) | kMuWait) ==
          v) {
        return;
      }
    } else if ((v & kMuQueueSpin) == 0 &&
               base::subtle::Acquire_CompareAndSwap(
                   &mu_, v, v | kMuQueueSpin | kMuWait) == v) {
      PerThreadSynch* new_h =
          Enqueue(GetPerThreadSynch(v), w->waitp, v, kLockIsCondWait);
      RAW_CHECK(new_h != 0, "Enqueue failed");
      do {
        v = base::subtle::NoBarrier_Load(&mu_);
      } while (base::subtle::Release_CompareAndSwap(
                   &mu_, v,
                   (v & kMuLowBits & ~kMuQueueSpin) | kMuWait |
                       reinterpret_cast<intptr_t>(new_h)) != v);
      return;
    }
    c = Delay(c, kSpinShort);
  }
}

MuHow Mutex::HeldMode() const {
  return (base::subtle::NoBarrier_Load(&mu_) & kMuWriter) != 0 ? kExclusive
                                                               : kShared;
}

void Mutex::Trans(MuHow how) {
  this->LockSlow(how, nullptr, kLockHasBlocked | kLockIsCondWait);
}

void Mutex::LockWhen(const Condition& cond) {
  DebugOnlyDeadlockCheck(this);
  this->LockSlow(kExclusive, &cond, 0);
  DebugOnlyLockEnter(this, true);
}

bool Mutex::LockWhenWithTimeout(const Condition& cond, base::Duration timeout) {
  return LockWhenWithDeadline(cond, DeadlineFromTimeout(timeout));
}

bool Mutex::LockWhenWithDeadline(const Condition& cond, base::Time deadline) {
  DebugOnlyDeadlockCheck(this);
  const bool res =
      LockSlowWithDeadline(kExclusive, &cond, KernelTimeout(deadline), 0);
  DebugOnlyLockEnter(this, true);
  return res;
}

void Mutex::ReaderLockWhen(const Condition& cond) {
  DebugOnlyDeadlockCheck(this);
  this->LockSlow(kShared, &cond, 0);
  DebugOnlyLockEnter(this, false);
}

bool Mutex::ReaderLockWhenWithTimeout(const Condition& cond,
                                      base::Duration timeout) {
  return ReaderLockWhenWithDeadline(cond, DeadlineFromTimeout(timeout));
}

bool Mutex::ReaderLockWhenWithDeadline(const Condition& cond,
                                       base::Time deadline) {
  DebugOnlyDeadlockCheck(this);
  const bool res =
      LockSlowWithDeadline(kShared, &cond, KernelTimeout(deadline), 0);
  DebugOnlyLockEnter(this, false);
  return res;
}

void Mutex::Await(const Condition& cond) {
  if (cond.Eval()) {
    this->AssertReaderHeld();
    return;
  }
  RAW_CHECK(this->AwaitCommon(cond, KernelTimeout::Never()),
            "condition untrue on return from Await");
}

bool Mutex::AwaitWithTimeout(const Condition& cond, base::Duration timeout) {
  return AwaitWithDeadline(cond, DeadlineFromTimeout(timeout));
}

bool Mutex::AwaitWithDeadline(const Condition& cond, base::Time deadline) {
  if (cond.Eval()) {
    this->AssertReaderHeld();
    return true;
  }
  KernelTimeout t(deadline);
  const bool res = this->AwaitCommon(cond, t);
  RAW_CHECK(res || t.has_timeout(), "condition untrue on return from Await");
  return res;
}

bool Mutex::AwaitCommon(const Condition& cond, KernelTimeout t) {
  this->AssertReaderHeld();
  SynchWaitParams waitp(HeldMode(), &cond, t, nullptr, Synch_GetPerThread(), nullptr,
                        nullptr);
  int flags = kLockHasBlocked;
  if (!Condition::GuaranteedEqual(&cond, nullptr)) flags |= kLockIsCondWait;
  this->UnlockSlow(&waitp);
  this->Block(waitp.thread);
  this->LockSlowLoop(&waitp, flags);
  return waitp.cond != nullptr || EvalConditionAnnotated(&cond);
}

void ReleasableMutexLock::Release() {
  CHECK(this->mu_ != 0) << "ReleasableMutexLock::Release may only be called once";
  mu_->Unlock();
  mu_ = nullptr;
}
