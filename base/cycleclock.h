// CycleClock: the cheapest time source, a read of the processor's
// time-stamp counter. It serves lock wait times, spin back-off, contention
// profiles and flush timing. Ticks only grow; seconds between two readings
// are (b - a) / CycleClock::Frequency().
//
// Counters of 2^32 Hz and more are shifted right so that the frequency of
// the values Now() returns fits in 32 bits; the system-information
// initialisation (run by the first Frequency() or NumCPUs() call) fixes
// the shift. Readings taken before then use shift 0.
//
// Callable from any thread and from signal handlers.
//
// Tests that need cycle readings of their own choosing (cache ages, clock
// drift between processors) install a source with SetNowSourceForTesting
// (testing/fake_cycle_clock.h wraps it); the clocks that must keep step
// with the kernel's real-time clock read CounterNow(), which ignores it.
#ifndef BASE_CYCLECLOCK_H_
#define BASE_CYCLECLOCK_H_

#include <cstdint>

namespace base {
class SysInfoCycleClockShiftAccessor;
}  // namespace base

// The raw time-stamp counter (RDTSC), without a serialising instruction.
inline int64_t UnscaledClock() {
  uint32_t low, high;
  __asm__ __volatile__("rdtsc" : "=a"(low), "=d"(high));
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

class CycleClock {
 public:
  // UnscaledClock() shifted right by the counter shift; while a test source
  // is installed, that source's reading instead.
  static int64_t Now() {
    int64_t (*const source)() = __atomic_load_n(&g_now_source, __ATOMIC_RELAXED);
    if (__builtin_expect(source != nullptr, 0)) return source();
    return CounterNow();
  }

  // The counter itself, whatever a test has installed: for the current time
  // and the frequency calibration, which pair it with the kernel's clocks.
  static int64_t CounterNow() {
    return UnscaledClock() >>
           __atomic_load_n(&g_cycle_clock_shift, __ATOMIC_RELAXED);
  }

  // Ticks of Now() per second (CycleClockFrequency()).
  static double Frequency();

  // Test seam: every later Now(), in every thread, returns source(); null
  // restores the counter. Lock timing, cycle timers and cache ages all see
  // it, so a test installs a source only around code that no other thread
  // times meanwhile. Calibrate first (Frequency()), since the calibration
  // must not measure a fake.
  static void SetNowSourceForTesting(int64_t (*source)()) {
    __atomic_store_n(&g_now_source, source, __ATOMIC_RELAXED);
  }

 private:
  friend class base::SysInfoCycleClockShiftAccessor;

  // Written once by the system-information initialisation.
  static int g_cycle_clock_shift;
  // Null except while a test has installed a source.
  static int64_t (*g_now_source)();
};

#endif  // BASE_CYCLECLOCK_H_
