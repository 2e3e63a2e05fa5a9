#include "base/cycleclock.h"

#include "base/sysinfo.h"
#include "base/current_time.h"
#include "testing/fake_cycle_clock.h"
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

TEST_CASE("a fake source replaces Now() until it is removed, and the counter reading ignores it") {
  const int64_t before = CycleClock::CounterNow();
  {
    testing::ScopedFakeCycleClock fake(12345);
    EXPECT_EQ(CycleClock::Now(), 12345);
    fake.Advance(10);
    EXPECT_EQ(CycleClock::Now(), 12355);
    fake.Set(5);
    EXPECT_EQ(CycleClock::Now(), 5);
    EXPECT_GE(CycleClock::CounterNow(), before);
    // The current time keeps step with the kernel's clock meanwhile.
    const int64 a = base::GetCurrentTimeNanos();
    const int64 b = base::GetCurrentTimeNanos();
    EXPECT_GE(b, a);
    EXPECT_GT(a, int64{1600000000} * 1000000000);
  }
  EXPECT_GE(CycleClock::Now(), before);
}

}  // namespace
