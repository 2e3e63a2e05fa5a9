#include "base/cycleclock.h"

#include "base/sysinfo.h"
#include "testing/test.h"

namespace {

TEST_CASE("the cycle clock never goes backwards") {
  int64_t previous = CycleClock::Now();
  for (int i = 0; i < 1000; ++i) {
    int64_t now = CycleClock::Now();
    EXPECT_GE(now, previous);
    previous = now;
  }
}

TEST_CASE("with a shift of 1 the cycle clock reads half the raw counter") {
  const double frequency = CycleClock::Frequency();  // fixes the real shift
  EXPECT_GT(frequency, 0);
  EXPECT_LT(frequency, 4294967296.0);
  base::SysInfoCycleClockShiftAccessor::SetShift(1);
  const int64_t before = UnscaledClock();
  const int64_t halved = CycleClock::Now();
  const int64_t after = UnscaledClock();
  base::SysInfoCycleClockShiftAccessor::SetShift(0);
  EXPECT_GE(halved, before / 2);
  EXPECT_LE(halved, after / 2);
}

}  // namespace
