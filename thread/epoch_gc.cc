#include "thread/epoch_gc.h"

#include <stdint.h>

#include <unordered_set>

#include "base/condition.h"
#include "base/condvar.h"
#include "base/current_time.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/per_thread.h"
#include "util/vorl/circular_list.h"

namespace {

constexpr long kEpochMask = 3;

int64_t NowMs() { return base::GetCurrentTimeNanos() / 1000000; }

// A block of deferred deletions.
struct FreeList {
  static constexpr int kEntries = 60;
  FreeList* next;
  int size;
  struct Entry {
    void (*fn)(const void*);
    const void* arg;
  } entries[kEntries];
};
using GarbageList = CircularList<FreeList, &FreeList::next>;

// One thread's fast read sections on one Rep. Its address, with the two
// low bits clear, carries the epoch in a token.
struct alignas(8) EpochGCPerThread {
  EpochGC::Rep* rep;
  std::atomic<int> gc_waiting_epoch{-1};  // the epoch a GC waits for here, or -1
  std::atomic<int> count[3] = {};         // nesting depth per epoch
};

}  // namespace

struct EpochGC::Rep {
  struct Epoch {
    GarbageList garbage;  // recorded while this epoch was current
    int num_pending = 0;
    int num_readers = 0;  // inside this epoch through Enter
  };

  Rep* next = nullptr;     // in the list of Reps not in use
  int per_thread_key = 0;  // PerThread key of the EpochGCPerThread records
  Mutex mu;                // guards epochs, readers and changes of epoch_
  CondVar cv;              // with mu: a GC waits here for readers
  int64_t last_gc_ms = 0;
  Epoch epochs[3];
  Mutex gc_mu;      // serialises GC runs; taken before mu
  Mutex delete_mu;  // serialises the running of deletions
  std::unordered_set<EpochGCPerThread*> readers;
};

namespace {

Mutex epoch_gc_rep_mu(base::LINKER_INITIALIZED);
EpochGC::Rep* epoch_gc_rep_freelist = nullptr;  // guarded by epoch_gc_rep_mu

void WakeGC(EpochGC::Rep* rep, EpochGCPerThread* record) {
  MutexLock lock(&rep->mu);
  if (record->gc_waiting_epoch.load(std::memory_order_relaxed) != -1) rep->cv.SignalAll();
}

bool GCNotWaiting(EpochGCPerThread* record) {
  return record->gc_waiting_epoch.load(std::memory_order_relaxed) == -1;
}

// At the exit of a thread that read fast: leaves the reader set once no GC
// looks at the record any more.
void EpochGCPerThreadDestructor(void* arg) {
  EpochGCPerThread* record = static_cast<EpochGCPerThread*>(arg);
  EpochGC::Rep* rep = record->rep;
  rep->mu.Lock();
  rep->readers.erase(record);
  rep->cv.SignalAll();
  rep->mu.Await(Condition(&GCNotWaiting, record));
  rep->mu.Unlock();
  delete record;
}

// A reader with fast sections open in epoch e, or null.
EpochGCPerThread* EpochGCSomeReader(EpochGC::Rep* rep, int e) {
  for (EpochGCPerThread* r : rep->readers) {
    if (r->count[e].load(std::memory_order_acquire) != 0) return r;
  }
  return nullptr;
}

// Deletions recorded and not yet run, over all three epochs; rep->mu held.
int PendingDeletions(const EpochGC::Rep& rep) {
  const EpochGC::Rep::Epoch* e = rep.epochs;
  return e[0].num_pending + e[1].num_pending + e[2].num_pending;
}

}  // namespace

EpochGC::EpochGC() : epoch_(0) {
  {
    MutexLock lock(&epoch_gc_rep_mu);
    rep_ = epoch_gc_rep_freelist;
    if (rep_ != nullptr) {
      epoch_gc_rep_freelist = rep_->next;
      rep_->next = nullptr;
    } else {
      rep_ = new Rep;
      PerThread::Allocate(&rep_->per_thread_key, &EpochGCPerThreadDestructor);
    }
  }
  MutexLock lock(&rep_->mu);
  rep_->last_gc_ms = 0;
  per_thread_key_ = rep_->per_thread_key;
}

EpochGC::~EpochGC() {
  WaitForReadersToLeave();
  // Deletion functions may record deletions of their own, which the GCs
  // so far have not reached; none may stay in the Rep the next collector
  // takes over.
  for (;;) {
    {
      MutexLock lock(&rep_->mu);
      if (PendingDeletions(*rep_) == 0) break;
    }
    GC();
  }
  MutexLock lock(&epoch_gc_rep_mu);
  rep_->next = epoch_gc_rep_freelist;
  epoch_gc_rep_freelist = rep_;
}

