#include "base/percpu.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "base/atomicops.h"
#include "base/cycleclock.h"
#include "base/once.h"
#include "base/raw_logging.h"
#include "base/spinlock.h"
#include "base/sysinfo.h"
#include "base/vlog_is_on.h"
#include "corevane/api/base/restartable_sequences.h"
#include "corevane/api/base/scoped_sigmask.h"

extern "C" {
__thread int32_t percpu_rseq_internal_cpuid = -1;
}

// Called by the restart handler for an address outside every sequence.
extern "C" __attribute__((visibility("hidden"), noreturn)) void
PerCpuRseqUnableToHandleRestart(void* address);

namespace base {
namespace subtle {
namespace percpu {
namespace {

using corevane::api::base::RestartableSequences;
using corevane::api::base::internal::ScopedSigmask;

// A fatal raw check reported at base/percpu:line; text is the condition as
// it reads in the report.
#define PERCPU_CHECK(condition, text, line, message)                       \
  do {                                                                     \
    if (PREDICT_FALSE(!(condition))) {                                     \
      base_raw_logging::RawLog(base_logging::FATAL, "base/percpu", line,   \
                               "Check %s failed: %s", text, message);      \
    }                                                                      \
  } while (0)

// Objects per group: one page of 8-byte slots per CPU.
constexpr int kObjectsPerGroup = 512;
constexpr int kStaticObjects = 16384;

// 0 once the process registered its critical region (fast), else 1.
Atomic32 per_cpu_init_status = 1;

TavrelOnceType init_per_cpu_once = TAVREL_ONCE_INIT;
TavrelOnceType percpu_allocator_init_once = TAVREL_ONCE_INIT;
TavrelOnceType slow_mode_once = TAVREL_ONCE_INIT;

// Blocks every signal for a scope.
class BlockAllSignals {
 public:
  BlockAllSignals() : mask_(SIG_SETMASK, ScopedSigmask::AllSignals()) {}

 private:
  ScopedSigmask mask_;
};

// A block of slots for num_cpus CPUs and at least n objects (rounded up to
// a multiple of 512, stored in *n_out), zero-filled, never unmapped.
char* AllocateBacking(int num_cpus, int n, int* n_out) {
  const int64_t rounded =
      n > 0 ? (int64_t{n} + kObjectsPerGroup - 1) / kObjectsPerGroup *
                  kObjectsPerGroup
            : 0;
  PERCPU_CHECK(rounded > 0, "n > 0", 139, "percpu-allocator: invalid size");
  const int64_t page = getpagesize();
  const int64_t bytes =
      (int64_t{num_cpus} * rounded * 8 + page - 1) / page * page;
  void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  PERCPU_CHECK(mem != MAP_FAILED, "mem != MAP_FAILED", 153,
               "percpu-allocator: mmap for object backing failed");
  *n_out = static_cast<int>(rounded);
  return static_cast<char*>(mem);
}

// Object i's handle in a block for num_cpus CPUs.
Handle GetBackingHandle(char* block, int num_cpus, int64_t i) {
  const int64_t group = i / kObjectsPerGroup;
  return HandleFromInt(reinterpret_cast<int64_t>(block) +
                       group * num_cpus * kCpuSlotStride +
                       (i % kObjectsPerGroup) * 8);
}

// The never-freed pool of handles for static objects. Zero-filled storage
// is its initial state.
struct StaticHandles {
  char* backing_;
  int max_objects_;
  int num_cpus_;
  AtomicWord next_;  // next free index, atomic

  void Init(int num_cpus, int n) {
    num_cpus_ = num_cpus;
    base::subtle::NoBarrier_Store(&next_, 0);
    backing_ = AllocateBacking(num_cpus, n, &max_objects_);
    PERCPU_CHECK(*reinterpret_cast<int64_t*>(backing_) == 0, "*backing_ == 0",
                 164, "percpu-allocator: object backing not allocated");
  }

  Handle Alloc() {
    const AtomicWord idx = base::subtle::NoBarrier_AtomicIncrement(&next_, 1) - 1;
    PERCPU_CHECK(idx < max_objects_, "idx < max_objects_", 170,
                 "percpu-allocator: invalid idx");
    return GetBackingHandle(backing_, num_cpus_, idx);
  }

