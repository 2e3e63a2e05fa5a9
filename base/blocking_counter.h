// BlockingCounter: one thread waits until a number of events have happened.
//
//   BlockingCounter pending(n);
//   for (...) pool->Schedule([&] { Work(); pending.DecrementCount(); });
//   pending.Wait();
//
// Only one thread may ever wait on a counter. Thread-safe.
#ifndef BASE_BLOCKING_COUNTER_H_
#define BASE_BLOCKING_COUNTER_H_

#include "base/mutex.h"

class BlockingCounter {
 public:
  explicit BlockingCounter(int initial_count)
      : count_(initial_count), num_waiting_(0) {}
  BlockingCounter(const BlockingCounter&) = delete;
  BlockingCounter& operator=(const BlockingCounter&) = delete;

  // One event; returns whether it was the last. More events than the
  // initial count is fatal.
  bool DecrementCount();

  // Blocks until the count is zero; a second waiter is fatal.
  void Wait();

 private:
  Mutex lock_;
  int count_;        // guarded by lock_; events still expected
  int num_waiting_;  // guarded by lock_; 0 or 1
};

#endif  // BASE_BLOCKING_COUNTER_H_
