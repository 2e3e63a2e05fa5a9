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
  // UnscaledClock() shifted right by the counter shift.
  static int64_t Now() {
    return UnscaledClock() >>
           __atomic_load_n(&g_cycle_clock_shift, __ATOMIC_RELAXED);
  }

  // Ticks of Now() per second (CycleClockFrequency()).
  static double Frequency();

 private:
  friend class base::SysInfoCycleClockShiftAccessor;

  // Written once by the system-information initialisation.
  static int g_cycle_clock_shift;
};

#endif  // BASE_CYCLECLOCK_H_
