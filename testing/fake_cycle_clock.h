// A cycle clock that a test moves by hand: while a ScopedFakeCycleClock is
// alive, CycleClock::Now() reads it instead of the processor's counter, so
// ages, expiry and drift checks measured in cycles become deterministic.
//
//   testing::ScopedFakeCycleClock clock(1000000);
//   cache.Insert(key, value, 1);          // stamped 1000000
//   clock.Advance(5000);
//   cache.Lookup(key);                    // 5000 cycles later
//
// One at a time; every thread sees it (see CycleClock::SetNowSourceForTesting).
// Header-only, so that test support does not link the base library.
#ifndef TESTING_FAKE_CYCLE_CLOCK_H_
#define TESTING_FAKE_CYCLE_CLOCK_H_

#include <stdint.h>

#include <atomic>

#include "base/cycleclock.h"

namespace testing {

class ScopedFakeCycleClock {
 public:
  explicit ScopedFakeCycleClock(int64_t start = 1000000000) {
    // Calibrates the real counter before the fake hides it.
    CycleClock::Frequency();
    now_.store(start, std::memory_order_relaxed);
    CycleClock::SetNowSourceForTesting(&Read);
  }
  ScopedFakeCycleClock(const ScopedFakeCycleClock&) = delete;
  ScopedFakeCycleClock& operator=(const ScopedFakeCycleClock&) = delete;
  ~ScopedFakeCycleClock() { CycleClock::SetNowSourceForTesting(nullptr); }

  int64_t now() const { return now_.load(std::memory_order_relaxed); }
  // Any value, earlier ones included (another processor's counter).
  void Set(int64_t cycles) { now_.store(cycles, std::memory_order_relaxed); }
  void Advance(int64_t cycles) { now_.fetch_add(cycles, std::memory_order_relaxed); }

 private:
  static int64_t Read() { return now_.load(std::memory_order_relaxed); }

  static inline std::atomic<int64_t> now_{0};
};

}  // namespace testing

#endif  // TESTING_FAKE_CYCLE_CLOCK_H_
