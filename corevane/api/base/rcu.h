// RCU domains: read-copy-update over per-CPU counters. Readers enter and
// leave with one per-CPU increment each and never block; writers queue
// callbacks that run once every reader that might still see the old data
// has left, or wait for such a grace period.
//
//   static rcu::Domain domain(base::LINKER_INITIALIZED);
//   rcu::Domain::EnableCleanup();                 // once, before CallRaw
//   auto token = domain.ReaderLock();
//   Use(current_config);                          // never freed under us
//   domain.ReaderUnlock(token);
//   ...
//   Config* old = exchange(current_config, fresh);
//   domain.CallRaw(&DeleteConfig, old);           // or domain.Synchronize()
//
// Two reader phases alternate. New readers count in the current phase; a
// background cleanup thread (one per process, started on demand, never
// ending) flips the phase when callbacks wait, waits until the old phase's
// counters sum to zero over all CPUs, runs its callbacks, and repeats.
// Callbacks run on the cleanup thread or in Synchronize(), under the
// domain's spin lock, so they must not use the domain themselves. All
// operations are thread-safe.
#ifndef COREVANE_API_BASE_RCU_H_
#define COREVANE_API_BASE_RCU_H_

#include <cstdint>

#include "base/atomicops.h"
#include "base/dynamic_annotations.h"
#include "base/macros.h"
#include "base/percpu.h"
#include "base/spinlock.h"
#include "base/time/duration.h"
#include "base/time/time.h"
#include "corevane/api/base/pile.h"

namespace corevane {
namespace api {
namespace base {
namespace rcu {

template <typename T>
class LList;

// The link an element of an LList carries.
template <typename T>
class LListEntry {
 public:
  T* next() const { return next_; }

 private:
  friend class LList<T>;
  T* next_;
};

// A lock-free stack of elements linked through their LListEntry.
template <typename T>
class LList {
 public:
  // Pushes element; true when the list was empty before.
  bool Push(T* element) {
    T* head = __atomic_load_n(&head_, __ATOMIC_ACQUIRE);
    for (;;) {
      static_cast<LListEntry<T>*>(element)->next_ = head;
      if (__atomic_compare_exchange_n(&head_, &head, element, true,
                                      __ATOMIC_RELEASE, __ATOMIC_ACQUIRE)) {
        return head == nullptr;
      }
    }
  }
  // Takes the whole list.
  T* PopAll() { return __atomic_exchange_n(&head_, nullptr, __ATOMIC_ACQUIRE); }

  T* begin() const { return __atomic_load_n(&head_, __ATOMIC_ACQUIRE); }
  T* end() const { return nullptr; }
  T* const* raw() const { return &head_; }
  T** raw() { return &head_; }

 private:
  T* head_;  // zero-filled storage is the empty list
};

// Rate limit of the phase advances (each costs a fence to all CPUs): a
// bucket of tokens refilled by whole intervals. The clock is replaceable
// for tests.
class LeakyBucket {
 public:
  LeakyBucket(int64_t capacity, ::base::Duration interval,
              ::base::Time (*now)() = &::base::Now,
              void (*sleep)(::base::Duration) = nullptr);

  // Returns once a token is left, sleeping for refills.
  void Wait();
  // Takes used tokens, down to -capacity.
  void Report(uint64_t used);

  int64_t tokens() const { return tokens_; }

 private:
  const int64_t capacity_;
  int64_t tokens_;
  const ::base::Duration interval_;
  ::base::Time (*const now_)();
  void (*const sleep_)(::base::Duration);
  ::base::Time last_refill_;
};

class Domain : public LListEntry<Domain> {
 public:
  // A queued callback.
  struct CallData {
    void (*fn)(void*);
    void* arg;
  };

  // The phase a reader entered.
  class Token {
   public:
    explicit Token(::base::subtle::percpu::Handle handle) : handle_(handle) {}
    ::base::subtle::percpu::Handle handle() const { return handle_; }
    // Leaves the phase, on whatever CPU the thread now runs.
    void DoUnlock() { ::base::subtle::percpu::AtomicIncrement(handle_, -1); }

   private:
    ::base::subtle::percpu::Handle handle_;
  };

  Domain();
  // For static objects: usable before constructors run (the storage is
  // zero); the handles and piles are set up on first use and never freed.
  explicit Domain(::base::LinkerInitialized);
  // A dynamic domain first waits until the cleanup thread is done with it.
  ~Domain();
  Domain(const Domain&) = delete;
  Domain& operator=(const Domain&) = delete;

  Token ReaderLock();
  void ReaderUnlock(Token token) {
    ANNOTATE_HAPPENS_BEFORE(GracePeriodKey(token.handle()));
    token.DoUnlock();
  }

  // Queues fn(arg) to run after every current reader has left. Fatal
  // unless EnableCleanup() was called.
  void CallRaw(void (*fn)(void*), void* arg);

  // Returns after a full grace period (starting the cleanup thread).
  void Synchronize();

  // Starts the process's cleanup thread unless it runs.
  static void EnableCleanup();
  static bool CleanupEnabled();

  // Advances and cleans as far as the readers allow; true when nothing is
  // outstanding. False at once when another thread holds the domain. The
  // number of phase advances goes to *advances.
  bool TryRunCallbacks(uint64_t* advances);

  // The delay Synchronize sleeps after one of delay: doubled, at most 2 ms.
  static ::base::Duration NextSynchronizeDelay(::base::Duration delay);

 private:
  friend class CleanupThread;

  // The key under which a race detector learns that a phase's readers,
  // leaving, hand over to the cleaner that then finds the phase empty: a
  // sum over CPUs behind fences, which it cannot see. Not the counters
  // themselves, whose atomic stores would reset what it has learned.
  const void* GracePeriodKey(::base::subtle::percpu::Handle handle) const {
    return handle == handles_[1] ? &handles_[1] : &handles_[0];
  }
  Token ReaderLockSlow();
  void MaybeInitStaticHandles();  // lock_ held
  bool TryRunCallbacksLocked(uint64_t* advances);
  bool TryAdvance(uint64_t* advances);
  bool TryCleanup();
  void QueueCallback(void (*fn)(void*), void* arg);
  void Enqueue();

  // The current phase's handle as an integer; 0 until set up. Release
  // store, acquire load.
  int64_t current_;
  ::base::subtle::percpu::Handle handles_[2];  // reader counters per phase
  int64_t cleanup_index_;  // guarded by lock_
  int64_t current_index_;  // guarded by lock_
  Pile<CallData> piles_[2];
  // 1 while in the cleanup queue. Enqueue reads it after a sequentially
  // consistent fence; the cleanup thread clears it before one.
  AtomicWord enqueued_;
  Atomic32 pending_;  // queue entries not yet completed; full-barrier updates
  SpinLock lock_;
  bool linker_initialized_;
};

}  // namespace rcu
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_RCU_H_
