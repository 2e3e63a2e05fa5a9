#include "stats/ravlin/common/clock.h"

#include <unistd.h>

#include <string>

#include "base/log_message.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/time/clock.h"

namespace stats_ravlin {
namespace common {
namespace {

TEST_CASE("the simulated clock starts at 2016-12-31 18:00:01 UTC and moves only when advanced") {
  Clock::InitWithSimulatedClock();
  EXPECT_EQ(Clock::Now(), 1483207201.0);
  EXPECT_EQ(Clock::TimeNow(), base::FromUnixSeconds(1483207201));
  EXPECT(Clock::GetClock()->TimeNow() == Clock::TimeNow());
  Clock::AdvanceTime(base::Seconds(10));
  EXPECT_EQ(Clock::Now(), 1483207211.0);
  Clock::AdvanceTime(base::Milliseconds(500));
  EXPECT_EQ(Clock::Now(), 1483207211.5);
  // A new simulated clock starts over.
  Clock::InitWithSimulatedClock();
  EXPECT_EQ(Clock::Now(), 1483207201.0);
  Clock::InitWithRealClock();
  EXPECT_GT(Clock::Now(), 1483207211.5);
}

TEST_CASE("advancing the real clock changes nothing and logs its first 10 calls") {
  const testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    Clock::InitWithRealClock();
    const double before = Clock::Now();
    for (int i = 0; i < 12; ++i) Clock::AdvanceTime(base::Seconds(1000));
    _exit(Clock::Now() - before < 100 ? 0 : 1);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  size_t count = 0;
  for (size_t p = r.err.find("Clock::AdvanceTime() is a nop; we're using a real clock.");
       p != std::string::npos;
       p = r.err.find("Clock::AdvanceTime() is a nop; we're using a real clock.", p + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 10u);
  EXPECT_DEATH((Clock::InitWithRealClock(), Clock::AdvanceTime(base::Seconds(1))),
               "Clock::AdvanceTime() is a nop; we're using a real clock.");
}

}  // namespace
}  // namespace common
}  // namespace stats_ravlin
