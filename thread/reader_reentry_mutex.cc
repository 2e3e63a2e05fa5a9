#include "thread/reader_reentry_mutex.h"

#include <limits>

#include "base/logging.h"
#include "thread/threadlocal.h"

namespace thread {
namespace {

// The reader locks one thread holds on reader-reentry mutexes.
struct HeldLockList {
  static constexpr int kMaxEntries = 40;
  int count;
  struct Entry {
    ReaderReentryMutex* mu;
    int count;
  } entries[kMaxEntries];
};

HeldLockList* ThisThreadsList() {
  static ThreadLocal<HeldLockList>* const held_by_thread = new ThreadLocal<HeldLockList>;
  return held_by_thread->pointer();
}

// Changes this thread's count for mu by delta; returns the new count.
int ChangeLockCount(ReaderReentryMutex* mu, int delta) {
  HeldLockList* list = ThisThreadsList();
  for (int i = 0; i < list->count; ++i) {
    HeldLockList::Entry& e = list->entries[i];
    if (e.mu != mu) continue;
    // Counted in 64 bits: the destructor's delta of -2^31 must not wrap.
    const int64_t result = int64_t{e.count} + delta;
    if (result < 1) {
      e = list->entries[list->count - 1];
      list->entries[list->count - 1] = {nullptr, 0};
      --list->count;
    } else {
      e.count = static_cast<int>(result);
    }
    return result < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                     : static_cast<int>(result);
  }
  if (delta > 0) {
    if (list->count == HeldLockList::kMaxEntries) {
      LOG(FATAL) << "thread acquired too many distinct re-entrant read locks simultaneously";
    }
    list->entries[list->count++] = {mu, delta};
  }
  return delta;
}

}  // namespace

ReaderReentryMutex::~ReaderReentryMutex() {
  ChangeLockCount(this, std::numeric_limits<int>::min());
}

void ReaderReentryMutex::ReaderLock() {
  if (ChangeLockCount(this, 1) == 1) mu.ReaderLock();
}

void ReaderReentryMutex::ReaderUnlock() {
  const int new_count = ChangeLockCount(this, -1);
  CHECK(new_count >= 0) << "ReaderUnlock on lock not held by caller";
  if (new_count == 0) mu.ReaderUnlock();
}

bool ReaderReentryMutex::ReaderTryLock() {
  if (ChangeLockCount(this, 1) > 1) return true;
  if (mu.ReaderTryLock()) return true;
  ChangeLockCount(this, -1);
  return false;
}

}  // namespace thread
