#include "util/time/capper.h"

#include <algorithm>

#include "base/logging.h"
#include "base/time/duration.h"
#include "base/time/time.h"

namespace util {
namespace {

// Sleeps shorter than this are not worth making: the capper polls instead.
constexpr double kMinSleep = 0.0001;
constexpr double kDefaultTolerance = 0.0001;

double WallNow(Clock* clock) { return base::ToWallTime(clock->TimeNow()); }

double IntervalFor(int per_sec) { return per_sec < 1 ? 0.0 : 1.0 / per_sec; }

// Books the slot of an event allowed at now: a slightly late caller keeps
// the schedule; one later than interval plus tolerance restarts it.
void BookSlot(double now, double interval, double tolerance,
              double* next_allowed) {
  const double lag = now - *next_allowed;
  if (interval + tolerance > lag) {
    *next_allowed += interval;
  } else {
    *next_allowed = now + interval;
  }
}

}  // namespace

CapperInterface::~CapperInterface() = default;
bool CapperInterface::IsAllowed() { return true; }
bool CapperInterface::SleepUntilAllowed() { return true; }
void CapperInterface::set_clock(Clock* clock) { clock_ = clock; }

Capper::Capper(int per_sec)
    : next_allowed_(WallNow(clock_)),
      interval_(IntervalFor(per_sec)),
      tolerance_(kDefaultTolerance),
      limit_mode_(per_sec) {}

Capper::Capper(double per_sec, double tolerance)
    : next_allowed_(WallNow(clock_)),
      interval_(0),
      tolerance_(tolerance),
      limit_mode_(1) {
  CHECK(per_sec > 0.0);
  interval_ = 1.0 / per_sec;
}

bool Capper::IsAllowed() {
  if (limit_mode_ == 0) return false;
  if (limit_mode_ == -1) return true;
  MutexLock lock(&mu_);
  const double now = WallNow(clock_);
  if (next_allowed_ - now > 0) return false;
  BookSlot(now, interval_, tolerance_, &next_allowed_);
  return true;
}

bool Capper::SleepUntilAllowed() {
  if (limit_mode_ == 0) return false;
  if (limit_mode_ == -1) return true;
  const double interval = interval_;
  bool slept = false;
  bool adjusted = false;
  for (;;) {
    double sleep;
    {
      MutexLock lock(&mu_);
      const double now = WallNow(clock_);
      double next, wait;
      if (first_) {
        next = now;
        wait = 0;
        first_ = false;
      } else {
        next = next_allowed_;
        wait = next - now;
      }
      if (wait <= 0) {
        if (slept) {
          sleep_correction_ -= wait / 10;  // a tenth of the overshoot
          next_allowed_ = next + interval;
        } else {
          BookSlot(now, interval_, tolerance_, &next_allowed_);
        }
        return true;
      }
      // Woken too early: the correction was too large.
      if (slept) sleep_correction_ = std::max(0.0, sleep_correction_ - wait / 2);
      sleep = wait - sleep_correction_;
    }
    if (sleep > kMinSleep) {
      slept = true;
      clock_->Sleep(base::Seconds(sleep));
    } else {
      slept = false;
      if (!adjusted) {
        MutexLock lock(&mu_);
        sleep_correction_ *= 0.9;
        adjusted = true;
      }
    }
  }
}

void Capper::set_clock(Clock* clock) {
  clock_ = clock;
  MutexLock lock(&mu_);
  next_allowed_ = WallNow(clock_);
}

SingleThreadedCapper::SingleThreadedCapper(int per_sec)
    : next_allowed_(WallNow(clock_)),
      interval_(IntervalFor(per_sec)),
      tolerance_(kDefaultTolerance),
      limit_mode_(per_sec) {}

SingleThreadedCapper::SingleThreadedCapper(double per_sec, double tolerance)
    : next_allowed_(WallNow(clock_)),
      interval_(0),
      tolerance_(tolerance),
      limit_mode_(1) {
  CHECK(per_sec > 0.0);
  interval_ = 1.0 / per_sec;
}

bool SingleThreadedCapper::IsAllowed() {
  if (limit_mode_ == 0) return false;
  if (limit_mode_ == -1) return true;
  const double now = WallNow(clock_);
  if (first_) {
    next_allowed_ = now;
    first_ = false;
  }
  if (next_allowed_ - now > 0) return false;
  BookSlot(now, interval_, tolerance_, &next_allowed_);
  return true;
}

bool SingleThreadedCapper::SleepUntilAllowed() {
  if (limit_mode_ == 0) return false;
  if (limit_mode_ == -1) return true;
  bool slept = false;
  bool adjusted = false;
  const double next = next_allowed_;
  for (;;) {
    const double now = WallNow(clock_);
    const double wait = next - now;
    if (wait <= 0) {
      if (slept) {
        sleep_correction_ -= wait / 2;  // half the overshoot
        next_allowed_ = next + interval_;
      } else {
        BookSlot(now, interval_, tolerance_, &next_allowed_);
      }
      return true;
    }
    if (slept) sleep_correction_ = std::max(0.0, sleep_correction_ - wait / 2);
    const double sleep = wait - sleep_correction_;
    if (sleep > kMinSleep) {
      slept = true;
      clock_->Sleep(base::Seconds(sleep));
    } else {
      slept = false;
      if (!adjusted) {
        sleep_correction_ *= 0.99;
        adjusted = true;
      }
    }
  }
}

void SingleThreadedCapper::set_clock(Clock* clock) {
  clock_ = clock;
  next_allowed_ = WallNow(clock_);
}

}  // namespace util
