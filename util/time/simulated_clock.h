// SimulatedClock: a util::Clock whose time moves only when its owner sets
// or advances it. Threads that sleep or wait on it are woken, earliest
// deadline first, when the simulated time reaches their deadline; the owner
// can wait until a given number of threads have gone to sleep on it, so a
// test drives time without real sleeps or polling:
//
//   util::SimulatedClock clock;                  // starts at the Unix epoch
//   std::thread t([&] { clock.Sleep(base::Seconds(5)); });
//   clock.WaitUntilThreadsAsleep(1);             // t is asleep
//   clock.AdvanceTime(base::Seconds(5));         // wakes t
//
// Thread-safe. Destroying the clock wakes every thread still waiting on it.
#ifndef UTIL_TIME_SIMULATED_CLOCK_H_
#define UTIL_TIME_SIMULATED_CLOCK_H_

#include <map>

#include "base/integral_types.h"
#include "base/mutex.h"
#include "util/time/clock.h"

namespace util {
namespace callback {
class CancellableClosure;
}  // namespace callback

class SimulatedClock : public Clock {
 public:
  SimulatedClock();
  ~SimulatedClock() override;

  base::Time TimeNow() override;
  void Sleep(base::Duration d) override;
  void SleepUntil(base::Time t) override;
  // Counts as one await call, also when the deadline has already passed.
  bool AwaitWithDeadline(Mutex* mu, const Condition& cond,
                         base::Time deadline) override;

  // Sets the time (backwards too) and wakes the waiters that are due.
  void SetTime(base::Time t);
  // Moves the time forward by d and wakes the waiters that are due.
  void AdvanceTime(base::Duration d);

  // Blocks until exactly n more await calls (sleeps included) have been
  // made since the last call of this or CatchUpThreadsAsleep. More than n
  // is fatal: the count can never come back to it.
  void WaitUntilThreadsAsleep(int n);
  // Counts every await call made so far as seen.
  void CatchUpThreadsAsleep();

 private:
  typedef std::multimap<base::Time, callback::CancellableClosure*> AlarmMap;

  template <typename Change>
  void UpdateTime(Change change);

  Mutex mutex_;
  base::Time now_;                 // guarded by mutex_
  AlarmMap* alarms_;               // guarded by mutex_; owned
  int64 num_await_calls_ = 0;      // guarded by mutex_
  int64 seen_await_calls_ = 0;     // guarded by mutex_
};

}  // namespace util

#endif  // UTIL_TIME_SIMULATED_CLOCK_H_
