#include "base/cycletimer.h"

#include <math.h>

#include "base/logging.h"
#include "base/once.h"
#include "base/sysinfo.h"
#include "base/time/time.h"
#include "base/walltime.h"

double CycleTimerRoot::cycles_per_second_;
double CycleTimerRoot::seconds_per_cycle_;
int CycleTimerRoot::cycles_per_ms_;
double CycleTimerRoot::ms_per_cycle_;
int CycleTimerRoot::cycles_per_usec_;
double CycleTimerRoot::usec_per_cycle_;

namespace {

TavrelOnceType calibration_once = TAVREL_ONCE_INIT;

// The smallest double at or above 1/x whose product with x truncates to at
// least 1, so that converting x cycles gives exactly one unit, not zero.
double InverseCeiling(int x) {
  CHECK(x >= 1);
  double r = static_cast<double>(1.0L / x);
  while (static_cast<int64>(x * r) < 1) r = nextafter(r, 1.0);
  return r;
}

}  // namespace

void CycleTimerRoot::Init() { TavrelOnceInit(&calibration_once, &ProtectedInit); }

void CycleTimerRoot::ProtectedInit() {
  cycles_per_second_ = CycleClockFrequency();
  seconds_per_cycle_ = static_cast<double>(1.0L / cycles_per_second_);
  cycles_per_ms_ = static_cast<int>(cycles_per_second_ / 1000);
  ms_per_cycle_ = InverseCeiling(cycles_per_ms_);
  cycles_per_usec_ = static_cast<int>(cycles_per_second_ / 1000000);
  usec_per_cycle_ = InverseCeiling(cycles_per_usec_);
}

int64 CycleTimerBase::SecondsToCycles(double seconds) {
  Init();
  return static_cast<int64>(cycles_per_second_ * seconds);
}

int64 CycleTimerBase::MsToCycles(int64 ms) {
  Init();
  return ms * cycles_per_ms_;
}

int64 CycleTimerBase::CyclesToMs(int64 cycles) {
  Init();
  return static_cast<int64>(static_cast<double>(cycles) * ms_per_cycle_);
}

double CycleTimerBase::CyclesToSeconds(int64 cycles) {
  Init();
  return static_cast<double>(cycles) * seconds_per_cycle_;
}

WallTimeConverter WallTimeConverter::Now() {
  const double walltime = base::ToWallTime(base::Now());
  return WallTimeConverter(walltime, CycleClock::Now());
}

double WallTimeConverter::CycleToWallTime(int64 cycles) const {
  return base_walltime_ + static_cast<double>(cycles - base_cycletime_) * WallTime_SPC();
}
