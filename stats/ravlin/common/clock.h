// The stats context's clock: every part of the stats context that records,
// ages or reports reads time here, so that tests (and a library enabled
// with the simulated clock) can drive it.
//
//   Clock::InitWithSimulatedClock();      // 2016-12-31 18:00:01 UTC
//   Clock::AdvanceTime(base::Seconds(10));
//   double now = Clock::Now();            // wall-clock seconds
//
// The clock is chosen while nothing records (at enable, or by a test);
// readers take no lock.
#ifndef STATS_RAVLIN_COMMON_CLOCK_H_
#define STATS_RAVLIN_COMMON_CLOCK_H_

#include "base/time/duration.h"
#include "base/time/time.h"

namespace util {
class Clock;
}  // namespace util

namespace stats_ravlin {
namespace common {

class Clock {
 public:
  Clock() = delete;

  // Deletes any simulated clock; the real clock is used from now on.
  static void InitWithRealClock();
  // Installs a new simulated clock reading 1483207201 seconds after the
  // Unix epoch.
  static void InitWithSimulatedClock();

  static base::Time TimeNow();
  // TimeNow() as wall-clock seconds.
  static double Now();

  // Moves the simulated clock; with the real clock it only logs (DFATAL,
  // the first 10 calls) and changes nothing.
  static void AdvanceTime(base::Duration d);

  // The simulated clock, or the process's real clock.
  static util::Clock* GetClock();
};

}  // namespace common
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_COMMON_CLOCK_H_