  bool Contains(Handle handle) const {
    const char* p = reinterpret_cast<const char*>(IntFromHandle(handle));
    return backing_ != nullptr && p >= backing_ &&
           p < backing_ + int64_t{max_objects_} * num_cpus_ * 8;
  }
};

StaticHandles static_handles;

void InitPerCpuObjects() { static_handles.Init(NumCPUs(), kStaticObjects); }

SpinLock alloc_handle_lock_(base::LINKER_INITIALIZED);
// Free dynamic handles, LIFO; each free handle's CPU-0 slot links to the
// next. Guarded by alloc_handle_lock_.
int64_t handle_freelist_ = 0;

void EnqueueHandle(Handle handle) {
  *GetPointer(handle, 0) = handle_freelist_;
  handle_freelist_ = IntFromHandle(handle);
}

// Storage of the two slow-mode locks, built by the slow-mode set-up.
union LockStorage {
  constexpr LockStorage() : unused(0) {}
  char unused;
  PerCpuSpinLock lock;
};
constinit LockStorage cas_lock_storage_;
constinit LockStorage slab_slow_lock_storage_;
PerCpuSpinLock* const cas_lock_ = &cas_lock_storage_.lock;

void InitSlowMode() {
  new (&cas_lock_storage_.lock) PerCpuSpinLock(StaticAlloc());
  new (&slab_slow_lock_storage_.lock) PerCpuSpinLock(StaticAlloc());
}

void EnsureSlowModeInitialized() {
  BlockAllSignals blocked;
  TavrelOnceInit(&slow_mode_once, &InitSlowMode);
}

int32_t* CpuWord() { return &percpu_rseq_internal_cpuid; }

bool InitRestartableSequenceCpuId() {
  if (!RestartableSequences::SetThreadCpuIdAddress(CpuWord())) return false;
  PERCPU_CHECK(RseqCpuId() != kCpuIdUninitialized,
               "percpu_rseq_internal_cpuid != kCpuIdUninitialized", 236,
               "percpu: inconsistent RSEQ cpuid during initialization.\n");
  return true;
}

bool InitRestartableSequenceRegions() {
  return RestartableSequences::ExtensionExists() &&
         RestartableSequences::SetProcessCriticalRegion(
             rseq_critical_region_start_internal,
             rseq_critical_region_end_internal, rseq_restart_address_internal);
}

bool TryRestartableSequenceInit(bool regions) {
  if (regions && !InitRestartableSequenceRegions()) return false;
  return InitRestartableSequenceCpuId();
}

void InitPerCpuInternal() {
  if (TryRestartableSequenceInit(true)) {
    base::subtle::NoBarrier_Store(&per_cpu_init_status, 0);
    if (VLOG_IS_ON(1)) {
      base_raw_logging::RawLog(base_logging::INFO, "base/percpu", 326,
                               "percpu: using fast per-cpu extensions (RSEQ)");
    }
  }
  if (base::subtle::NoBarrier_Load(&per_cpu_init_status) == 1) {
    EnsureSlowModeInitialized();
  }
}

// Takes and releases lock's lock of cpu: waits out its holder.
struct FenceHelper {
  static void LockOn(PerCpuSpinLock* lock, int cpu) {
    PERCPU_CHECK(!IsFast(), "!IsFast()", 510,
                 "should never call this in Fast mode, we can't do cross cpu "
                 "locks with RSEQ");
    lock->LockSlow(cpu);
    lock->Unlock(cpu);
  }
};

void FenceTakeSpinlocks(int cpu) {
  FenceHelper::LockOn(slab_slow_lock_, cpu);
  FenceHelper::LockOn(cas_lock_, cpu);
}

void FenceInterruptCPUs(const cpu_set_t* set) {
  PERCPU_CHECK(IsFast(), "IsFast()", 501,
               "only safe to use RSEQ's Fence in fast mode");
  RestartableSequences::FenceSpecific(set);
}

// Relaxed access to slots that other CPUs may read at any time.
int64_t LoadSlot(const int64_t* slot) {
  return __atomic_load_n(slot, __ATOMIC_RELAXED);
}
void StoreSlot(int64_t* slot, int64_t value) {
  __atomic_store_n(slot, value, __ATOMIC_RELAXED);
}

}  // namespace

PerCpuSpinLock* slab_slow_lock_ = &slab_slow_lock_storage_.lock;

namespace internal {

bool InitFastPerCpu() {
  {
    BlockAllSignals blocked;
    TavrelOnceInit(&init_per_cpu_once, &InitPerCpuInternal);
  }
  const Atomic32 status = base::subtle::NoBarrier_Load(&per_cpu_init_status);
  if (status == 0 && RseqCpuId() == kCpuIdUninitialized) {
    PERCPU_CHECK(TryRestartableSequenceInit(false),
                 "TryRestartableSequenceInit(false)", 351,
                 "percpu: inconsistent init state between threads");
  }
  if (status == 1) percpu_rseq_internal_cpuid = kCpuIdSlowMode;
  return status == 0;
}

}  // namespace internal

int GetCurrentCpu() {
  const int word = RseqCpuId();
  if (word >= 0 && RestartableSequences::ExtensionExists()) return word;
  int cpu = sched_getcpu();
  if (PREDICT_FALSE(cpu < 0)) {
    base_raw_logging::RawLog(base_logging::FATAL, "./base/percpu_internal", 188,
                             "Check %s failed: %s", "cpu >= 0",
                             "percpu: sched_clock() failure");
  }
  // Slots exist for CPUs 0 to NumCPUs() - 1 only; a machine whose CPU
  // numbers have holes can report a larger one.
  const int n = NumCPUs();
  if (PREDICT_FALSE(cpu >= n)) cpu %= n;
  return cpu;
}

Handle StaticAllocHandle() {
  TavrelOnceInit(&percpu_allocator_init_once, &InitPerCpuObjects);
  return static_handles.Alloc();
}

Handle AllocHandle() {
  TavrelOnceInit(&percpu_allocator_init_once, &InitPerCpuObjects);
  const int num_cpus = NumCPUs();
  Handle handle;
  {
    SpinLockHolder l(&alloc_handle_lock_);
    if (handle_freelist_ != 0) {
      handle = HandleFromInt(handle_freelist_);
      handle_freelist_ = *GetPointer(handle, 0);
    } else {
      int objects;
      char* block = AllocateBacking(num_cpus, 1, &objects);
      for (int i = 1; i < objects; ++i) {
        EnqueueHandle(GetBackingHandle(block, num_cpus, i));
      }
      handle = GetBackingHandle(block, num_cpus, 0);
    }
  }
  for (int cpu = 0; cpu < num_cpus; ++cpu) StoreSlot(GetPointer(handle, cpu), 0);
  return handle;
}

void FreeHandle(Handle handle) {
  if (static_handles.Contains(handle)) return;
  SpinLockHolder l(&alloc_handle_lock_);
  EnqueueHandle(handle);
}

int AtomicIncrementSlow(Handle handle, int64_t delta) {
  BlockAllSignals blocked;
  const int cpu = cas_lock_->Lock();
  int64_t* slot = GetPointer(handle, cpu);
  StoreSlot(slot, LoadSlot(slot) + delta);
  cas_lock_->Unlock(cpu);
  return cpu;
}

int CompareAndSwapCheckSlow(int cpu, int64_t* ptr, int64_t old_value,
                            int64_t new_value, const int64_t* check_ptr,
                            int64_t check_value) {
  BlockAllSignals blocked;
  const int held = cas_lock_->Lock();
  int result;
  if (held != cpu) {
    result = held;
  } else if (check_ptr != nullptr &&
             __atomic_load_n(check_ptr, __ATOMIC_ACQUIRE) != check_value) {
    result = -1;
  } else if (__atomic_load_n(ptr, __ATOMIC_ACQUIRE) != old_value) {
    result = -1;
  } else {
    __atomic_store_n(ptr, new_value, __ATOMIC_RELEASE);
    result = cpu;
  }
  cas_lock_->Unlock(held);
  return result;
}

int ReadCycleCounterSlow(int64_t* out) {
  for (;;) {
    const int before = GetCurrentCpu();
    *out = CycleClock::Now();
    if (GetCurrentCpu() == before) return before;
  }
}

void Fence() {
  CompilerBarrier();
  if (IsFast()) {
    FenceInterruptCPUs(nullptr);
    return;
  }
  BlockAllSignals blocked;
  const int n = NumCPUs();
  for (int cpu = 0; cpu < n; ++cpu) FenceTakeSpinlocks(cpu);
}

void FenceCpu(int cpu) {
  CompilerBarrier();
  if (IsFast()) {
    if (GetCurrentCpu() == cpu) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &set);
    FenceInterruptCPUs(&set);
    return;
  }
  // Only CPUs with slots have locks to take.
  if (cpu < 0 || cpu >= NumCPUs()) return;
  BlockAllSignals blocked;
  FenceTakeSpinlocks(cpu);
}

void UninitializePerCpuForTear() {
  if (RseqCpuId() < 0) return;
  percpu_rseq_internal_cpuid = kCpuIdUninitialized;
  RestartableSequences::SetThreadCpuIdAddress(nullptr);
}

int PerCpuSpinLock::Lock() {
  if (IsFast()) {
    const int cpu = RseqFunction_PerCpuSpinLock(IntFromHandle(handle_));
    TSANAcquire(GetPointer(handle_, cpu));
    return cpu;
  }
  return LockSlow(GetCurrentCpu());
}

int PerCpuSpinLock::LockSlow(int cpu) {
  int64_t* slot = GetPointer(handle_, cpu);
  for (;;) {
    int64_t expected = 0;
    if (__atomic_compare_exchange_n(slot, &expected, 1, false,
                                    __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
      return cpu;
    }
  }
}

void PerCpuSpinLock::Unlock(int cpu) {
  __atomic_store_n(GetPointer(handle_, cpu), 0, __ATOMIC_RELEASE);
}

}  // namespace percpu
}  // namespace subtle
}  // namespace base

void PerCpuRseqUnableToHandleRestart(void* address) {
  base_raw_logging::RawLog(base_logging::FATAL, "base/percpu", 207,
                           "percpu-rseq: Unable to handle restart event at %p\n",
                           address);
  __builtin_unreachable();
}
