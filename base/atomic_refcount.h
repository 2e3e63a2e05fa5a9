// Reference counts on Atomic32 and AtomicWord words, for objects shared
// between threads and deleted by their last holder:
//
//   base::RefCountInc(&obj->refs);
//   ...
//   if (!base::RefCountDec(&obj->refs)) delete obj;   // the count hit zero
//
// An increment carries no barrier beyond its locked instruction; a
// decrement is a full barrier, so every holder's writes come before the
// count drops and before the last holder deletes the object. A count
// changed by zero or less is a failed CHECK.
#ifndef BASE_ATOMIC_REFCOUNT_H_
#define BASE_ATOMIC_REFCOUNT_H_

#include "base/atomicops.h"
#include "base/logging.h"

namespace base {

inline void RefCountIncN(volatile Atomic32* count, Atomic32 increment) {
  CHECK_GT(increment, 0);
  subtle::NoBarrier_AtomicIncrement(count, increment);
}
inline void RefCountIncN(volatile AtomicWord* count, AtomicWord increment) {
  CHECK_GT(increment, 0);
  subtle::NoBarrier_AtomicIncrement(count, increment);
}

// True while the new count is not zero.
inline bool RefCountDecN(volatile Atomic32* count, Atomic32 decrement) {
  CHECK_GT(decrement, 0);
  return subtle::Barrier_AtomicIncrement(count, -decrement) != 0;
}
inline bool RefCountDecN(volatile AtomicWord* count, AtomicWord decrement) {
  CHECK_GT(decrement, 0);
  return subtle::Barrier_AtomicIncrement(count, -decrement) != 0;
}

inline void RefCountInc(volatile Atomic32* count) { RefCountIncN(count, 1); }
inline void RefCountInc(volatile AtomicWord* count) { RefCountIncN(count, 1); }
inline bool RefCountDec(volatile Atomic32* count) {
  return RefCountDecN(count, 1);
}
inline bool RefCountDec(volatile AtomicWord* count) {
  return RefCountDecN(count, 1);
}

inline bool RefCountIsOne(const volatile Atomic32* count) {
  return subtle::Acquire_Load(count) == 1;
}

}  // namespace base

#endif  // BASE_ATOMIC_REFCOUNT_H_
