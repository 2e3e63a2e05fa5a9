// A debugging aid for reference counts: remembers, for each holder of a
// reference, the stack at which it took it, so that a leaked or doubled
// reference can be traced to its taker.
//
//   tracker.Ref(this);      // where this holder takes its reference
//   ...
//   tracker.Unref(this);
//   std::vector<std::vector<void*>> traces;
//   tracker.GetReferenceTraces(&traces);   // who still holds one
//
// Thread-safe: the stack is captured outside the lock.
#ifndef BASE_REFERENCE_TRACKER_H_
#define BASE_REFERENCE_TRACKER_H_

#include <map>
#include <vector>

#include "base/spinlock.h"

namespace base {

class ReferenceTracker {
 public:
  ReferenceTracker() = default;
  ReferenceTracker(const ReferenceTracker&) = delete;
  ReferenceTracker& operator=(const ReferenceTracker&) = delete;

  // Records the caller's stack (up to 30 frames) for holder; a holder
  // that already has a reference is a fatal raw log.
  void Ref(const void* holder);
  // Forgets holder's reference; a holder without one is a fatal raw log.
  void Unref(const void* holder);
  // Appends the stack of every current holder, in ascending order of
  // holder address.
  void GetReferenceTraces(std::vector<std::vector<void*>>* traces) const;

 private:
  mutable SpinLock lock_;
  std::map<const void*, std::vector<void*>> refs_;  // guarded by lock_
};

}  // namespace base

#endif  // BASE_REFERENCE_TRACKER_H_
