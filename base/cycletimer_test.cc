#include "base/cycletimer.h"

#include <math.h>

#include "base/walltime.h"
#include "testing/test.h"

namespace {

TEST_CASE("one unit's worth of cycles converts back to exactly one unit") {
  CycleTimer timer;
  const int64 cycles_per_ms = CycleTimerBase::MsToCycles(1);
  const int64 cycles_per_usec = timer.UsecToCycles(1);
  REQUIRE_GT(cycles_per_usec, 0);
  EXPECT_EQ(CycleTimerBase::CyclesToMs(cycles_per_ms), 1);
  EXPECT_EQ(timer.CyclesToMs(cycles_per_ms), 1);
  EXPECT_EQ(timer.CyclesToUsec(cycles_per_usec), 1);
  EXPECT_EQ(timer.UsecToCycles(1000000), 1000000 * cycles_per_usec);
  EXPECT_EQ(CycleTimerBase::SecondsToCycles(1.0), timer.SecondsToCycles(1.0));
  EXPECT(fabs(CycleTimerBase::CyclesToSeconds(timer.SecondsToCycles(2.0)) - 2.0) < 1e-6);
}

TEST_CASE("a cycle timer adds up its intervals until reset") {
  CycleTimer timer;
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_EQ(timer.GetCycles(), 0);
  timer.Stop();
  EXPECT_EQ(timer.GetCycles(), 0);
  timer.Start();
  EXPECT(timer.IsRunning());
  timer.Stop();
  const int64 first = timer.GetCycles();
  EXPECT_GT(first, 0);
  timer.Start();
  timer.Stop();
  EXPECT_GT(timer.GetCycles(), first);
  timer.Restart();
  EXPECT(timer.IsRunning());
  timer.Reset();
  EXPECT_EQ(timer.GetCycles(), 0);
}

TEST_CASE("a wall-time converter maps its base cycle count to its base time") {
  const WallTimeConverter converter(1000.0, 5000);
  EXPECT_EQ(converter.CycleToWallTime(5000), 1000.0);
  EXPECT(fabs(converter.CycleToWallTime(5000 + WallTime_CPS()) - 1001.0) < 1e-6);
  const WallTimeConverter now = WallTimeConverter::Now();
  EXPECT_GT(now.base_walltime(), 1.7e9);
  EXPECT_GT(now.base_cycletime(), 0);
}

}  // namespace
