#include "util/refcount/simple_reference_counted.h"

#include "base/atomic_refcount.h"
#include "base/logging.h"

void SimpleReferenceCounted::Ref() const { base::RefCountInc(&ref_); }

void SimpleReferenceCounted::Unref() const {
  // A member call through null is undefined, so the compiler may assume
  // this is never null; the empty asm hides the value from it and keeps
  // the check.
  const void* self = this;
  asm("" : "+r"(self));
  if (self == nullptr) LOG(FATAL) << "Unref called on NULL SimpleReferenceCounted";
  if (!base::RefCountDec(&ref_)) OnRefCountIsZero();
}

void SimpleReferenceCounted::OnRefCountIsZero() const { delete this; }
