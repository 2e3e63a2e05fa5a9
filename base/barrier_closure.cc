#include "base/barrier_closure.h"

#include <assert.h>

#include "base/atomic_refcount.h"
#include "base/logging.h"

void BarrierClosure::CheckIsRepeatable() const {
  LOG(FATAL) << "BarrierClosure is not a repeatable callback!";
}

void BarrierClosure::Run() {
  // assert(left_ >= 0), with the count read atomically: other runs change it.
  if (base::subtle::NoBarrier_Load(&left_) < 0) {
    __assert_fail("left_ >= 0", __FILE__, __LINE__, __PRETTY_FUNCTION__);
  }
  if (base::RefCountDec(&left_)) return;
  Closure* const done = done_;
  delete this;
  done->Run();
}

Closure* NewBarrierClosure(int N, Closure* done) {
  assert(N >= 0);
  if (N == 0) {
    done->Run();
    return nullptr;
  }
  return new BarrierClosure(N, done);
}
