#include "corevane/api/base/rcu.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/current_time.h"
#include "base/logging.h"
#include "base/raw_logging.h"
#include "base/sysinfo.h"
#include "corevane/api/base/futex.h"

namespace corevane {
namespace api {
namespace base {
namespace rcu {

using ::base::subtle::percpu::AllocHandle;
using ::base::subtle::percpu::AtomicIncrement;
using ::base::subtle::percpu::CompareAndSwapCheck;
using ::base::subtle::percpu::FreeHandle;
using ::base::subtle::percpu::GetCurrentCpu;
using ::base::subtle::percpu::GetPointer;
using ::base::subtle::percpu::Handle;
using ::base::subtle::percpu::HandleFromInt;
using ::base::subtle::percpu::IntFromHandle;
using ::base::subtle::percpu::StaticAllocHandle;

namespace {

// Domains waiting for the cleanup thread, linked through their entries.
LList<Domain> to_run;
Atomic32 cleanup_thread_spawned_ = 0;
SpinLock cleanup_thread_spinlock(::base::LINKER_INITIALIZED);

// The cleanup thread sleeps on the low half of to_run's head.
int* ToRunFutexWord() { return reinterpret_cast<int*>(to_run.raw()); }

void RunCallData(Domain::CallData call) { call.fn(call.arg); }

void DoNothing(void*) {}

}  // namespace

LeakyBucket::LeakyBucket(int64_t capacity, ::base::Duration interval,
                         ::base::Time (*now)(),
                         void (*sleep)(::base::Duration))
    : capacity_(capacity),
      tokens_(capacity),
      interval_(interval),
      now_(now),
      sleep_(sleep != nullptr ? sleep : &::base::SleepFor),
      last_refill_(now()) {}

void LeakyBucket::Wait() {
  while (tokens_ <= 0) {
    const ::base::Time now = now_();
    const ::base::Duration elapsed = now - last_refill_;
    if (elapsed >= interval_) {
      tokens_ = std::min(capacity_, tokens_ + elapsed / interval_);
      last_refill_ = now;
    } else {
      sleep_(interval_ - elapsed);
    }
  }
}

void LeakyBucket::Report(uint64_t used) {
  const int64_t left = tokens_ - static_cast<int64_t>(used);
  tokens_ = std::max(-capacity_, left);
}

// The process's cleanup thread: runs the queued domains' callbacks.
class CleanupThread {
 public:
  static void* Run(void*) {
    std::vector<Domain*> work, retry;
    LeakyBucket bucket(10, ::base::Milliseconds(5));
    for (;;) {
      for (Domain* d = to_run.PopAll(); d != nullptr;) {
        Domain* next = d->next();
        ::base::subtle::Release_Store(&d->enqueued_, 0);
        work.push_back(d);
        d = next;
      }
      // Pairs with the fence in Enqueue: a callback queued while the flag
      // still read 1 is seen in its pile below, or its queuer sees the
      // flag cleared and queues the domain again.
      std::atomic_thread_fence(std::memory_order_seq_cst);
      retry.clear();
      for (Domain* d : work) {
        bucket.Wait();
        uint64_t advances = 0;
        if (d->TryRunCallbacks(&advances)) {
          ::base::subtle::Barrier_AtomicIncrement(&d->pending_, -1);
        } else {
          retry.push_back(d);
        }
        bucket.Report(advances);
      }
      work.swap(retry);
      // Sleep until a domain is queued; retry the busy ones after 1 ms.
      if (to_run.begin() == nullptr) {
        timespec one_ms = {0, 1000000};
        Futex::WaitRelativeTimeout(ToRunFutexWord(), 0,
                                   work.empty() ? nullptr : &one_ms);
      }
    }
    return nullptr;
  }
};

Domain::Domain() : lock_(::base::scheduling::kSchedKernelOnly) {
  handles_[0] = AllocHandle();
  handles_[1] = AllocHandle();
  piles_[0].Init();
  piles_[1].Init();
  current_index_ = 0;
  cleanup_index_ = 0;
  enqueued_ = 0;
  pending_ = 0;
  linker_initialized_ = false;
  ::base::subtle::Release_Store(reinterpret_cast<volatile AtomicWord*>(&current_),
                                IntFromHandle(handles_[0]));
}

Domain::Domain(::base::LinkerInitialized)
    : lock_(::base::LINKER_INITIALIZED), linker_initialized_(true) {}

Domain::~Domain() {
  if (linker_initialized_) return;
  while (::base::subtle::Acquire_Load(&pending_) >= 1) {
    ::base::SleepFor(::base::Milliseconds(1));
  }
  SpinLockHolder l(&lock_);
  if (current_ != 0) {
    FreeHandle(handles_[0]);
    FreeHandle(handles_[1]);
  }
}

Domain::Token Domain::ReaderLock() {
  int64_t h = ::base::subtle::Acquire_Load(
      reinterpret_cast<const volatile AtomicWord*>(&current_));
  if (PREDICT_FALSE(h == 0)) return ReaderLockSlow();
  for (;;) {
    const int cpu = GetCurrentCpu();
    int64_t* slot = GetPointer(HandleFromInt(h), cpu);
    const int64_t count = __atomic_load_n(slot, __ATOMIC_RELAXED);
    // Counted only while h is still the current phase.
    if (CompareAndSwapCheck(cpu, slot, count, count + 1, &current_, h) == cpu) {
      return Token(HandleFromInt(h));
    }
    h = ::base::subtle::Acquire_Load(
        reinterpret_cast<const volatile AtomicWord*>(&current_));
  }
}

Domain::Token Domain::ReaderLockSlow() {
  SpinLockHolder l(&lock_);
  MaybeInitStaticHandles();
  const Handle h = handles_[current_index_];
  AtomicIncrement(h, 1);
  return Token(h);
}

void Domain::MaybeInitStaticHandles() {
  if (current_ != 0) return;
  handles_[0] = StaticAllocHandle();
  handles_[1] = StaticAllocHandle();
  piles_[0].Init(::base::LINKER_INITIALIZED);
  piles_[1].Init(::base::LINKER_INITIALIZED);
  current_index_ = 0;
  cleanup_index_ = 0;
  ::base::subtle::Release_Store(reinterpret_cast<volatile AtomicWord*>(&current_),
                                IntFromHandle(handles_[0]));
}

void Domain::CallRaw(void (*fn)(void*), void* arg) {
  if (!CleanupEnabled()) {
    RAW_LOG(FATAL, "Check %s failed: %s", "CleanupEnabled()",
            "did not call Domain::EnableCleanup");
  }
  QueueCallback(fn, arg);
  Enqueue();
}

void Domain::QueueCallback(void (*fn)(void*), void* arg) {
  // The callback joins the phase this thread reads in, which cannot be
  // cleaned before the thread has left it.
  const Token token = ReaderLock();
  int index;
  if (token.handle() == handles_[0]) {
    index = 0;
  } else if (token.handle() == handles_[1]) {
    index = 1;
  } else {
    RAW_LOG(FATAL, "Could not interpret token!");
    return;
  }
  piles_[index].Add(CallData{fn, arg});
  ReaderUnlock(token);
}

void Domain::Enqueue() {
  // The pile's stores before the flag's load: with the cleanup thread's
  // fence between its clearing of the flag and its look at the piles, one
  // of the two sides sees the other. Without it both could miss, leaving
  // the callback in its pile until the next call, unrun and unawaited.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (::base::subtle::NoBarrier_Load(&enqueued_) == 1) return;
  if (::base::subtle::Acquire_AtomicExchange(&enqueued_, 1) == 1) return;
  ::base::subtle::Barrier_AtomicIncrement(&pending_, 1);
  if (to_run.Push(this)) Futex::Wake(ToRunFutexWord(), 1);
}

bool Domain::TryRunCallbacks(uint64_t* advances) {
  *advances = 0;
  if (!lock_.TryLock()) return false;
  const bool done = TryRunCallbacksLocked(advances);
  lock_.Unlock();
  return done;
}

bool Domain::TryRunCallbacksLocked(uint64_t* advances) {
  MaybeInitStaticHandles();
  while (TryAdvance(advances) || TryCleanup()) {
  }
  return cleanup_index_ == current_index_;
}

bool Domain::TryAdvance(uint64_t* advances) {
  if (piles_[current_index_].empty()) return false;
  const int64_t next = 1 - current_index_;
  if (next == cleanup_index_) return false;  // the other phase still drains
  current_index_ = next;
  ::base::subtle::Release_Store(reinterpret_cast<volatile AtomicWord*>(&current_),
                                IntFromHandle(handles_[next]));
  ++*advances;
  // Every CPU sees the new phase before the old one's counters are summed.
  ::base::subtle::percpu::Fence();
  return true;
}

bool Domain::TryCleanup() {
  if (cleanup_index_ == current_index_) return false;
  const Handle old = handles_[cleanup_index_];
  int64_t readers = 0;
  for (int cpu : Range(NumCPUs())) {
    readers += __atomic_load_n(GetPointer(old, cpu), __ATOMIC_ACQUIRE);
  }
  if (readers != 0) return false;
  ANNOTATE_HAPPENS_AFTER(GracePeriodKey(old));
  piles_[cleanup_index_].Iterate(&RunCallData);
  cleanup_index_ = 1 - cleanup_index_;
  return true;
}

::base::Duration Domain::NextSynchronizeDelay(::base::Duration delay) {
  return std::min(::base::Milliseconds(2), delay * 2);
}

void Domain::Synchronize() {
  EnableCleanup();
  CallRaw(&DoNothing, nullptr);
  ::base::Duration delay = ::base::Microseconds(1);
  uint64_t advances;
  while (!TryRunCallbacks(&advances)) {
    ::base::SleepFor(delay);
    delay = NextSynchronizeDelay(delay);
  }
}

void Domain::EnableCleanup() {
  if (CleanupEnabled()) return;
  SpinLockHolder l(&cleanup_thread_spinlock);
  if (::base::subtle::NoBarrier_Load(&cleanup_thread_spawned_) != 0) return;
  pthread_t thr;
  CHECK(0 == pthread_create(&thr, __null, &CleanupThread::Run, __null));
  ::base::subtle::Release_Store(&cleanup_thread_spawned_, 1);
}

bool Domain::CleanupEnabled() {
  return ::base::subtle::Acquire_Load(&cleanup_thread_spawned_) != 0;
}

}  // namespace rcu
}  // namespace base
}  // namespace api
}  // namespace corevane
