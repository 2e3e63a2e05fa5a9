// A lock for short critical sections that runs them by flat combining: a
// thread that finds the lock free runs its own operation and the ones other
// threads queued meanwhile; a thread that finds it held queues its
// operation and waits until some holder has run it. The scheduler state of
// the fiber library changes only through such locks.
//
//   struct Args { int* counter; };
//   static long Add(Args* a) { return ++*a->counter; }
//   Args args{&counter};
//   long n = lock.ExecuteLocked(&Add, &args);
//
// An operation runs on whichever thread holds the lock: it must not block,
// must not take the same lock and must not rely on thread-local state.
//
// FixedSlotStack, in the same file, is a lock-free stack of scheduling
// slots of fixed capacity.
//
// Thread-safety: both classes are safe for concurrent use.
#ifndef THREAD_COMBINER_LOCK_H_
#define THREAD_COMBINER_LOCK_H_

#include <cstdint>

#include "base/atomicops.h"
#include "base/scheduling/scheduler.h"

namespace thread {
namespace internal {

// Serialises operations by flat combining; requests live on the callers'
// stacks, so nothing is allocated.
class CombinerLock {
 public:
  CombinerLock() : queue_(0), waiters_(0) {}
  // Fatal when a request is still queued.
  ~CombinerLock();
  CombinerLock(const CombinerLock&) = delete;
  CombinerLock& operator=(const CombinerLock&) = delete;

  // Runs fn(arg) exactly once under the lock, on this or another thread,
  // and returns its result.
  long ExecuteLocked(long (*fn)(void*), void* arg);

  // The typed forms: fn takes the caller's argument record and returns a
  // long or a pointer.
  template <typename Args>
  long ExecuteLocked(long (*fn)(Args*), Args* args) {
    Typed<long, Args> typed{fn, args};
    return ExecuteLocked(&Typed<long, Args>::Run, &typed);
  }
  template <typename Result, typename Args>
  Result* ExecuteLocked(Result* (*fn)(Args*), Args* args) {
    Typed<Result*, Args> typed{fn, args};
    return reinterpret_cast<Result*>(ExecuteLocked(&Typed<Result*, Args>::Run, &typed));
  }

 private:
  struct Request;

  // Calls a typed function through the untyped entry point.
  template <typename R, typename Args>
  struct Typed {
    R (*fn)(Args*);
    Args* args;
    static long Run(void* p) {
      Typed* t = static_cast<Typed*>(p);
      return (long)(t->fn(t->args));
    }
  };

  // Sleeps while no holder has woken the waiters since *done was seen 0.
  void Wait(Atomic32* done);
  // Counts a wake-up; whether a thread may be sleeping.
  bool WakeWaiters();

  // Bit 0: locked; other bits: the newest queued request. Acquire/release.
  AtomicWord queue_;
  // Bit 0: a thread may sleep; the other bits count wake-ups (+2 each).
  Atomic32 waiters_;
};

// A stack of up to n scheduling slots. The caller never pushes more than n
// slots and never pops without a slot pushed.
class FixedSlotStack {
 public:
  explicit FixedSlotStack(int n);
  // Fatal when slots remain.
  ~FixedSlotStack();
  FixedSlotStack(const FixedSlotStack&) = delete;
  FixedSlotStack& operator=(const FixedSlotStack&) = delete;

  void Push(base::scheduling::Slot slot);
  base::scheduling::Slot Pop();

 private:
  const int n_;
  AtomicWord* const array_;  // each cell 0 or a slot word; release/acquire
  Atomic32 height_;          // atomic
};

}  // namespace internal
}  // namespace thread

#endif  // THREAD_COMBINER_LOCK_H_
