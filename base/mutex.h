// Mutex: the one lock type of the system, a reader-writer lock whose whole
// state is one 64-bit word. Uncontended acquisition and release are one
// compare-and-swap. Waiters queue on per-thread records that the word
// points at and sleep on their own semaphores, so a Mutex needs no
// allocation and no constructor: a zero word is an unlocked Mutex, and a
// static Mutex works before static initialisers run.
//
//   static Mutex mu(base::LINKER_INITIALIZED);
//   int balance = 0;  // guarded by mu
//   {
//     MutexLock l(&mu);
//     balance += 10;
//   }
//   mu.LockWhen(Condition(&ready));   // acquire once ready is true
//   ...
//   mu.Unlock();
//
// Writers spin briefly (up to 1500 rounds on a multi-CPU machine) before
// queueing; readers do not. A writer that queues behind readers keeps new
// readers out. Conditions of sleeping waiters are evaluated by the thread
// that releases the lock (see base/condition.h); condition variables hand
// untimed waiters straight to the Mutex queue (see base/condvar.h).
//
// Not reentrant. Lock-order (deadlock) checking, contention profiling and
// cooperative scheduling hook into the entry points below.
#ifndef BASE_MUTEX_H_
#define BASE_MUTEX_H_

#include <cstdint>

#include "base/atomicops.h"
#include "base/condition.h"
#include "base/macros.h"
#include "base/time/duration.h"
#include "base/time/time.h"
#include "corevane/api/base/kernel_timeout.h"

class CondVar;

namespace base {
namespace synchronization_internal {
struct PerThreadSynch;
struct SynchWaitParams;
}  // namespace synchronization_internal
}  // namespace base

// A lock mode: the masks the word operations use for it.
struct MuHowS {
  intptr_t fast_clear_mask;  // must be clear for the fast path
  intptr_t fast_set;         // OR-ed in on acquisition
  intptr_t fast_add;         // added on acquisition (one reader)
  intptr_t slow_clear_mask;  // must be clear to acquire in the slow loop
  intptr_t join_clear_mask;  // must be clear for a reader to join readers
};
typedef const MuHowS* MuHow;

class Mutex {
 public:
  Mutex();
  // For globals: writes nothing, relying on the zero-filled word.
  explicit Mutex(base::LinkerInitialized) {}
  // Forgets the lock's debug event record and drops it from the calling
  // thread's held-lock list.
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Exclusive (writer) mode.
  void Lock();
  void WriterLock() { Lock(); }
  void Unlock();
  void WriterUnlock() { Unlock(); }
  bool TryLock();

  // Shared (reader) mode.
  void ReaderLock();
  void ReaderUnlock();
  bool ReaderTryLock();

  // Fatal unless the lock is held exclusively / in either mode, by anyone.
  void AssertHeld() const;
  void AssertReaderHeld() const;
  // Checks the calling thread's held-lock list, which only lock-order
  // checking keeps; without it there is nothing to check.
  void AssertNotHeld() const {}

  // Acquire once cond holds. The timed forms return whether cond held;
  // the lock is held on return either way.
  void LockWhen(const Condition& cond);
  bool LockWhenWithTimeout(const Condition& cond, base::Duration timeout);
  bool LockWhenWithDeadline(const Condition& cond, base::Time deadline);
  void ReaderLockWhen(const Condition& cond);
  bool ReaderLockWhenWithTimeout(const Condition& cond, base::Duration timeout);
  bool ReaderLockWhenWithDeadline(const Condition& cond, base::Time deadline);

  // With the lock held (in either mode): release it and reacquire it in the
  // same mode until cond holds. Returns at once when cond already holds.
  // The timed forms return whether cond held; the lock is held on return.
  void Await(const Condition& cond);
  bool AwaitWithTimeout(const Condition& cond, base::Duration timeout);
  bool AwaitWithDeadline(const Condition& cond, base::Time deadline);

  // For a failure signal handler: this thread's lock waits stop reporting
  // recursion errors, so a crashing thread can still take locks.
  static void InternalAttemptToUseMutexInFatalSignalHandler();

