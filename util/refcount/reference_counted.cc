#include "util/refcount/reference_counted.h"

#include "base/atomic_refcount.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "util/refcount/ref_tracker.h"

namespace util {

struct ReferenceCounted::TrackedState {
  explicit TrackedState(ReferenceCountedType t) : type(t) {}

  const ReferenceCountedType type;
  RefTracker tracker;
};

ReferenceCounted::ReferenceCounted() : ref_(1) {}

ReferenceCounted::ReferenceCounted(ReferenceCountedType type, const void* owner)
    : tracked_(type == UNTRACKED ? nullptr : new TrackedState(type)), ref_(1) {
  if (tracked_ != nullptr) tracked_->tracker.Add(owner);
}

ReferenceCounted::~ReferenceCounted() {
  CHECK_EQ(base::subtle::NoBarrier_Load(&ref_), 0);
}

ReferenceCountedType ReferenceCounted::type() const {
  return tracked_ == nullptr ? UNTRACKED : tracked_->type;
}

void ReferenceCounted::Ref() const {
  CHECK_GE(base::subtle::NoBarrier_Load(&ref_), 1);
  base::RefCountInc(&ref_);
  CHECK(type() != TRACKED_STRICT) << "owner required for strict tracking";
}

bool ReferenceCounted::Unref() const {
  CHECK_GT(base::subtle::NoBarrier_Load(&ref_), 0);
  CHECK(type() != TRACKED_STRICT) << "owner required for strict tracking";
  return DropRef();
}

void ReferenceCounted::RefFor(const void* owner) const {
  CHECK_GE(base::subtle::NoBarrier_Load(&ref_), 1);
  base::RefCountInc(&ref_);
  if (tracked_ != nullptr) tracked_->tracker.Add(owner);
}

bool ReferenceCounted::UnrefFor(const void* owner) const {
  CHECK_GT(base::subtle::NoBarrier_Load(&ref_), 0);
  if (tracked_ != nullptr) tracked_->tracker.Remove(owner);
  return DropRef();
}

bool ReferenceCounted::DropRef() const {
  // The sole holder may skip the atomic decrement: nobody else can take a
  // new reference to an object only it can reach.
  if (!base::RefCountIsOne(&ref_) && base::RefCountDec(&ref_)) return false;
  base::subtle::NoBarrier_Store(&ref_, 0);
  delete this;
  return true;
}

bool ReferenceCounted::RefIsUnique() const { return base::RefCountIsOne(&ref_); }

std::string ReferenceCounted::ListOwners() const {
  const int count = base::subtle::NoBarrier_Load(&ref_);
  int total = 0;
  std::string out;
  if (tracked_ != nullptr) out = tracked_->tracker.ListOwners(&total);
  if (count != total) StringAppendF(&out, "held %d times by untracked owners", count - total);
  return out;
}

}  // namespace util
