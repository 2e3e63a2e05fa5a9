#include "stats/ravlin/tagging/epoch_gc.h"

#include "base/callback.h"
#include "base/sysinfo.h"
#include "corevane/api/base/tavrel_syscalls.h"
#include "stats/ravlin/common/clock.h"
#include "stats/ravlin/common/ravlin_flags.h"
#include "strings/human_readable.h"
#include "strings/number_format.h"
#include "strings/strcat.h"
#include "strings/substitute.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace stats_ravlin {
namespace tagging {
namespace percpu = base::subtle::percpu;

namespace {

// Whether the kernel's restartable-sequence call offers the remote fence:
// call 5 at version 0.5 or later.
bool HasFastFence() {
  using corevane::api::base::TavrelSyscalls;
  return TavrelSyscalls::HaveVersion(TavrelSyscalls::TSYSCALL_RSEQ, 0, 5);
}

// The section counters are per-CPU slots ordered by fences that the race
// detector does not model. A section's end releases, and a retired epoch
// found empty acquires, what the protocol guarantees: everything a section
// did happens before the memory it could see is freed. The address is
// that of the counter handles, which nothing accesses atomically: the
// detector's release store of an atomic at the same address (the epoch, say)
// would replace what the sections released instead of adding to it.
inline void SectionEndsHappenBefore(const void* counters) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(counters));
#else
  (void)counters;
#endif
}
inline void AfterSectionsEnded(const void* counters) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(counters));
#else
  (void)counters;
#endif
}

std::string FormatCount(int n) { return SimpleItoaWithCommas(n); }
std::string FormatSeconds(double seconds) {
  return HumanReadableElapsedTime::ToShortString(seconds);
}

// Published with release order by CreateGCInstance.
std::atomic<EpochGC*> g_gc{nullptr};

}  // namespace

EpochGC::EpochGC()
    : num_cpus_(NumCPUs()),
      local_epochs_(new LocalEpoch[num_cpus_]),
      has_fast_fence_(percpu::IsFast() && HasFastFence()),
      last_gc_time_(common::Clock::Now()),
      pending_stats_(&FormatCount),
      gc_interval_stats_(&FormatSeconds) {
  counters_[0] = percpu::AllocHandle();
  counters_[1] = percpu::AllocHandle();
}

EpochGC::~EpochGC() {
  WaitForInProgressOperationsToLeave();
  percpu::FreeHandle(counters_[0]);
  percpu::FreeHandle(counters_[1]);
  for (ResultCallback<bool>* callback : callbacks_) delete callback;
}

int EpochGC::Enter() {
  int64 e = epoch_.load(std::memory_order_acquire);
  for (;;) {
    const int index = EpochIndex(e);
    const int cpu = percpu::AtomicIncrement(counters_[index], 1);
    LocalFenceIfNeeded(cpu);
    const int64 now = epoch_.load(std::memory_order_acquire);
    if (now == e) return index;
    // The epoch moved while this section announced itself: the collector
    // may have judged that epoch empty without seeing it.
    enter_retries_.fetch_add(1, std::memory_order_relaxed);
    percpu::AtomicIncrement(counters_[index], -1);
    e = now;
  }
}

void EpochGC::Leave(int epoch_index) {
  SectionEndsHappenBefore(counters_);
  percpu::AtomicIncrement(counters_[epoch_index], -1);
  if (waiting_.load() != 0) {
    MutexLock l(&mu_);
    waiting_.store(0);
  }
}

void EpochGC::LocalFenceIfNeeded(int cpu) {
  std::atomic<int64>& local = local_epochs_[cpu].value;
  const int64 l = local.load(std::memory_order_acquire);
  int64 g = epoch_.load(std::memory_order_acquire);
  if (g <= l) return;
  if (l == -1) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    g = epoch_.load(std::memory_order_acquire);
  }
  // Without a fast remote fence nobody would ever fence this CPU, so it
  // keeps -1 and runs the barrier at every entry.
  if (has_fast_fence_) local.store(g, std::memory_order_release);
}

