// MonotonicClock: a util::Clock whose readings never decrease, over a clock
// that may step backwards (the real-time clock when the system time is set
// back). While the underlying clock is behind, readings hold at the highest
// time seen; each step back is counted and reported to a correction
// callback (by default a warning in the log).
//
//   std::unique_ptr<util::MonotonicClock> clock(
//       util::MonotonicClock::CreateSynchronizedMonotonicClock());
//   base::Time t = clock->TimeNow();     // never before an earlier reading
//
// Clocks may share one state so that none reads earlier than the latest
// reading of any of them: all synchronized clocks share one process-wide
// state over the real-time clock. Thread-safe; every reading of the clocks
// on one state is serialised by the state's mutex.
#ifndef UTIL_TIME_MONOTONIC_CLOCK_H_
#define UTIL_TIME_MONOTONIC_CLOCK_H_

#include "base/callback.h"
#include "base/integral_types.h"
#include "base/mutex.h"
#include "base/time/duration.h"
#include "base/time/time.h"
#include "util/time/clock.h"

namespace util {

class MonotonicClock;

namespace monotonic_clock_internal {

// What the clocks on one state share.
struct State {
  explicit State(Clock* clock) : clock_(clock) {}

  Clock* const clock_;  // the underlying clock; not owned
  Mutex mu;             // guards max_time and the clocks' correction metrics
  base::Time max_time = base::UnixEpoch();  // guarded by mu
  // Resets of max_time so far: a clock that sees a new one forgets its own
  // last reading, which may now lie beyond max_time.
  int64 resets = 0;  // guarded by mu
};

State* CreateMonotonicClockState(Clock* clock);
// Delete the state after every clock on it.
void DeleteMonotonicClockState(State* state);
// A clock on state that does not own it.
MonotonicClock* CreateMonotonicClock(State* state);
// Lets the synchronized clocks follow a real-time clock that was set back:
// their high-water mark goes back to the Unix epoch.
void SynchronizedMonotonicClockReset();

}  // namespace monotonic_clock_internal

class MonotonicClock : public Clock {
 public:
  // A clock over clock (not owned) with a state of its own.
  static MonotonicClock* CreateMonotonicClock(Clock* clock);
  // A clock on the process-wide state over the real-time clock.
  static MonotonicClock* CreateSynchronizedMonotonicClock();

  // Replaces (and deletes) the callback run with (raw, last raw, monotonic)
  // wall seconds at each correction; it must be permanent. Null turns
  // reporting off.
  virtual void set_correction_callback(Callback3<double, double, double>* cb) = 0;
  // Reports corrections as warnings in the log.
  virtual void set_default_correction_callback() = 0;
  // The number of corrections and the largest one in seconds since creation
  // or the last reset; a null pointer is skipped.
  virtual void GetCorrectionMetrics(int* count, double* max_seconds) = 0;
  virtual void ResetCorrectionMetrics() = 0;
};

class MonotonicClockImpl : public MonotonicClock {
 public:
  // A clock on state, which it owns until ReleaseState.
  explicit MonotonicClockImpl(monotonic_clock_internal::State* state);
  ~MonotonicClockImpl() override;

  base::Time TimeNow() override;
  void Sleep(base::Duration d) override;
  void SleepUntil(base::Time t) override;
  bool AwaitWithDeadline(Mutex* mu, const Condition& cond,
                         base::Time deadline) override;

  void set_correction_callback(Callback3<double, double, double>* cb) override;
  void set_default_correction_callback() override;
  void GetCorrectionMetrics(int* count, double* max_seconds) override;
  void ResetCorrectionMetrics() override;

  // The clock stops owning its state; fatal when it does not own it.
  void ReleaseState();

  // The default correction callback: a warning "Time jumped backward: ".
  static void ReportCorrection(double raw, double last_raw, double max_time);

 private:
  monotonic_clock_internal::State* const state_;
  bool state_owned_ = true;
  base::Time last_raw_time_ = base::UnixEpoch();     // guarded by state_->mu
  int64 resets_seen_;                                // guarded by state_->mu
  int correction_count_ = 0;                         // guarded by state_->mu
  base::Duration max_correction_ = base::ZeroDuration();  // guarded by state_->mu
  Mutex callback_mutex_;
  Callback3<double, double, double>* correction_callback_;  // guarded by
                                                            // callback_mutex_
};

}  // namespace util

#endif  // UTIL_TIME_MONOTONIC_CLOCK_H_
