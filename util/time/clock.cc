#include "util/time/clock.h"

#include "base/current_time.h"
#include "base/logging.h"
#include "base/once.h"

namespace util {
namespace {

class RealTimeClock : public Clock {
 public:
  ~RealTimeClock() override {
    LOG(FATAL) << "RealTimeClock should never be destroyed";
  }

  base::Time TimeNow() override { return base::Now(); }

  void Sleep(base::Duration d) override { base::SleepFor(d); }

  void SleepUntil(base::Time t) override {
    const base::Duration d = t - TimeNow();
    if (d > base::ZeroDuration()) Sleep(d);
  }

  bool AwaitWithDeadline(Mutex* mu, const Condition& cond,
                         base::Time deadline) override {
    return mu->AwaitWithDeadline(cond, deadline);
  }
};

TavrelOnceType clock_once = TAVREL_ONCE_INIT;
Clock* real_clock = nullptr;

void InitClock() { real_clock = new RealTimeClock; }

}  // namespace

Clock::~Clock() = default;

Clock* Clock::RealClock() {
  TavrelOnceInit(&clock_once, &InitClock);
  return real_clock;
}

}  // namespace util
