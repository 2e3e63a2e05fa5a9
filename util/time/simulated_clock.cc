#include "util/time/simulated_clock.h"

#include <sched.h>

#include <vector>

#include "base/callback_factories.h"
#include "base/logging.h"
#include "util/callback/cancellable_closure.h"

namespace util {
namespace {

using callback::CancellableClosure;

// One waiting call, on the waiter's stack: its mutex, its condition, and
// whether its alarm has fired.
class WakeUpInfo {
 public:
  WakeUpInfo(Mutex* mu, const Condition& cond) : mu_(mu), cond_(cond) {}
  WakeUpInfo(const WakeUpInfo&) = delete;
  WakeUpInfo& operator=(const WakeUpInfo&) = delete;

  // The alarm: takes only the waiter's mutex.
  void WakeUp() {
    MutexLock lock(mu_);
    woken_ = true;
  }
  bool Ready() const { return woken_ || cond_.Eval(); }
  // Called with mu_ held; releases it while waiting.
  void AwaitConditionOrWakeUp() { mu_->Await(Condition(this, &WakeUpInfo::Ready)); }
  void AwaitWakeUp() { mu_->Await(Condition(&woken_)); }

 private:
  Mutex* const mu_;
  const Condition cond_;
  bool woken_ = false;  // guarded by *mu_
};

// WaitUntilThreadsAsleep's wait condition, evaluated with the clock's
// mutex held.
struct AwaitCallsReached {
  bool operator()() const {
    if (*num_await_calls > expected) {
      LOG(FATAL) << "Equality condition can never be satisfied:"
                 << " exp_await_calls=" << expected
                 << " num_await_calls_=" << *num_await_calls;
    }
    return *num_await_calls == expected;
  }
  const int64* num_await_calls;
  int64 expected;
};

const bool kNever = false;

}  // namespace

SimulatedClock::SimulatedClock()
    : now_(base::UnixEpoch()), alarms_(new AlarmMap) {}

SimulatedClock::~SimulatedClock() {
  AlarmMap* alarms;
  {
    MutexLock lock(&mutex_);
    alarms = alarms_;
    alarms_ = nullptr;
  }
  for (auto& [time, alarm] : *alarms) alarm->Run();
  delete alarms;
}

base::Time SimulatedClock::TimeNow() {
  ReaderMutexLock lock(&mutex_);
  return now_;
}

void SimulatedClock::Sleep(base::Duration d) { SleepUntil(TimeNow() + d); }

void SimulatedClock::SleepUntil(base::Time t) {
  Mutex mu;
  MutexLock lock(&mu);
  AwaitWithDeadline(&mu, Condition(&kNever), t);
}

bool SimulatedClock::AwaitWithDeadline(Mutex* mu, const Condition& cond,
                                       base::Time deadline) {
  mu->AssertReaderHeld();
  mutex_.Lock();
  ++num_await_calls_;
  if (deadline <= now_) {
    mutex_.Unlock();
    return cond.Eval();
  }
  WakeUpInfo info(mu, cond);
  CancellableClosure* alarm =
      CancellableClosure::New(NewCallback(&info, &WakeUpInfo::WakeUp));
  alarms_->insert({deadline, alarm});
  mutex_.Unlock();

  info.AwaitConditionOrWakeUp();

  Closure* unrun;
  switch (alarm->Cancel(&unrun)) {
    case 1:  // the condition came first
      delete unrun;
      break;
    case 0:  // the alarm is running: let it finish before info goes away
      info.AwaitWakeUp();
      alarm->WaitUntil(CancellableClosure::kForever, 0);
      break;
    default:  // it has run
      break;
  }
  alarm->Unref();
  return cond.Eval();
}

template <typename Change>
void SimulatedClock::UpdateTime(Change change) {
  std::vector<CancellableClosure*> due;
  {
    MutexLock lock(&mutex_);
    change(&now_);
    auto end = alarms_->upper_bound(now_);
    for (auto it = alarms_->begin(); it != end; ++it) due.push_back(it->second);
    alarms_->erase(alarms_->begin(), end);
  }
  // One at a time, so that each woken thread can go on before the next.
  for (CancellableClosure* alarm : due) {
    alarm->Run();
    sched_yield();
  }
}

void SimulatedClock::SetTime(base::Time t) {
  UpdateTime([t](base::Time* now) { *now = t; });
}

void SimulatedClock::AdvanceTime(base::Duration d) {
  UpdateTime([d](base::Time* now) { *now += d; });
}

void SimulatedClock::WaitUntilThreadsAsleep(int n) {
  MutexLock lock(&mutex_);
  const AwaitCallsReached reached{&num_await_calls_, seen_await_calls_ + n};
  mutex_.Await(Condition(&reached));
  seen_await_calls_ = num_await_calls_;
}

void SimulatedClock::CatchUpThreadsAsleep() {
  MutexLock lock(&mutex_);
  seen_await_calls_ = num_await_calls_;
}

}  // namespace util
