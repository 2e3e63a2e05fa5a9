#include "thread/epoch_gc.h"

#include "base/current_time.h"
#include "base/logging.h"

namespace {

int64_t NowMs() { return base::GetCurrentTimeNanos() / 1000000; }

}  // namespace

EpochGC::EpochGC() : epoch_(0), last_gc_ms_(0) {}

EpochGC::~EpochGC() { WaitForReadersToLeave(); }

long EpochGC::Enter() {
  MutexLock lock(&mu_);
  const int e = epoch_;
  ++epochs_[e].num_readers;
  return e;
}

void EpochGC::Leave(long epoch) {
  MutexLock lock(&mu_);
  const int x = epochs_[epoch].num_readers - 1;
  CHECK(x >= 0);
  epochs_[epoch].num_readers = x;
  if (x == 0 && epoch != epoch_) cv_.SignalAll();
}

void EpochGC::Delete(void (*fn)(const void*), const void* arg) {
  if (arg == nullptr) return;
  MutexLock lock(&mu_);
  Epoch& current = epochs_[epoch_];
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
  GarbageList ready;
  gc_mu_.Lock();
  mu_.Lock();
  last_gc_ms_ = NowMs();
  const int next = (epoch_ + 1) % 3;
  while (epochs_[next].num_readers != 0) cv_.Wait(&mu_);
  ready.Swap(epochs_[next].garbage);
  epochs_[next].num_pending = 0;
  epoch_ = next;
  mu_.Unlock();
  delete_mu_.Lock();
  gc_mu_.Unlock();
  while (FreeList* block = ready.RemoveFirst()) {
    for (int i = 0; i < block->size; ++i) block->entries[i].fn(block->entries[i].arg);
    delete block;
  }
  delete_mu_.Unlock();
}

void EpochGC::GCIfNecessary(int max_age_ms, int max_pending) {
  bool run;
  {
    MutexLock lock(&mu_);
    const int pending = epochs_[0].num_pending + epochs_[1].num_pending + epochs_[2].num_pending;
    run = pending > max_pending ||
          (max_age_ms != 2147483647 && NowMs() >= last_gc_ms_ + max_age_ms);
  }
  if (run) GC();
}

void EpochGC::WaitForReadersToLeave() {
  for (int i = 0; i < 3; ++i) GC();
}
