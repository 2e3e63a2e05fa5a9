// The tag store's epoch collector. Every tag-store operation runs inside
// an epoch section; memory unlinked from the store's structures is queued
// with a deleter and released only after every section that might still
// see it has left:
//
//   RavlinEpochGCLock lock(GetGCInstance());   // Enter ... Leave
//   const Entry* e = table->Find(handle);      // safe until the lock ends
//   ...
//   GetGCInstance()->Delete(unlinked_entry);   // freed two advances later
//   GetGCInstance()->TryGC();                  // advance when possible
//
// Two epochs are active at a time. Sections count themselves in a per-CPU
// counter of their epoch's parity, so entering and leaving touch no shared
// cache line; an advance from e to e + 1 happens only when no section of
// e - 1 is left, and runs the deletions queued during e - 1. Where the
// kernel offers a fast remote fence, entering usually runs no memory
// barrier: the collector fences the CPUs that have not shown a recent
// epoch, and a CPU marked so runs a full barrier at its next entry.
// Without it, every entry runs a full barrier.
//
// Thread-safe. Enter, Leave and the GcTimestamp operations take no lock;
// the others take the collector's mutex. Deleters and callbacks run with
// that mutex held and must not call back into the collector. A section
// that never leaves stops all reclamation.
#ifndef STATS_RAVLIN_TAGGING_EPOCH_GC_H_
#define STATS_RAVLIN_TAGGING_EPOCH_GC_H_

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/integral_types.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/percpu.h"
#include "base/time/time.h"
#include "stats/ravlin/tagging/max_min_hour_ever_stats.h"
#include "util/vorl/array_slice.h"

template <typename R>
class ResultCallback;

namespace stats_ravlin {
namespace tagging {

class EpochGC {
 public:
  EpochGC();
  // Waits for the sections in progress and runs what they held back;
  // callbacks and deletions registered after that are dropped unrun.
  ~EpochGC();
  EpochGC(const EpochGC&) = delete;
  EpochGC& operator=(const EpochGC&) = delete;

  // Starts a section; returns the index (0 or 1) to pass to Leave.
  int Enter();
  void Leave(int epoch_index);

  // Queues object for deletion through its (virtual) destructor once no
  // section that may see it is left. Null is ignored.
  template <typename T>
  void Delete(T* object) {
    if (object == nullptr) return;
    void* pointer = object;
    DeleteMany(&Deleter<T>, vorl::ArraySlice<void*>(&pointer, 1));
  }
  // Queues deleter(p) for every pointer, for the current epoch.
  void DeleteMany(void (*deleter)(void*), vorl::ArraySlice<void*> pointers);

  // Runs callback at every advance; a callback that returns false is
  // deleted and runs no more. Takes ownership.
  void ScheduleCallback(ResultCallback<bool>* callback);

  // Advances the epoch when the retired one has no section left; false
  // (and a failure counted) otherwise.
  bool TryGC();

  // Returns once every section in progress at the call has left and the
  // deletions queued before the call have run.
  void WaitForInProgressOperationsToLeave();

  // The status text of the debug page.
  std::string DebugString();

 private:
  friend class EpochGCTestPeer;

  struct alignas(64) LocalEpoch {
    // The latest epoch the CPU is known to have fenced at, or -1 when it
    // must run a full barrier at its next entry.
    std::atomic<int64> value{-1};
  };

  template <typename T>
  static void Deleter(void* object) {
    delete static_cast<T*>(object);
  }
  static int EpochIndex(int64 epoch) { return static_cast<int>(epoch & 1); }
  static bool WaitingCleared(EpochGC* gc);

  bool TryGCLocked();
  bool EpochIsEmpty(int64 epoch);
  bool CountersSumToZero(int64 epoch) const;
  int32 CounterSum(int index) const;
  void LocalFenceIfNeeded(int cpu);
  void RemoteFenceIfNeeded(int64 epoch);

  // The global epoch; acquire loads, release stores, written under mu_.
  std::atomic<int64> epoch_{0};
  const int num_cpus_;
  // Sections in progress per CPU, by the parity of the epoch they entered
  // under; only their sum over the CPUs means anything.
  base::subtle::percpu::Handle counters_[2];
  std::unique_ptr<LocalEpoch[]> local_epochs_;  // num_cpus_ records
  const bool has_fast_fence_;

  Mutex mu_;
  std::vector<std::pair<void (*)(void*), void*>> pending_[2];  // guarded by mu_
  std::list<ResultCallback<bool>*> callbacks_;                 // guarded by mu_; owned
  std::atomic<int32> waiting_{0};  // 1 while a waiter sleeps; set and cleared under mu_
  std::atomic<int64> enter_retries_{0};  // relaxed
  int trygc_failures_ = 0;               // guarded by mu_
  int64 deleted_ = 0;                    // guarded by mu_
  double last_gc_time_;                  // guarded by mu_; wall-clock seconds
  int cpus_found_inactive_ = 0;          // guarded by mu_
  int fence_calls_ = 0;                  // guarded by mu_
  MaxMinHourEverStats<int> pending_stats_;         // guarded by mu_
  MaxMinHourEverStats<double> gc_interval_stats_;  // guarded by mu_
};

// The process's collector, created by the tag store's start-up.
EpochGC* CreateGCInstance();
EpochGC* GetGCInstance();
void DeleteGCInstance();

// An epoch section for a scope.
class RavlinEpochGCLock {
 public:
  explicit RavlinEpochGCLock(EpochGC* gc) : gc_(gc), epoch_index_(gc->Enter()) {}
  ~RavlinEpochGCLock() { gc_->Leave(epoch_index_); }
  RavlinEpochGCLock(const RavlinEpochGCLock&) = delete;
  RavlinEpochGCLock& operator=(const RavlinEpochGCLock&) = delete;

  // Fatal when this section belongs to another collector.
  void AssertHeld(EpochGC* gc) const { CHECK(gc == gc_); }

 private:
  EpochGC* const gc_;
  const int epoch_index_;
};

// The coarse last-touched time of tag-store entries, in milliseconds since
// the Unix epoch. Touches copy one process-wide stamp that
// UpdateGlobalTimestamp advances at most once per
// ravlin_ranking_generation_period_in_secs, so touching is one load and
// rarely a store. A pinned timestamp never expires. All relaxed atomics.
class GcTimestamp {
 public:
  static constexpr int64 kPinned = 0x7FFFFFFFFFFFFFFF;

  GcTimestamp() : last_touched_(last_update_.load(std::memory_order_relaxed)) {}

  // Moves the time up to the global stamp; returns the stamp.
  int64 Touch();
  void Pin() { last_touched_.store(kPinned, std::memory_order_relaxed); }
  void UnPin() {
    last_touched_.store(last_update_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
  int64 LastTouched() const { return last_touched_.load(std::memory_order_relaxed); }

  // Takes the stats-context clock's time when the period has passed.
  static void UpdateGlobalTimestamp();
  // Entries last touched before this expire: now less the short or long
  // horizon flag, or everything but pinned entries when now is
  // base::InfiniteFuture().
  static int64 Horizon(base::Time now, bool short_horizon);

 private:
  std::atomic<int64> last_touched_;
  static std::atomic<int64> last_update_;
};

}  // namespace tagging
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_TAGGING_EPOCH_GC_H_