void EpochGC::DeleteMany(void (*deleter)(void*), vorl::ArraySlice<void*> pointers) {
  MutexLock l(&mu_);
  auto& queue = pending_[EpochIndex(epoch_.load(std::memory_order_relaxed))];
  for (void* pointer : pointers) queue.emplace_back(deleter, pointer);
}

void EpochGC::ScheduleCallback(ResultCallback<bool>* callback) {
  MutexLock l(&mu_);
  callbacks_.push_back(callback);
}

bool EpochGC::TryGC() {
  MutexLock l(&mu_);
  return TryGCLocked();
}

bool EpochGC::TryGCLocked() {
  const int64 e = epoch_.load(std::memory_order_relaxed);
  const base::Time now = common::Clock::TimeNow();
  pending_stats_.AddSample(now, static_cast<int>(pending_[0].size() + pending_[1].size()));
  if (!EpochIsEmpty(e - 1)) {
    ++trygc_failures_;
    return false;
  }
  AfterSectionsEnded(counters_);
  auto& queue = pending_[EpochIndex(e - 1)];
  for (const auto& [deleter, pointer] : queue) {
    deleter(pointer);
    ++deleted_;
  }
  queue.clear();
  for (auto it = callbacks_.begin(); it != callbacks_.end();) {
    if ((*it)->Run()) {
      ++it;
    } else {
      delete *it;
      it = callbacks_.erase(it);
    }
  }
  epoch_.store(e + 1, std::memory_order_release);
  if (has_fast_fence_) {
    local_epochs_[percpu::GetCurrentCpu()].value.store(e + 1, std::memory_order_relaxed);
  }
  const double seconds = base::ToWallTime(now);
  gc_interval_stats_.AddSample(now, seconds - last_gc_time_);
  last_gc_time_ = seconds;
  return true;
}

bool EpochGC::EpochIsEmpty(int64 epoch) {
  if (!has_fast_fence_) {
    // Pairs with the barrier of every entry: a section whose increment is
    // not seen here has not read the unlinked memory yet.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return CountersSumToZero(epoch);
  }
  if (!CountersSumToZero(epoch)) return false;
  RemoteFenceIfNeeded(epoch);
  return CountersSumToZero(epoch);
}

int32 EpochGC::CounterSum(int index) const {
  // 32-bit arithmetic: one CPU's count may be negative, the sum is not.
  uint32 sum = 0;
  for (int cpu = 0; cpu < num_cpus_; ++cpu) {
    sum += static_cast<uint32>(
        __atomic_load_n(percpu::GetPointer(counters_[index], cpu), __ATOMIC_ACQUIRE));
  }
  return static_cast<int32>(sum);
}

bool EpochGC::CountersSumToZero(int64 epoch) const {
  return CounterSum(EpochIndex(epoch)) == 0;
}

void EpochGC::RemoteFenceIfNeeded(int64 epoch) {
  local_epochs_[percpu::GetCurrentCpu()].value.store(epoch_.load(std::memory_order_relaxed),
                                                     std::memory_order_relaxed);
  bool marked = false;
  for (int cpu = 0; cpu < num_cpus_; ++cpu) {
    std::atomic<int64>& local = local_epochs_[cpu].value;
    const int64 l = local.load(std::memory_order_relaxed);
    if (l != -1 && l <= epoch) {
      local.store(-1, std::memory_order_relaxed);
      ++cpus_found_inactive_;
      marked = true;
    }
  }
  if (marked) {
    ++fence_calls_;
    percpu::Fence();
  }
}

bool EpochGC::WaitingCleared(EpochGC* gc) { return gc->waiting_.load() == 0; }