  // Lock-order checking (base/deadlock_detection.h). DeadlockCheck runs
  // before each blocking acquisition; ForgetDeadlockInfo drops the lock's
  // graph node, so that a new mutex at a reused address inherits no order.
  void DeadlockCheck();
  void ForgetDeadlockInfo();

 private:
  friend class CondVar;
  using PerThreadSynch = base::synchronization_internal::PerThreadSynch;
  using SynchWaitParams = base::synchronization_internal::SynchWaitParams;

  void LockSlow(MuHow how, const Condition* cond, int flags) ATTRIBUTE_COLD;
  bool LockSlowWithDeadline(MuHow how, const Condition* cond,
                            corevane::api::base::KernelTimeout t, int flags);
  void LockSlowLoop(SynchWaitParams* waitp, int flags);
  bool AwaitCommon(const Condition& cond, corevane::api::base::KernelTimeout t);
  void UnlockSlow(SynchWaitParams* waitp) ATTRIBUTE_COLD;
  void Block(PerThreadSynch* s);
  void TryRemove(PerThreadSynch* s);
  PerThreadSynch* Wakeup(PerThreadSynch* w);
  static void IncrementSynchSem(Mutex* mu, PerThreadSynch* w);
  static bool DecrementSynchSem(Mutex* mu, PerThreadSynch* w,
                                corevane::api::base::KernelTimeout t);
  // Condition-variable support: move a waiter onto this Mutex's queue, and
  // reacquire after a condition-variable wait.
  void Fer(PerThreadSynch* w);
  void Trans(MuHow how);
  // The mode the lock is held in: exclusive when the word shows a writer.
  MuHow HeldMode() const;

  volatile AtomicWord mu_;  // the lock word; all changes by compare-and-swap
};

// Records the calling thread as the main thread and sets the back-off for
// the machine's CPU count. Run by the init entry.
void InitMainThreadID();
// True before InitMainThreadID has run; after it, only on the main thread.
bool is_default_thread();

// Deadline helper of the timed waits: the wall clock now plus timeout.
base::Time DeadlineFromTimeout(base::Duration timeout);

// Scoped lock guards: construction locks, destruction unlocks.

class MutexLock {
 public:
  explicit MutexLock(Mutex* mu) : mu_(mu) { mu_->Lock(); }
  ~MutexLock() { mu_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mu_;
};

class ReaderMutexLock {
 public:
  explicit ReaderMutexLock(Mutex* mu) : mu_(mu) { mu_->ReaderLock(); }
  ~ReaderMutexLock() { mu_->ReaderUnlock(); }
  ReaderMutexLock(const ReaderMutexLock&) = delete;
  ReaderMutexLock& operator=(const ReaderMutexLock&) = delete;

 private:
  Mutex* const mu_;
};

class WriterMutexLock {
 public:
  explicit WriterMutexLock(Mutex* mu) : mu_(mu) { mu_->WriterLock(); }
  ~WriterMutexLock() { mu_->WriterUnlock(); }
  WriterMutexLock(const WriterMutexLock&) = delete;
  WriterMutexLock& operator=(const WriterMutexLock&) = delete;

 private:
  Mutex* const mu_;
};

// Locks only a non-null Mutex.
class MutexLockMaybe {
 public:
  explicit MutexLockMaybe(Mutex* mu) : mu_(mu) {
    if (mu_ != nullptr) mu_->Lock();
  }
  ~MutexLockMaybe() {
    if (mu_ != nullptr) mu_->Unlock();
  }
  MutexLockMaybe(const MutexLockMaybe&) = delete;
  MutexLockMaybe& operator=(const MutexLockMaybe&) = delete;

 private:
  Mutex* const mu_;
};

// A MutexLock that can be released before the end of its scope, once.
class ReleasableMutexLock {
 public:
  explicit ReleasableMutexLock(Mutex* mu) : mu_(mu) { mu_->Lock(); }
  ~ReleasableMutexLock() {
    if (mu_ != nullptr) mu_->Unlock();
  }
  ReleasableMutexLock(const ReleasableMutexLock&) = delete;
  ReleasableMutexLock& operator=(const ReleasableMutexLock&) = delete;

  // Unlocks now; a second call is fatal.
  void Release();

 private:
  Mutex* mu_;  // null once released
};

#endif  // BASE_MUTEX_H_
