#include "base/thread_identity.h"

#include <pthread.h>
#include <string.h>

#include <new>

#include "base/low_level_alloc.h"
#include "base/once.h"
#include "base/per_thread_sem.h"
#include "base/raw_logging.h"
#include "base/spinlock.h"

namespace base {
namespace subtle {

static_assert(sizeof(SpinLock) ==
                  sizeof(ThreadIdentity::SchedulerState::association_lock_) &&
                  alignof(SpinLock) <= 4,
              "the association lock's storage holds a SpinLock");

namespace internal {

__thread ThreadIdentity* thread_identity_ptr = nullptr;

}  // namespace internal

namespace {

using internal::thread_identity_ptr;

// Records of exited threads, ready for reuse.
SpinLock freelist_lock(base::LINKER_INITIALIZED);
ThreadIdentity* thread_identity_freelist = nullptr;  // guarded by freelist_lock

TavrelOnceType init_thread_identity_key_once = TAVREL_ONCE_INIT;
pthread_key_t thread_identity_key;
Atomic32 identity_key_created = 0;

// Runs at thread exit: the record goes back on the free list.
void ReclaimThreadIdentity(void* record) {
  ThreadIdentity* identity = static_cast<ThreadIdentity*>(record);
  thread_identity_ptr = nullptr;
  SpinLockHolder h(&freelist_lock);
  identity->next = thread_identity_freelist;
  thread_identity_freelist = identity;
}

void AllocateThreadIdentityKey() {
  pthread_key_create(&thread_identity_key, ReclaimThreadIdentity);
  Release_Store(&identity_key_created, 1);
}

ThreadIdentity* NewThreadIdentity() {
  ThreadIdentity* identity = nullptr;
  {
    SpinLockHolder h(&freelist_lock);
    if (thread_identity_freelist != nullptr) {
      identity = thread_identity_freelist;
      thread_identity_freelist = identity->next;
    }
  }
  if (identity == nullptr) {
    identity = static_cast<ThreadIdentity*>(
        LowLevelAlloc::Alloc(sizeof(ThreadIdentity)));
  }
  memset(static_cast<void*>(identity), 0, sizeof(ThreadIdentity));
  TavrelOnceInit(&init_thread_identity_key_once, AllocateThreadIdentityKey);
  pthread_setspecific(thread_identity_key, identity);
  return identity;
}

}  // namespace

ThreadIdentity* internal::GenerateThreadIdentity() {
  ThreadIdentity* identity = NewThreadIdentity();
  base::internal::PerThreadSem::Init(identity);
  new (identity->scheduler_state.association_lock_) SpinLock();
  AssociateThreadIdentityWithCurrent(identity);
  return identity;
}

void AssociateThreadIdentityWithCurrent(ThreadIdentity* identity) {
  RAW_CHECK(identity == nullptr || thread_identity_ptr == nullptr,
            "identity already present");
  thread_identity_ptr = identity;
}

}  // namespace subtle
}  // namespace base
