// Runs a callable as one operation of a CombinerLock: the small bridge the
// fiber schedulers and domains use to write their combined operations as
// lambdas. Included only by .cc files.
#ifndef THREAD_LOCKED_CALL_H_
#define THREAD_LOCKED_CALL_H_

#include "thread/combiner_lock.h"

namespace thread {
namespace internal {

// Runs f() under lock, on whichever thread holds it.
template <typename F>
void RunLocked(CombinerLock* lock, F f) {
  lock->ExecuteLocked(+[](F* fn) -> long {
    (*fn)();
    return 0;
  }, &f);
}

}  // namespace internal
}  // namespace thread

#endif  // THREAD_LOCKED_CALL_H_
