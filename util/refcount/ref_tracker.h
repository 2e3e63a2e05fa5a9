// RefTracker records which owners hold references to a shared object and
// the call stack each owner took its first reference from, so that a leak
// or an over-release can be traced to its holder:
//
//   tracker.Add(this);                 // this holder took a reference
//   ...
//   int total;
//   LOG(INFO) << tracker.ListOwners(&total);
//   tracker.Remove(this);              // and let it go
//
// An owner is any address the caller chooses, usually that of the holding
// object. Thread-safe: the tracker's own mutex guards its entries; stacks
// are captured before the lock is taken and listings are formatted after
// it is released.
#ifndef UTIL_REFCOUNT_REF_TRACKER_H_
#define UTIL_REFCOUNT_REF_TRACKER_H_

#include <map>
#include <string>

#include "base/mutex.h"

namespace util {

// The owners of one reference-counted object.
class RefTracker {
 public:
  // One owner's record: its reference count and the stack of its first
  // reference, innermost first.
  struct StackTrace {
    static constexpr int kMaxDepth = 30;

    int count;
    bool ambiguous;  // the owner took a second reference; stack is of the first
    int depth;
    void* stack[kMaxDepth];
  };

  RefTracker() = default;
  RefTracker(const RefTracker&) = delete;
  RefTracker& operator=(const RefTracker&) = delete;
  // Entries that remain are discarded without complaint.
  ~RefTracker() = default;

  // Records one more reference held by owner, capturing the caller's stack
  // for an owner's first reference.
  void Add(const void* owner);
  // Forgets one reference of owner; an owner that holds none is fatal.
  void Remove(const void* owner);
  // One block per owner in ascending address order; *total receives the
  // number of references the entries account for.
  std::string ListOwners(int* total) const;

 private:
  mutable Mutex mu_;
  std::map<const void*, StackTrace> owners_;  // guarded by mu_
};

}  // namespace util

#endif  // UTIL_REFCOUNT_REF_TRACKER_H_
