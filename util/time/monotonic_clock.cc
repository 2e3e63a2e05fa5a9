#include "util/time/monotonic_clock.h"

#include <atomic>

#include "base/callback_factories.h"
#include "base/logging.h"
#include "base/once.h"

namespace util {
namespace monotonic_clock_internal {
namespace {

TavrelOnceType sync_once = TAVREL_ONCE_INIT;
// Made once, never deleted; read without the once-guard by the reset.
std::atomic<State*> sync_state{nullptr};

void InitSyncState() {
  sync_state.store(new State(Clock::RealClock()), std::memory_order_release);
}

}  // namespace

State* CreateMonotonicClockState(Clock* clock) { return new State(clock); }

void DeleteMonotonicClockState(State* state) { delete state; }

MonotonicClock* CreateMonotonicClock(State* state) {
  MonotonicClockImpl* clock = new MonotonicClockImpl(state);
  clock->ReleaseState();
  return clock;
}

void SynchronizedMonotonicClockReset() {
  State* const state = sync_state.load(std::memory_order_acquire);
  if (state == nullptr) return;
  LOG(INFO) << "Resetting SynchronizedMonotonicClock";
  MutexLock lock(&state->mu);
  state->max_time = base::UnixEpoch();
  ++state->resets;
}

}  // namespace monotonic_clock_internal

namespace {

int64 ReadResets(monotonic_clock_internal::State* state) {
  MutexLock lock(&state->mu);
  return state->resets;
}

}  // namespace

MonotonicClock* MonotonicClock::CreateMonotonicClock(Clock* clock) {
  return new MonotonicClockImpl(
      monotonic_clock_internal::CreateMonotonicClockState(clock));
}

MonotonicClock* MonotonicClock::CreateSynchronizedMonotonicClock() {
  TavrelOnceInit(&monotonic_clock_internal::sync_once,
                 &monotonic_clock_internal::InitSyncState);
  return monotonic_clock_internal::CreateMonotonicClock(
      monotonic_clock_internal::sync_state.load(std::memory_order_acquire));
}

MonotonicClockImpl::MonotonicClockImpl(monotonic_clock_internal::State* state)
    : state_(state),
      resets_seen_(ReadResets(state)),
      correction_callback_(
          NewPermanentCallback(&MonotonicClockImpl::ReportCorrection)) {}

MonotonicClockImpl::~MonotonicClockImpl() {
  delete correction_callback_;
  if (state_owned_) monotonic_clock_internal::DeleteMonotonicClockState(state_);
}

void MonotonicClockImpl::ReleaseState() {
  CHECK(state_owned_);
  state_owned_ = false;
}

base::Time MonotonicClockImpl::TimeNow() {
  state_->mu.Lock();
  if (resets_seen_ != state_->resets) {
    resets_seen_ = state_->resets;
    last_raw_time_ = base::UnixEpoch();
  }
  CHECK_LE(last_raw_time_, state_->max_time)
      << "non-monotonic behavior: last_raw_time_=" << last_raw_time_
      << ", max_time=" << state_->max_time;
  const base::Time raw = state_->clock_->TimeNow();
  if (raw >= state_->max_time) {
    last_raw_time_ = state_->max_time = raw;
    state_->mu.Unlock();
    return raw;
  }
  if (raw >= last_raw_time_) {
    // Another clock on this state has already read a later time.
    last_raw_time_ = raw;
    const base::Time result = state_->max_time;
    state_->mu.Unlock();
    return result;
  }
  // The underlying clock went back since this clock's last reading.
  ++correction_count_;
  const base::Duration delta = state_->max_time - raw;
  CHECK_LT(base::ZeroDuration(), delta);
  if (delta > max_correction_) max_correction_ = delta;
  const base::Time last_raw = last_raw_time_;
  const base::Time max_time = state_->max_time;
  last_raw_time_ = raw;
  state_->mu.Unlock();

  MutexLock lock(&callback_mutex_);
  if (correction_callback_ != nullptr) {
    correction_callback_->Run(base::ToWallTime(raw), base::ToWallTime(last_raw),
                              base::ToWallTime(max_time));
  }
  return max_time;
}

void MonotonicClockImpl::Sleep(base::Duration d) { SleepUntil(TimeNow() + d); }

void MonotonicClockImpl::SleepUntil(base::Time t) {
  while (TimeNow() < t) state_->clock_->SleepUntil(t);
}

bool MonotonicClockImpl::AwaitWithDeadline(Mutex* mu, const Condition& cond,
                                           base::Time deadline) {
  while (!cond.Eval() && TimeNow() < deadline) {
    state_->clock_->AwaitWithDeadline(mu, cond, deadline);
  }
  return cond.Eval();
}

void MonotonicClockImpl::set_correction_callback(
    Callback3<double, double, double>* cb) {
  if (cb != nullptr) cb->CheckIsRepeatable();
  Callback3<double, double, double>* old;
  {
    MutexLock lock(&callback_mutex_);
    old = correction_callback_;
    correction_callback_ = cb;
  }
  delete old;
}

void MonotonicClockImpl::set_default_correction_callback() {
  set_correction_callback(
      NewPermanentCallback(&MonotonicClockImpl::ReportCorrection));
}

void MonotonicClockImpl::GetCorrectionMetrics(int* count, double* max_seconds) {
  MutexLock lock(&state_->mu);
  if (count != nullptr) *count = correction_count_;
  if (max_seconds != nullptr) *max_seconds = base::ToDoubleSeconds(max_correction_);
}

void MonotonicClockImpl::ResetCorrectionMetrics() {
  MutexLock lock(&state_->mu);
  correction_count_ = 0;
  max_correction_ = base::ZeroDuration();
}

void MonotonicClockImpl::ReportCorrection(double raw, double last_raw,
                                          double max_time) {
  LOG(WARNING) << "Time jumped backward: " << last_raw - raw << " sec (raw) "
               << max_time - raw << " sec (monotonic)";
}

}  // namespace util
