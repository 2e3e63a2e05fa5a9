#include "thread/combiner_lock.h"

#include "base/raw_logging.h"
#include "base/scheduling/scheduling_mode.h"
#include "base/spinlock_wait.h"

namespace thread {
namespace internal {
namespace {

// Waiters spin this many rounds before they start to sleep.
constexpr int kSpinsBeforeSleep = 10000;
// A holder runs at most this many requests before it stops refilling.
constexpr int kMaxCombined = 16;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

// One queued operation, on the stack of the thread that asked for it.
struct CombinerLock::Request {
  Request* next;
  Atomic32 done;  // 0 until run, then 1 (release store, acquire load)
  long (*fn)(void*);
  void* arg;
  long result;
};

CombinerLock::~CombinerLock() {
  RAW_CHECK(base::subtle::NoBarrier_Load(&queue_) == 0, "queue not empty");
}

long CombinerLock::ExecuteLocked(long (*fn)(void*), void* arg) {
  Request own;
  own.fn = fn;
  own.arg = arg;
  own.result = 0;
  bool queued = false;
  int passes = 0;
  AtomicWord batch;
  for (;;) {
    const AtomicWord v = base::subtle::NoBarrier_Load(&queue_);
    if ((v & 1) == 0) {
      if (base::subtle::Acquire_CompareAndSwap(&queue_, v, 1) == v) {
        batch = v;
        break;
      }
      continue;
    }
    if (!queued) {
      own.done = 0;
      own.next = reinterpret_cast<Request*>(v & ~AtomicWord{1});
      const AtomicWord mine = reinterpret_cast<AtomicWord>(&own) | 1;
      if (base::subtle::Release_CompareAndSwap(&queue_, v, mine) != v) continue;
      queued = true;
    }
    if (++passes > kSpinsBeforeSleep) Wait(&own.done);
    if (base::subtle::Acquire_Load(&own.done) == 1) return own.result;
    CpuRelax();
  }

  // This thread holds the lock: run the batch, newest first, and refill it
  // once from requests queued meanwhile.
  int refills = 2;
  int count = 0;
  Request* r = reinterpret_cast<Request*>(batch);
  while (r != nullptr) {
    Request* next = r->next;  // r may be gone once done is set
    r->result = r->fn(r->arg);
    base::subtle::Release_Store(&r->done, 1);
    r = next;
    ++count;
    if (r == nullptr && count < kMaxCombined) {
      --refills;
      if (refills != 0 && base::subtle::NoBarrier_Load(&queue_) != 1) {
        r = reinterpret_cast<Request*>(base::subtle::Acquire_AtomicExchange(&queue_, 1) &
                                       ~AtomicWord{1});
      }
    }
  }
  if (!queued) {
    own.result = fn(arg);
    ++count;
  }

  AtomicWord left;
  for (;;) {
    const AtomicWord e = base::subtle::NoBarrier_Load(&queue_);
    if (base::subtle::Release_CompareAndSwap(&queue_, e, e & ~AtomicWord{1}) == e) {
      left = e & ~AtomicWord{1};
      break;
    }
  }
  if ((left != 0 || count > 1) && WakeWaiters()) base::subtle::SpinLockWake(&waiters_, true);
  return own.result;
}

void CombinerLock::Wait(Atomic32* done) {
  const Atomic32 w = base::subtle::Acquire_Load(&waiters_);
  if ((w & 1) == 0 && base::subtle::Acquire_CompareAndSwap(&waiters_, w, w | 1) != w) return;
  if (base::subtle::Acquire_Load(done) == 1) return;
  base::subtle::SpinLockDelay(&waiters_, w | 1, 1, base::scheduling::kSchedKernelOnly);
}

bool CombinerLock::WakeWaiters() {
  for (;;) {
    const Atomic32 w = base::subtle::NoBarrier_Load(&waiters_);
    if (base::subtle::Release_CompareAndSwap(&waiters_, w, (w & ~1) + 2) == w) return (w & 1) != 0;
  }
}

FixedSlotStack::FixedSlotStack(int n) : n_(n), array_(new AtomicWord[n]()), height_(0) {}

FixedSlotStack::~FixedSlotStack() {
  RAW_CHECK(height_ == 0, "stack not empty");
  delete[] array_;
}

void FixedSlotStack::Push(base::scheduling::Slot slot) {
  const int h = base::subtle::NoBarrier_AtomicIncrement(&height_, 1);
  AtomicWord* cell = &array_[(n_ + h - 1) % n_];
  while (base::subtle::Release_CompareAndSwap(cell, 0, slot.AsWord()) != 0) CpuRelax();
}

base::scheduling::Slot FixedSlotStack::Pop() {
  const int h = base::subtle::NoBarrier_AtomicIncrement(&height_, -1);
  AtomicWord* cell = &array_[(n_ + h) % n_];
  for (;;) {
    const AtomicWord word = base::subtle::Acquire_AtomicExchange(cell, 0);
    if (word != 0) return base::scheduling::Slot::FromWord(word);
    CpuRelax();
  }
}

}  // namespace internal
}  // namespace thread
