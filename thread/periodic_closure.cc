#include "thread/periodic_closure.h"

#include <algorithm>
#include <utility>

#include "base/callback_factories.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "thread/thread.h"
#include "util/functional/to_callback.h"
#include "util/time/clock.h"

namespace thread {

PeriodicClosureOptions::PeriodicClosureOptions()
    : clock_(util::Clock::RealClock()), startup_delay_(base::ZeroDuration()) {}

PeriodicClosure::PeriodicClosure(Closure* closure, base::Duration interval,
                                 const PeriodicClosureOptions& options)
    : closure_(closure), interval_(interval), options_(options) {
  CHECK(closure_->IsRepeatable());
  CHECK(interval >= base::ZeroDuration()) << " The value of 'interval' should be >= 0";
}

PeriodicClosure::PeriodicClosure(std::function<void()> fn, base::Duration interval,
                                 const PeriodicClosureOptions& options)
    : PeriodicClosure(util::functional::ToPermanentCallback(std::move(fn)), interval, options) {}

PeriodicClosure::PeriodicClosure(Closure* closure, int interval_ms)
    : PeriodicClosure(closure, base::Milliseconds(interval_ms), PeriodicClosureOptions()) {}

PeriodicClosure::PeriodicClosure(const PeriodicClosureOptions& options, Closure* closure,
                                 int interval_ms)
    : PeriodicClosure(closure, base::Milliseconds(interval_ms), options) {}

PeriodicClosure::~PeriodicClosure() {
  {
    MutexLock l(&mu_);
    CHECK(thread_ == NULL) << "must be Stop()'d before destructed";
  }
  delete closure_;
}

void PeriodicClosure::Start() {
  MutexLock l(&mu_);
  CHECK(thread_ == NULL) << "already running";
  const base::Time start = options_.clock()->TimeNow();
  thread_ = new ClosureThread(
      options_.thread_options(), options_.name_prefix(),
      NewPermanentCallback(this, &PeriodicClosure::RunLoop, start));
  thread_->SetJoinable(true);
  thread_->Start();
}

void PeriodicClosure::Stop() {
  ClosureThread* thread;
  {
    MutexLock l(&mu_);
    CHECK(thread_ != NULL) << "not running";
    thread = thread_;
    thread_ = nullptr;
  }
  thread->Join();
  delete thread;
}

void PeriodicClosure::ForceRunInternal(bool wait) {
  MutexLock l(&mu_);
  CHECK(thread_ != NULL) << "PeriodicClosure not Start()'d";
  force_run_until_ = runs_started_ + 1;
  if (wait) mu_.Await(Condition(this, &PeriodicClosure::ForceRunDone));
}

bool PeriodicClosure::QuitOrForceRun() const {
  return thread_ == nullptr || runs_started_ < force_run_until_;
}

bool PeriodicClosure::ForceRunDone() const { return runs_finished_ >= force_run_until_; }

void PeriodicClosure::RunLoop(base::Time start) {
  util::Clock* const clock = options_.clock();
  mu_.Lock();
  if (options_.startup_delay() > base::ZeroDuration()) {
    clock->AwaitWithDeadline(&mu_, Condition(this, &PeriodicClosure::QuitOrForceRun),
                             start + options_.startup_delay());
  }
  while (thread_ != nullptr) {
    ++runs_started_;
    mu_.Unlock();
    VLOG(3) << "Running closure " << static_cast<void*>(closure_);
    const base::Time t0 = clock->TimeNow();
    closure_->Run();
    const base::Time t1 = std::max(clock->TimeNow(), t0);
    const base::Time next = t0 + interval_;
    if (t1 > t0) VLOG(3) << "reducing interval from " << interval_ << " to " << (next - t1);
    mu_.Lock();
    ++runs_finished_;
    clock->AwaitWithDeadline(&mu_, Condition(this, &PeriodicClosure::QuitOrForceRun), next);
  }
  mu_.Unlock();
}

}  // namespace thread
