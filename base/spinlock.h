// SpinLock: the smallest lock, one 32-bit word, for short critical
// sections where Mutex is not used (the lock code's own bookkeeping,
// per-thread and per-CPU storage, allocator internals). An uncontended
// acquisition is one compare-and-swap; a contended one spins briefly
// (1000 reads on a multi-CPU machine, one on a single CPU), then sleeps on
// the word with a bounded futex wait. The acquirer of a contended lock
// records how long it waited, and the release reports that wait to
// contention profiling.
//
//   static SpinLock lock(base::LINKER_INITIALIZED);  // usable before main
//   SpinLockHolder h(&lock);
//
// A non-cooperative lock (the default for linker-initialised globals)
// disables the holder's cooperative rescheduling while it is held.
// Thread-safe; not reentrant.
#ifndef BASE_SPINLOCK_H_
#define BASE_SPINLOCK_H_

#include <cstdint>

#include "base/atomicops.h"
#include "base/macros.h"
#include "base/scheduling/scheduling_guard.h"
#include "base/scheduling/scheduling_mode.h"

class SpinLock {
 public:
  // A cooperative lock.
  SpinLock() : lockword_(kLockCooperativeBit) {}
  explicit SpinLock(base::scheduling::SchedulingMode mode)
      : lockword_(mode == base::scheduling::kSchedCoopAndKernel
                      ? kLockCooperativeBit
                      : 0) {}
  // For globals: writes nothing, so the zero-filled word is a free,
  // non-cooperative lock even before static initialisers run.
  explicit SpinLock(base::LinkerInitialized) {}
  SpinLock(base::LinkerInitialized, base::scheduling::SchedulingMode mode) {
    if (mode == base::scheduling::kSchedCoopAndKernel) {
      InitLinkerInitializedAndCooperative();
    }
  }
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  void Lock() {
    if (!TryLock()) SlowLock();
  }

  // Never blocks; true when the lock was taken.
  bool TryLock() {
    return (TryLockInternal(base::subtle::NoBarrier_Load(&lockword_), 0) &
            kLockHeldBit) == 0;
  }

  void Unlock() {
    const uint32_t v = static_cast<uint32_t>(
        base::subtle::NoBarrier_Load(&lockword_));
    base::subtle::Release_Store(&lockword_,
                                static_cast<Atomic32>(v & kLockCooperativeBit));
    if ((v & kLockReschedDisabledBit) != 0) {
      base::scheduling::SchedulingGuard::EnableRescheduling(true);
    }
    if (PREDICT_FALSE((v & kLockWaitField) != 0)) SlowUnlock(v);
  }

  // Whether anyone holds the lock (not necessarily the caller).
  bool IsHeld() const {
    return (base::subtle::NoBarrier_Load(&lockword_) & kLockHeldBit) != 0;
  }

  // The encoded wait since start_cycles: units of 128 cycles, times 8 so
  // that it sits above the flag bits, saturating at 0xFFFFFFF8.
  static uint32_t CalculateWaitCycles(int64_t start_cycles);
  // The wait, in cycles, that an encoded wait field stands for.
  static uint64_t DecodeWaitCycles(uint32_t wait_field) {
    return static_cast<uint64_t>(wait_field & kLockWaitField) << 4;
  }

  // Lock word layout.
  static constexpr uint32_t kLockHeldBit = 1;
  static constexpr uint32_t kLockCooperativeBit = 2;
  static constexpr uint32_t kLockReschedDisabledBit = 4;
  static constexpr uint32_t kLockWaitField = ~uint32_t{7};
  // A wait field of exactly this value: a waiter may be asleep.
  static constexpr uint32_t kSpinLockSleeper = 8;

 private:
  void InitLinkerInitializedAndCooperative();
  // Tries to take a lock observed as v, recording the encoded wait; returns
  // the value the attempt observed (bit 0 clear when it succeeded).
  uint32_t TryLockInternal(uint32_t v, uint32_t wait_cycles) {
    if ((v & kLockHeldBit) != 0) return v;
    uint32_t resched = 0;
    bool disabled = false;
    if ((v & kLockCooperativeBit) == 0) {
      disabled = base::scheduling::SchedulingGuard::DisableRescheduling();
      if (disabled) resched = kLockReschedDisabledBit;
    }
    const uint32_t observed =
        static_cast<uint32_t>(base::subtle::Acquire_CompareAndSwap(
            &lockword_, static_cast<Atomic32>(v),
            static_cast<Atomic32>(v | kLockHeldBit | wait_cycles | resched)));
    if (observed != v) {
      base::scheduling::SchedulingGuard::EnableRescheduling(disabled);
    }
    return observed;
  }
  uint32_t SpinLoop(int64_t start_cycles, uint32_t* wait_cycles);
  void SlowLock() ATTRIBUTE_COLD;
  void SlowUnlock(uint32_t v) ATTRIBUTE_COLD;

  volatile Atomic32 lockword_;
};

// Holds a SpinLock for the life of the scope.
class SpinLockHolder {
 public:
  explicit SpinLockHolder(SpinLock* lock) : lock_(lock) { lock->Lock(); }
  ~SpinLockHolder() { lock_->Unlock(); }
  SpinLockHolder(const SpinLockHolder&) = delete;
  SpinLockHolder& operator=(const SpinLockHolder&) = delete;

 private:
  SpinLock* const lock_;
};

#endif  // BASE_SPINLOCK_H_
