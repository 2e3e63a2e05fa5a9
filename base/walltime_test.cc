#include "base/walltime.h"

#include "base/cycleclock.h"
#include "testing/test.h"

namespace {

TEST_CASE("the wall-time rates are the cycle clock's frequency and its inverse") {
  WallTime_Init();
  const double frequency = CycleClock::Frequency();
  EXPECT_EQ(WallTime_CPS(), static_cast<int64>(frequency));
  EXPECT_EQ(WallTime_SPC(), 1.0 / frequency);
  EXPECT_GT(WallTime_CPS(), 0);
}

}  // namespace