void EpochGC::WaitForInProgressOperationsToLeave() {
  const int64 target = epoch_.load(std::memory_order_acquire) + 2;
  // Others may advance too: two advances past the call are enough, however
  // they came about.
  while (epoch_.load(std::memory_order_acquire) < target) {
    if (TryGC()) continue;
    MutexLock l(&mu_);
    waiting_.store(1);
    percpu::Fence();
    if (!TryGCLocked()) mu_.Await(Condition(&WaitingCleared, this));
  }
}

std::string EpochGC::DebugString() {
  MutexLock l(&mu_);
  const base::Time now = common::Clock::TimeNow();
  std::string out = strings::Substitute(
      "Current epoch: $0.  Rotating through $1 active epochs.  Enter() retries: $2.  "
      "TryGC() failures: $3.\n$4 entries have been deleted.  At most $5.\n"
      "Garbage was last collected $6 ago.\n"
      "The longest interval between garbage collection was $7.\n",
      epoch_.load(std::memory_order_relaxed), 2, enter_retries_.load(std::memory_order_relaxed),
      trygc_failures_, deleted_,
      pending_stats_.MaxMinHourEver(now, " deletions have been pending"),
      HumanReadableElapsedTime::ToShortString(base::ToWallTime(now) - last_gc_time_),
      gc_interval_stats_.MaxMinHourEver(now, ""));
  if (has_fast_fence_) {
    StrAppend(&out, "\nCalls to percpu::Fence(): ", fence_calls_,
              ".  CPUs found inactive: ", cpus_found_inactive_, "\nLocal epoch:");
    for (int cpu = 0; cpu < num_cpus_; ++cpu) {
      StrAppend(&out, " ", local_epochs_[cpu].value.load(std::memory_order_relaxed));
    }
  }
  for (int index = 0; index < 2; ++index) {
    StrAppend(&out, "\nEpoch ", index, ".  Pending deletions: ", pending_[index].size(),
              ".  Counter sum: ", CounterSum(index), ".  Per-core counters:");
    for (int cpu = 0; cpu < num_cpus_; ++cpu) {
      StrAppend(&out, " ",
                __atomic_load_n(percpu::GetPointer(counters_[index], cpu), __ATOMIC_RELAXED));
    }
  }
  out += "\n";
  return out;
}

EpochGC* CreateGCInstance() {
  EpochGC* gc = new EpochGC;
  g_gc.store(gc, std::memory_order_release);
  return gc;
}

EpochGC* GetGCInstance() { return g_gc.load(std::memory_order_acquire); }

void DeleteGCInstance() { delete g_gc.exchange(nullptr, std::memory_order_acq_rel); }

std::atomic<int64> GcTimestamp::last_update_{0};

int64 GcTimestamp::Touch() {
  const int64 u = last_update_.load(std::memory_order_relaxed);
  if (last_touched_.load(std::memory_order_relaxed) < u) {
    last_touched_.store(u, std::memory_order_relaxed);
  }
  return u;
}

void GcTimestamp::UpdateGlobalTimestamp() {
  const int64 now = base::ToUnixMillis(common::Clock::TimeNow());
  if (static_cast<double>(now) >
      static_cast<double>(last_update_.load(std::memory_order_relaxed)) +
          FLAGS_ravlin_ranking_generation_period_in_secs * 1000) {
    last_update_.store(now, std::memory_order_relaxed);
  }
}

int64 GcTimestamp::Horizon(base::Time now, bool short_horizon) {
  if (now == base::InfiniteFuture()) return 0x7FFFFFFFFFFFFFFE;
  const double horizon_seconds = short_horizon ? FLAGS_ravlin_id_short_gc_horizon_in_secs
                                               : FLAGS_ravlin_id_long_gc_horizon_in_secs;
  return static_cast<int64>(static_cast<double>(base::ToUnixMillis(now)) -
                            1000 * horizon_seconds);
}

}  // namespace tagging
}  // namespace stats_ravlin
