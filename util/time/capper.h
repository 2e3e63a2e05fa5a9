// Rate cappers: at most a given number of events per second.
//
//   util::Capper capper(100);                  // 100 per second
//   if (capper.IsAllowed()) Send();            // books the slot when true
//   capper.SleepUntilAllowed();                // or wait for the next slot
//
// Time comes from a util::Clock (the real-time clock unless set_clock gives
// another) as wall seconds. A late caller may still claim a slot of the old
// schedule within the tolerance; beyond it the schedule restarts from now,
// so idle time never builds up a burst. Both cappers learn how much the
// clock's sleeps overshoot and shorten later sleeps by that much.
//
// util::Capper may be used from any number of threads; it sleeps without
// its lock. util::SingleThreadedCapper has no lock: one thread at a time.
// set_clock is for set-up, before concurrent use.
#ifndef UTIL_TIME_CAPPER_H_
#define UTIL_TIME_CAPPER_H_

#include "base/mutex.h"
#include "util/time/clock.h"

namespace util {

// The capper interface; on its own it limits nothing.
class CapperInterface {
 public:
  CapperInterface() : clock_(Clock::RealClock()) {}
  CapperInterface(const CapperInterface&) = delete;
  CapperInterface& operator=(const CapperInterface&) = delete;
  virtual ~CapperInterface();

  // Whether the event may happen now; when it may, the slot is booked.
  virtual bool IsAllowed();
  // Blocks until the event may happen, books the slot and returns true;
  // false at once for a capper that allows nothing.
  virtual bool SleepUntilAllowed();
  // The clock to use (not owned).
  virtual void set_clock(Clock* clock);

 protected:
  Clock* clock_;
};

class Capper : public CapperInterface {
 public:
  // At most per_sec events a second; 0 allows nothing, -1 everything.
  explicit Capper(int per_sec);
  // At most per_sec (> 0) events a second; a caller up to tolerance seconds
  // late may still claim a slot of the running schedule.
  Capper(double per_sec, double tolerance);

  bool IsAllowed() override;
  bool SleepUntilAllowed() override;
  // Also restarts the schedule at the clock's current time.
  void set_clock(Clock* clock) override;

 private:
  double next_allowed_;            // guarded by mu_; wall seconds
  double interval_;                // seconds between events
  double tolerance_;               // seconds
  double sleep_correction_ = 0;    // guarded by mu_; seconds cut off sleeps
  Mutex mu_;
  int limit_mode_;                 // 0 nothing, -1 everything, else the rate
  bool first_ = true;              // guarded by mu_
};

class SingleThreadedCapper : public CapperInterface {
 public:
  explicit SingleThreadedCapper(int per_sec);
  SingleThreadedCapper(double per_sec, double tolerance);

  bool IsAllowed() override;
  bool SleepUntilAllowed() override;
  void set_clock(Clock* clock) override;

 private:
  double next_allowed_;
  double interval_;
  double tolerance_;
  double sleep_correction_ = 0;
  int limit_mode_;
  bool first_ = true;
};

}  // namespace util

#endif  // UTIL_TIME_CAPPER_H_
