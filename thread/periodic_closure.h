// thread::PeriodicClosure: runs a permanent closure again and again on a
// thread of its own, at a fixed period from the start of one run to the
// start of the next. A run longer than the period is followed at once by
// the next; missed periods are not made up.
//
//   thread::PeriodicClosure reload([this] { Reload(); }, base::Minutes(5),
//                                  thread::PeriodicClosureOptions());
//   reload.Start();
//   reload.RunSoon();   // one more run as soon as possible
//   reload.Stop();      // before destruction
//
// Start, Stop and RunSoon may come from any thread but the closure's own;
// timing goes through the options' clock, so a simulated clock drives it.
#ifndef THREAD_PERIODIC_CLOSURE_H_
#define THREAD_PERIODIC_CLOSURE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "base/callback.h"
#include "base/mutex.h"
#include "base/time/time.h"
#include "thread/thread_options.h"

class ClosureThread;

namespace util {
class Clock;
}  // namespace util

namespace thread {

class PeriodicClosureOptions {
 public:
  PeriodicClosureOptions();
  PeriodicClosureOptions(const PeriodicClosureOptions&) = default;
  ~PeriodicClosureOptions() = default;

  PeriodicClosureOptions& set_name_prefix(const std::string& prefix) {
    name_prefix_ = prefix;
    return *this;
  }
  PeriodicClosureOptions& set_clock(util::Clock* clock) {
    clock_ = clock;
    return *this;
  }
  PeriodicClosureOptions& set_startup_delay(base::Duration delay) {
    startup_delay_ = delay;
    return *this;
  }
  PeriodicClosureOptions& set_startup_delay_ms(int ms) {
    startup_delay_ = base::Milliseconds(ms);
    return *this;
  }

  const Options& thread_options() const { return thread_options_; }
  Options* mutable_thread_options() { return &thread_options_; }
  const std::string& name_prefix() const { return name_prefix_; }
  util::Clock* clock() const { return clock_; }
  base::Duration startup_delay() const { return startup_delay_; }

 private:
  Options thread_options_;
  std::string name_prefix_ = "periodic_closure";
  util::Clock* clock_;
  base::Duration startup_delay_;
};

class PeriodicClosure {
 public:
  // Takes closure, which must be repeatable; interval >= 0 (else fatal).
  PeriodicClosure(Closure* closure, base::Duration interval,
                  const PeriodicClosureOptions& options);
  PeriodicClosure(std::function<void()> fn, base::Duration interval,
                  const PeriodicClosureOptions& options);
  PeriodicClosure(Closure* closure, int interval_ms);
  PeriodicClosure(const PeriodicClosureOptions& options, Closure* closure, int interval_ms);
  // Must be stopped first (fatal otherwise).
  ~PeriodicClosure();
  PeriodicClosure(const PeriodicClosure&) = delete;
  PeriodicClosure& operator=(const PeriodicClosure&) = delete;

  // Starts the thread; fatal when already running.
  void Start();
  // Ends the loop after a run in progress; fatal when not running.
  void Stop();
  // One more run as soon as possible; fatal when not running.
  void RunSoon() { ForceRunInternal(false); }
  // With wait, returns once a run that began after the call has finished.
  void ForceRunInternal(bool wait);

 private:
  void RunLoop(base::Time start);
  bool QuitOrForceRun() const;
  bool ForceRunDone() const;

  Closure* const closure_;  // owned, repeatable
  const base::Duration interval_;
  const PeriodicClosureOptions options_;
  Mutex mu_;
  ClosureThread* thread_ = nullptr;  // guarded by mu_
  int64_t runs_started_ = 0;         // guarded by mu_
  int64_t runs_finished_ = 0;        // guarded by mu_
  int64_t force_run_until_ = 0;      // guarded by mu_
};

}  // namespace thread

#endif  // THREAD_PERIODIC_CLOSURE_H_
