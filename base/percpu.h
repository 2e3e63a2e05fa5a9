// Per-CPU variables: one 64-bit slot per CPU behind one Handle, updated by
// the thread currently running on that CPU without locks and without
// atomic instructions.
//
//   static const Handle hits = StaticAllocHandle();
//   AtomicIncrement(hits, 1);               // on whatever CPU we run on
//   int64_t total = 0;
//   for (int cpu = 0; cpu < NumCPUs(); ++cpu) total += *GetPointer(hits, cpu);
//
// On a kernel with the corevane restartable-sequence extension every update
// is a short machine-code sequence that the kernel restarts when the thread
// is interrupted inside it (fast mode). Without the extension (every stock
// Linux kernel, Debian's included) the same operations run under per-CPU
// spin locks with all signals blocked (slow mode). The mode is chosen once
// per process, and set up per thread on its first per-CPU operation.
//
// Thread-safe: any thread may read any CPU's slot at any time; a CPU's
// slot changes only through the operations here.
#ifndef BASE_PERCPU_H_
#define BASE_PERCPU_H_

#include <cstdint>

#include "base/macros.h"

// The calling thread's CPU number: -1 before the thread's first per-CPU
// operation, -2 in slow mode, else (fast mode) kept current by the kernel.
extern "C" __thread int32_t percpu_rseq_internal_cpuid
    __attribute__((visibility("default")));

// The restartable sequences (see percpu_rseq_x86_64.S); the slot of CPU c
// of a handle h lies at h + c * 4096.
extern "C" {
int RseqFunction_PerCpuSpinLock(intptr_t handle);
int RseqFunction_PerCpuCmpxchg64(int cpu, int64_t* ptr, int64_t old_value,
                                 int64_t new_value);
int RseqFunction_PerCpuCmpxchgCheck64(int cpu, int64_t* ptr, int64_t old_value,
                                      int64_t new_value,
                                      const int64_t* check_ptr,
                                      int64_t check_value);
int RseqFunction_PerCpuAtomicIncrement(intptr_t handle, int64_t delta);
int RseqFunction_PerCpuSlab_Push(intptr_t handle, void* item);
void* RseqFunction_PerCpuSlab_Pop(intptr_t handle);
int RseqFunction_PerCpuReadCycleCounter(int64_t* out);
int32_t* rseq_fetch_cpu_pic();
extern char rseq_critical_region_start_internal[];
extern char rseq_critical_region_end_internal[];
extern char rseq_restart_address_internal[];
}

