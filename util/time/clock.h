// util::Clock: the source of time for code that must run both against the
// real clock and against a simulated one (rate cappers, monotonic clocks,
// caches, periodic work). It reads the time, sleeps, and waits on a Mutex
// condition with a deadline on this clock.
//
//   util::Clock* clock = util::Clock::RealClock();   // or a SimulatedClock
//   base::Time start = clock->TimeNow();
//   clock->Sleep(base::Seconds(1));
//
// Implementations are thread-safe. The real-time clock lives from its first
// use to the end of the process and must never be deleted.
#ifndef UTIL_TIME_CLOCK_H_
#define UTIL_TIME_CLOCK_H_

#include "base/condition.h"
#include "base/mutex.h"
#include "base/time/duration.h"
#include "base/time/time.h"

namespace util {

class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock();

  virtual base::Time TimeNow() = 0;
  // Returns after d has passed on this clock.
  virtual void Sleep(base::Duration d) = 0;
  // Returns once this clock has reached t; at once when it already has.
  virtual void SleepUntil(base::Time t) = 0;
  // Called with mu held; returns with mu held once cond holds (true) or
  // deadline has passed on this clock (false).
  virtual bool AwaitWithDeadline(Mutex* mu, const Condition& cond,
                                 base::Time deadline) = 0;

  // The process-wide real-time clock: base::Now, base::SleepFor and
  // Mutex::AwaitWithDeadline. Made once, on the first call.
  static Clock* RealClock();
};

}  // namespace util

#endif  // UTIL_TIME_CLOCK_H_
