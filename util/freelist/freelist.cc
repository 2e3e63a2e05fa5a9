#include "util/freelist/freelist.h"

#include "base/commandlineflags.h"

DEFINE_bool(use_freelists, true,
            "If this is unset, all freelist functionality will be disabled. "
            "This is very useful for debugging memory leaks, as freelists "
            "will no longer show up as large allocations.");
DEFINE_bool(expensive_freelist_debug_check, false,
            "If this is set, all calls to Delete() on a FreeList in debug "
            "mode will do a check that the delete is permitted, i.e. not a "
            "double-deletion or deletion of an element not allocated from "
            "the list. This check is potentially very expensive, but will "
            "track down the silent memory corruption that otherwise happens "
            "when such an event occurs.");

ThreadSafeBufferFreeList::ThreadSafeBufferFreeList(int max_length, int buffer_size)
    : max_length_(max_length),
      buffer_size_(buffer_size),
      size_(0),
      list_(max_length > 0 ? new char*[max_length] : nullptr) {}

ThreadSafeBufferFreeList::~ThreadSafeBufferFreeList() {
  for (int i = 0; i < size_; ++i) delete[] list_[i];
  delete[] list_;
}

char* ThreadSafeBufferFreeList::New() {
  {
    MutexLock l(&mu_);
    if (size_ >= 1) return list_[--size_];
  }
  return new char[buffer_size_];
}

void ThreadSafeBufferFreeList::Delete(char* buffer) {
  if (buffer == nullptr) return;
  {
    MutexLock l(&mu_);
    if (size_ < max_length_) {
      list_[size_++] = buffer;
      return;
    }
  }
  delete[] buffer;
}
