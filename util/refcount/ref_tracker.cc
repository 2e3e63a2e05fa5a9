#include "util/refcount/ref_tracker.h"

#include <utility>
#include <vector>

#include "base/debug_writers.h"
#include "base/logging.h"
#include "base/stack_dump.h"
#include "base/stacktrace.h"
#include "base/stringprintf.h"

namespace util {

// Not inlined: the captured stack starts in Add's caller.
__attribute__((noinline)) void RefTracker::Add(const void* owner) {
  StackTrace trace;
  trace.count = 1;
  trace.ambiguous = false;
  trace.depth = GetStackTrace(trace.stack, StackTrace::kMaxDepth, 1);
  MutexLock lock(&mu_);
  auto [existing, inserted] = owners_.emplace(owner, trace);
  if (!inserted) {
    CHECK_GE(existing->second.count, 1);
    existing->second.ambiguous = true;
    ++existing->second.count;
  }
}

void RefTracker::Remove(const void* owner) {
  MutexLock lock(&mu_);
  auto it = owners_.find(owner);
  CHECK(it != owners_.end()) << " owner not found in tracked refs";
  StackTrace* t = &it->second;
  CHECK_GE(t->count, 1);
  --t->count;
  if (t->count <= 0) owners_.erase(it);
}

std::string RefTracker::ListOwners(int* total) const {
  *total = 0;
  std::string out;
  std::vector<std::pair<const void*, StackTrace>> copy;
  {
    ReaderMutexLock lock(&mu_);
    copy.assign(owners_.begin(), owners_.end());
  }
  for (const auto& [owner, trace] : copy) {
    StringAppendF(&out, "===== owner %p =====\n", owner);
    if (trace.ambiguous) out += "reported stack trace may be incorrect (ambiguous owner)\n";
    if (trace.count != 1) StringAppendF(&out, "currently held %d times by owner\n", trace.count);
    DumpPCAndStackTrace(nullptr, trace.stack, trace.depth, DebugWriteToString, &out);
    *total += trace.count;
  }
  return out;
}

}  // namespace util
