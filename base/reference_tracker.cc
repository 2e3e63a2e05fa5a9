#include "base/reference_tracker.h"

#include <utility>

#include "base/macros.h"
#include "base/raw_logging.h"
#include "base/stacktrace.h"

namespace base {

ATTRIBUTE_NOINLINE void ReferenceTracker::Ref(const void* holder) {
  void* stack[30];
  const int depth = GetStackTrace(stack, 30, 1);
  std::vector<void*> trace(stack, stack + depth);
  SpinLockHolder l(&lock_);
  if (!refs_.emplace(holder, std::move(trace)).second) {
    RAW_LOG(FATAL, "Already have a ref from %p", holder);
  }
}

void ReferenceTracker::Unref(const void* holder) {
  SpinLockHolder l(&lock_);
  if (refs_.erase(holder) == 0) RAW_LOG(FATAL, "No ref from %p", holder);
}

void ReferenceTracker::GetReferenceTraces(std::vector<std::vector<void*>>* traces) const {
  SpinLockHolder l(&lock_);
  for (const auto& [holder, trace] : refs_) traces->push_back(trace);
}

}  // namespace base