long EpochGC::EnterFast() {
  void** slot = PerThread::Data(per_thread_key_);
  EpochGCPerThread* per_thread = static_cast<EpochGCPerThread*>(*slot);
  if (per_thread == nullptr) {
    per_thread = new EpochGCPerThread;
    per_thread->rep = rep_;
    *slot = per_thread;
    MutexLock lock(&rep_->mu);
    rep_->readers.insert(per_thread);
  }
  CHECK(this->rep_ == per_thread->rep);
  int e;
  for (;;) {
    e = epoch_.load(std::memory_order_relaxed);
    std::atomic<int>& count = per_thread->count[e];
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Acquire: reading the epoch a GC made current, the section also sees
    // every unlink recorded for deletion before that GC.
    if (epoch_.load(std::memory_order_acquire) == e) break;
    const int left = count.load(std::memory_order_relaxed) - 1;
    count.store(left, std::memory_order_relaxed);
    if (left == 0) WakeGC(rep_, per_thread);
  }
  const uintptr_t h = reinterpret_cast<uintptr_t>(per_thread);
  // Texts as the conditions read: the low bits of h are clear, e has none
  // above them.
  if ((h & kEpochMask) != 0) LOG(FATAL) << "Check failed: h & kEpochMask == 0 ";
  if ((e & ~kEpochMask) != 0) LOG(FATAL) << "Check failed: epoch & ~kEpochMask == 0 ";
  return static_cast<long>(h | static_cast<uintptr_t>(e));
}

void EpochGC::LeaveFast(long token) {
  const int e = static_cast<int>(token & kEpochMask);
  EpochGCPerThread* per_thread = reinterpret_cast<EpochGCPerThread*>(token - e);
  const int x = per_thread->count[e].load(std::memory_order_relaxed) - 1;
  CHECK(x >= 0);
  per_thread->count[e].store(x, std::memory_order_release);
  if (x != 0) return;
  if (e == epoch_.load(std::memory_order_relaxed) &&
      per_thread->gc_waiting_epoch.load(std::memory_order_relaxed) == -1) {
    return;
  }
  WakeGC(rep_, per_thread);
}

long EpochGC::Enter() {
  MutexLock lock(&rep_->mu);
  const int e = epoch_.load(std::memory_order_relaxed);
  ++rep_->epochs[e].num_readers;
  return e;
}

void EpochGC::Leave(long epoch) {
  MutexLock lock(&rep_->mu);
  const int x = rep_->epochs[epoch].num_readers - 1;
  CHECK(x >= 0);
  rep_->epochs[epoch].num_readers = x;
  if (x == 0 && epoch != epoch_.load(std::memory_order_relaxed)) rep_->cv.SignalAll();
}

void EpochGC::Delete(void (*fn)(const void*), const void* arg) {
  if (arg == nullptr) return;
  MutexLock lock(&rep_->mu);
  Rep::Epoch& current = rep_->epochs[epoch_.load(std::memory_order_relaxed)];
  FreeList* last = current.garbage.Last();
  if (last == nullptr || last->size == FreeList::kEntries) {
    last = new FreeList;
    last->size = 0;
    current.garbage.Append(last);
  }
  last->entries[last->size++] = FreeList::Entry{fn, arg};
  ++current.num_pending;
}

void EpochGC::GC() {
  Rep* rep = rep_;
  GarbageList ready;
  rep->gc_mu.Lock();
  rep->mu.Lock();
  rep->last_gc_ms = NowMs();
  const int next = (epoch_.load(std::memory_order_relaxed) + 1) % 3;
  // The fast readers of the oldest epoch; a missed wake-up costs a second.
  while (EpochGCPerThread* reader = EpochGCSomeReader(rep, next)) {
    reader->gc_waiting_epoch.store(next, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (reader->count[next].load(std::memory_order_acquire) != 0) {
      rep->cv.WaitWithTimeout(&rep->mu, int64_t{1000});
    }
    reader->gc_waiting_epoch.store(-1, std::memory_order_relaxed);
  }
  while (rep->epochs[next].num_readers != 0) rep->cv.Wait(&rep->mu);
  ready.Swap(rep->epochs[next].garbage);
  rep->epochs[next].num_pending = 0;
  epoch_.store(next, std::memory_order_release);
  // Pairs with the fence in EnterFast: a reader whose re-check still read
  // the epoch before this store has its count seen by every later scan.
  // The mutexes between this store and those scans order it only as
  // release and acquire, which does not order a store before a load.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  rep->mu.Unlock();
  rep->delete_mu.Lock();
  rep->gc_mu.Unlock();
  while (FreeList* block = ready.RemoveFirst()) {
    for (int i = 0; i < block->size; ++i) block->entries[i].fn(block->entries[i].arg);
    delete block;
  }
  rep->delete_mu.Unlock();
}

void EpochGC::GCIfNecessary(int max_age_ms, int max_pending) {
  bool run;
  {
    MutexLock lock(&rep_->mu);
    run = PendingDeletions(*rep_) > max_pending ||
          (max_age_ms != 2147483647 && NowMs() >= rep_->last_gc_ms + max_age_ms);
  }
  if (run) GC();
}

void EpochGC::WaitForReadersToLeave() {
  for (int i = 0; i < 3; ++i) GC();
}
