// A 64-bit statistics counter: atomic Add for exact counts, and a cheap
// LossyAdd without a locked instruction for hot paths that accept losing a
// concurrent update.
//
//   static base::StatsCounter bytes(base::LINKER_INITIALIZED);
//   bytes.LossyAdd(n);
//
// Concurrent use never corrupts the value; readers see an old or a new one.
#ifndef BASE_STATS_COUNTER_H_
#define BASE_STATS_COUNTER_H_

#include "base/atomicops.h"
#include "base/integral_types.h"
#include "base/macros.h"

namespace base {

class StatsCounter {
 public:
  StatsCounter() : value_(0) {}
  // For globals: writes nothing (the storage is zero-filled).
  explicit StatsCounter(LinkerInitialized) {}
  StatsCounter(const StatsCounter&) = delete;
  StatsCounter& operator=(const StatsCounter&) = delete;
  ~StatsCounter() {}

  // Atomic; returns the new value.
  int64 Add(int64 delta) { return subtle::NoBarrier_AtomicIncrement(&value_, delta); }
  // Load, add, store: an update made by another thread in between is lost.
  void LossyAdd(int64 delta) {
    subtle::NoBarrier_Store(&value_, subtle::NoBarrier_Load(&value_) + delta);
  }
  void Clear() { subtle::NoBarrier_Store(&value_, 0); }
  int64 value() const { return subtle::NoBarrier_Load(&value_); }

 private:
  AtomicWord value_;  // barrier-free loads and stores
};

}  // namespace base

#endif  // BASE_STATS_COUNTER_H_
