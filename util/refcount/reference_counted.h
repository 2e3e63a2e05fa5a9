// ReferenceCounted, the base class of objects that several holders share
// and that the last holder's release deletes. The count is 1 when the
// constructor returns (the creator's reference):
//
//   class Shared : public util::ReferenceCounted { ... };
//   Shared* s = new Shared;   // count 1
//   s->Ref();                 // a second holder
//   s->Unref();               // false: still held
//   s->Unref();               // true: deleted
//
// For diagnosis an object can be created tracked: references taken with
// RefFor(owner) are recorded with the stack that took them, and
// ListOwners() tells who holds the object. A TRACKED_STRICT object accepts
// only the owner-naming calls. Nothing but the last release may delete an
// object: its destructor insists on a count of 0.
//
// Thread-safe: any thread may take and drop references at any time.
#ifndef UTIL_REFCOUNT_REFERENCE_COUNTED_H_
#define UTIL_REFCOUNT_REFERENCE_COUNTED_H_

#include <memory>
#include <string>

#include "base/atomicops.h"

namespace util {

class RefTracker;

// How a ReferenceCounted object records its owners.
enum ReferenceCountedType {
  UNTRACKED = 0,       // the count is all there is
  TRACKED = 1,         // RefFor owners recorded; plain Ref/Unref allowed
  TRACKED_STRICT = 2,  // every reference must name its owner
};

// Base class of shared objects with an atomic count and optional owner
// tracking.
class ReferenceCounted {
 public:
  // Untracked, count 1.
  ReferenceCounted();
  // Tracked as type says (UNTRACKED makes no tracking state); owner is
  // recorded as the holder of the first reference.
  ReferenceCounted(ReferenceCountedType type, const void* owner);
  ReferenceCounted(const ReferenceCounted&) = delete;
  ReferenceCounted& operator=(const ReferenceCounted&) = delete;
  // Fatal unless the count is 0, that is unless the last Unref deletes.
  virtual ~ReferenceCounted();

  // Takes a reference without naming an owner; fatal on a TRACKED_STRICT
  // object.
  void Ref() const;
  // Drops a reference taken without an owner; true when this call deleted
  // the object. Fatal on a TRACKED_STRICT object.
  bool Unref() const;
  // Takes a reference for owner, recorded when the object is tracked.
  void RefFor(const void* owner) const;
  // Drops a reference of owner; on a tracked object, an owner that holds
  // none is fatal. True when this call deleted the object.
  bool UnrefFor(const void* owner) const;

  // Who holds the object: a block per tracked owner, then "held N times by
  // untracked owners" for the references no entry accounts for.
  std::string ListOwners() const;
  // True when the count reads exactly 1, so the caller (a holder) has the
  // object to itself and may change it in place.
  bool RefIsUnique() const;
  ReferenceCountedType type() const;

  // What a tracked object keeps beside its count.
  struct TrackedState;

 private:
  // Drops one reference after the callers' checks; deletes at zero.
  bool DropRef() const;

  const std::unique_ptr<TrackedState> tracked_;  // null when untracked
  mutable volatile Atomic32 ref_;
};

}  // namespace util

#endif  // UTIL_REFCOUNT_REFERENCE_COUNTED_H_