namespace base {
namespace subtle {
namespace percpu {

// Names one 8-byte slot per CPU: the address of CPU 0's slot.
enum class Handle : int64_t {};

inline int64_t IntFromHandle(Handle handle) {
  return static_cast<int64_t>(handle);
}
inline Handle HandleFromInt(int64_t value) { return static_cast<Handle>(value); }

// CPU c's slot lies this far from CPU c - 1's.
inline constexpr int64_t kCpuSlotStride = 4096;

inline int64_t* GetPointer(Handle handle, int cpu) {
  return reinterpret_cast<int64_t*>(IntFromHandle(handle) +
                                    cpu * kCpuSlotStride);
}

// Values of the calling thread's CPU word besides CPU numbers.
inline constexpr int kCpuIdUninitialized = -1;
inline constexpr int kCpuIdSlowMode = -2;

// The word as it is now: the kernel rewrites it under the thread's feet.
inline int RseqCpuId() {
  return __atomic_load_n(&percpu_rseq_internal_cpuid, __ATOMIC_RELAXED);
}

// Race-detector hooks and a compiler-only barrier; nothing at run time.
inline void TSANAcquire(const void*) {}
inline void TSANRelease(const void*) {}
inline void TSANMemoryBarrierOn(const void* p) {
  TSANAcquire(p);
  TSANRelease(p);
}
inline void CompilerBarrier() { __asm__ __volatile__("" ::: "memory"); }

namespace internal {
// Sets up the calling thread (and, the first time, the process); returns
// whether it uses the restartable sequences.
bool InitFastPerCpu();
}  // namespace internal

// Whether the calling thread uses the restartable sequences.
inline bool IsFast() {
  const int word = RseqCpuId();
  if (PREDICT_TRUE(word >= 0)) return true;
  if (word == kCpuIdSlowMode) return false;
  return internal::InitFastPerCpu();
}

// The CPU the calling thread runs on.
int GetCurrentCpu();
// The CPU word itself, without any set-up (fast mode only).
inline int GetCurrentCpuUnsafe() { return RseqCpuId(); }

// A handle whose slots are all 0; FreeHandle returns it for reuse.
Handle AllocHandle();
void FreeHandle(Handle handle);
// A handle from the never-freed static pool of 16384, for static objects;
// taking more is fatal.
Handle StaticAllocHandle();

// Adds delta to the calling CPU's slot; returns that CPU.
int AtomicIncrementSlow(Handle handle, int64_t delta);
inline int AtomicIncrementUnsafe(Handle handle, int64_t delta) {
  const int cpu =
      RseqFunction_PerCpuAtomicIncrement(IntFromHandle(handle), delta);
  TSANMemoryBarrierOn(GetPointer(handle, cpu));
  return cpu;
}
inline int AtomicIncrement(Handle handle, int64_t delta) {
  if (IsFast()) return AtomicIncrementUnsafe(handle, delta);
  return AtomicIncrementSlow(handle, delta);
}

// Stores new_value at ptr if the caller runs on cpu and *ptr holds
// old_value (and, for the Check forms, *check_ptr holds check_value).
// Returns cpu on success, the caller's CPU when that is not cpu (nothing
// stored), -1 on a value mismatch. check_ptr must not be null, except in
// CompareAndSwapCheckSlow, where null means no extra condition.
int CompareAndSwapCheckSlow(int cpu, int64_t* ptr, int64_t old_value,
                            int64_t new_value, const int64_t* check_ptr,
                            int64_t check_value);
inline int CompareAndSwapUnsafe(int cpu, int64_t* ptr, int64_t old_value,
                                int64_t new_value) {
  TSANMemoryBarrierOn(ptr);
  return RseqFunction_PerCpuCmpxchg64(cpu, ptr, old_value, new_value);
}
inline int CompareAndSwap(int cpu, int64_t* ptr, int64_t old_value,
                          int64_t new_value) {
  if (IsFast()) return CompareAndSwapUnsafe(cpu, ptr, old_value, new_value);
  return CompareAndSwapCheckSlow(cpu, ptr, old_value, new_value, nullptr, 0);
}
inline int CompareAndSwapCheckUnsafe(int cpu, int64_t* ptr, int64_t old_value,
                                     int64_t new_value,
                                     const int64_t* check_ptr,
                                     int64_t check_value) {
  TSANMemoryBarrierOn(ptr);
  return RseqFunction_PerCpuCmpxchgCheck64(cpu, ptr, old_value, new_value,
                                           check_ptr, check_value);
}
inline int CompareAndSwapCheck(int cpu, int64_t* ptr, int64_t old_value,
                               int64_t new_value, const int64_t* check_ptr,
                               int64_t check_value) {
  if (IsFast()) {
    return CompareAndSwapCheckUnsafe(cpu, ptr, old_value, new_value, check_ptr,
                                     check_value);
  }
  return CompareAndSwapCheckSlow(cpu, ptr, old_value, new_value, check_ptr,
                                 check_value);
}

// Reads the cycle clock and returns the CPU it was read on.
int ReadCycleCounterSlow(int64_t* out);

// Wait out the per-CPU critical sections running on every CPU, or on cpu
// (nothing for a CPU above 1023). Fast mode: the kernel interrupts them so
// that they start over; slow mode: each CPU's slow locks are taken and
// released.
void Fence();
void FenceCpu(int cpu);

// Withdraws the calling thread's registration; its next per-CPU operation
// sets it up again. For tearing threads away from their kernel state.
void UninitializePerCpuForTear();

// Tag of the constructors that take their handle from the static pool.
struct StaticAlloc {};

// A spin lock per CPU: Lock takes the lock of the CPU the caller runs on
// and returns that CPU, which Unlock needs even if the thread moved since.
class PerCpuSpinLock {
 public:
  explicit PerCpuSpinLock(StaticAlloc) : handle_(StaticAllocHandle()) {}
  PerCpuSpinLock(const PerCpuSpinLock&) = delete;
  PerCpuSpinLock& operator=(const PerCpuSpinLock&) = delete;

  int Lock();
  // Takes the lock of cpu by spinning (slow mode, and fences).
  int LockSlow(int cpu);
  void Unlock(int cpu);

  Handle handle() const { return handle_; }

 private:
  const Handle handle_;
};

// Holds a CPU's lock for a scope.
class PerCpuSpinLockHolder {
 public:
  explicit PerCpuSpinLockHolder(PerCpuSpinLock* lock)
      : lock_(lock), cpu_(lock->Lock()) {}
  ~PerCpuSpinLockHolder() { lock_->Unlock(cpu_); }
  PerCpuSpinLockHolder(const PerCpuSpinLockHolder&) = delete;
  PerCpuSpinLockHolder& operator=(const PerCpuSpinLockHolder&) = delete;

  int CpuHeld() const { return cpu_; }

 private:
  PerCpuSpinLock* const lock_;
  const int cpu_;
};

// The lock of per-CPU slabs in slow mode (percpu_types.h); it exists from
// the first slow set-up on.
extern PerCpuSpinLock* slab_slow_lock_;

}  // namespace percpu
}  // namespace subtle
}  // namespace base

#endif  // BASE_PERCPU_H_
