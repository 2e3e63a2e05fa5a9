#include "base/blocking_counter.h"

#include "base/logging.h"

namespace {

bool IsZero(int* x) { return *x == 0; }

}  // namespace

bool BlockingCounter::DecrementCount() {
  MutexLock l(&lock_);
  count_--;
  CHECK(count_ >= 0) << "BlockingCounter::DecrementCount() called too many"
                     << " times.  count=" << count_;
  // The release wakes the waiter once the count is zero.
  return count_ == 0;
}

void BlockingCounter::Wait() {
  MutexLock l(&lock_);
  CHECK_GE(count_, 0);
  CHECK(num_waiting_ == 0) << "multiple threads called Wait()";
  num_waiting_++;
  lock_.Await(Condition(IsZero, &count_));
}
