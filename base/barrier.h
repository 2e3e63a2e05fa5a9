// Barrier: a fixed number of threads meet; each Block() returns only after
// the last of them has arrived.
//
//   Barrier* barrier = new Barrier(n);
//   // in each of the n threads:
//   if (barrier->Block()) delete barrier;   // true for exactly one thread
//
// The barrier must not be destroyed before Block() returned true: the other
// threads may still be inside their Block(). Thread-safe.
#ifndef BASE_BARRIER_H_
#define BASE_BARRIER_H_

#include "base/mutex.h"

class Barrier {
 public:
  explicit Barrier(int num_threads)
      : num_to_block_(num_threads), num_to_exit_(num_threads) {}
  Barrier(const Barrier&) = delete;
  Barrier& operator=(const Barrier&) = delete;

  // Waits for all threads; true for the last one to leave, which may
  // delete the barrier. More calls than threads is fatal.
  bool Block();

 private:
  Mutex lock_;
  int num_to_block_;  // guarded by lock_; threads still to arrive
  int num_to_exit_;   // guarded by lock_; threads still to leave
};

#endif  // BASE_BARRIER_H_
