// SimpleReferenceCounted, a light base class of shared objects: an atomic
// count starting at 1 and, when the count reaches 0, the virtual
// OnRefCountIsZero(), which deletes the object unless a derived class
// replaces it (for example to return the object to a pool).
//
//   class Context : public SimpleReferenceCounted { ... };
//   Context* c = new Context;   // count 1
//   c->Ref();
//   c->Unref();
//   c->Unref();                 // OnRefCountIsZero(): deleted
//
// The count is not checked: a Ref or Unref at count 0 is the caller's
// error. Thread-safe: any thread may take and drop references.
#ifndef UTIL_REFCOUNT_SIMPLE_REFERENCE_COUNTED_H_
#define UTIL_REFCOUNT_SIMPLE_REFERENCE_COUNTED_H_

#include "base/atomicops.h"

// Base class of shared objects without owner tracking.
class SimpleReferenceCounted {
 public:
  SimpleReferenceCounted() : ref_(1) {}
  SimpleReferenceCounted(const SimpleReferenceCounted&) = delete;
  SimpleReferenceCounted& operator=(const SimpleReferenceCounted&) = delete;
  virtual ~SimpleReferenceCounted() {}

  void Ref() const;
  // Drops a reference; OnRefCountIsZero() runs when it was the last. A
  // call through a null pointer is fatal.
  void Unref() const;

 protected:
  // Runs once the count has reached 0; deletes the object.
  virtual void OnRefCountIsZero() const;

 private:
  mutable volatile Atomic32 ref_;
};

#endif  // UTIL_REFCOUNT_SIMPLE_REFERENCE_COUNTED_H_
