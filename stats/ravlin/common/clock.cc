#include "stats/ravlin/common/clock.h"

#include <atomic>

#include "base/logging.h"
#include "base/rate_limited_logging.h"
#include "util/time/clock.h"
#include "util/time/simulated_clock.h"

namespace stats_ravlin {
namespace common {
namespace {

// Replaced only while nothing reads the clock; acquire/release so that a
// reader sees the clock's construction.
std::atomic<util::SimulatedClock*> simulated_clock{nullptr};

// 2016-12-31 18:00:01 UTC.
constexpr int64 kSimulatedStartSeconds = 1483207201;

}  // namespace

void Clock::InitWithRealClock() {
  delete simulated_clock.exchange(nullptr, std::memory_order_acq_rel);
}

void Clock::InitWithSimulatedClock() {
  util::SimulatedClock* clock = new util::SimulatedClock;
  clock->AdvanceTime(base::Seconds(kSimulatedStartSeconds));
  delete simulated_clock.exchange(clock, std::memory_order_acq_rel);
}

base::Time Clock::TimeNow() { return GetClock()->TimeNow(); }

double Clock::Now() { return base::ToWallTime(TimeNow()); }

void Clock::AdvanceTime(base::Duration d) {
  util::SimulatedClock* clock = simulated_clock.load(std::memory_order_acquire);
  if (clock == nullptr) {
    static base::internal::LogFirstNState first_ten;
    if (first_ten.ShouldLog(10)) {
      // DFATAL: fatal while exit on DFATAL is on.
      ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::FATAL).stream()
          << "Clock::AdvanceTime() is a nop; we're using a real clock.";
    }
    return;
  }
  clock->AdvanceTime(d);
}

util::Clock* Clock::GetClock() {
  util::SimulatedClock* clock = simulated_clock.load(std::memory_order_acquire);
  if (clock != nullptr) return clock;
  return util::Clock::RealClock();
}

}  // namespace common
}  // namespace stats_ravlin
