#include "base/barrier.h"

#include "base/logging.h"

namespace {

bool IsZero(int* x) { return *x == 0; }

}  // namespace

bool Barrier::Block() {
  MutexLock l(&this->lock_);
  this->num_to_block_--;
  CHECK(this->num_to_block_ >= 0)
      << "Block() called too many times.  num_to_block_=" << num_to_block_
      << " out of total=" << num_to_exit_;
  this->lock_.Await(Condition(IsZero, &this->num_to_block_));
  this->num_to_exit_--;
  CHECK(this->num_to_exit_ >= 0);
  return this->num_to_exit_ == 0;
}
