// BarrierClosure joins several completions: it is run once by each of n
// pieces of work and runs its own closure after the last of them.
//
//   Closure* barrier = NewBarrierClosure(3, done);
//   StartA(barrier); StartB(barrier); StartC(barrier);  // each runs it once
//
// The n-th run, on whichever thread makes it, deletes the barrier and then
// runs done on that thread; the earlier runs only count down. Runs may come
// from several threads at once. A barrier is not repeatable: it must be run
// exactly n times, and it cannot be registered where a repeatable callback
// is required.
#ifndef BASE_BARRIER_CLOSURE_H_
#define BASE_BARRIER_CLOSURE_H_

#include "base/atomicops.h"
#include "base/callback.h"

class BarrierClosure : public Closure {
 public:
  // done runs after the n-th run.
  BarrierClosure(int n, Closure* done) : done_(done), left_(n) {}
  BarrierClosure(const BarrierClosure&) = delete;
  BarrierClosure& operator=(const BarrierClosure&) = delete;

  void CheckIsRepeatable() const override;
  void Run() override;

 private:
  Closure* const done_;
  AtomicWord left_;  // runs still to come; atomic, full barrier on each run
};

// A barrier for N runs that will run done. N = 0 runs done at once and
// returns null; a negative N fails an assertion.
Closure* NewBarrierClosure(int N, Closure* done);

#endif  // BASE_BARRIER_CLOSURE_H_
