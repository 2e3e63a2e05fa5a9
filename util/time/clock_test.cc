#include "util/time/clock.h"

#include <thread>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"

namespace util {
namespace {

TEST_CASE("RealClock is one object for every thread") {
  Clock* other = nullptr;
  std::thread([&other] { other = Clock::RealClock(); }).join();
  EXPECT(other == Clock::RealClock());
  EXPECT(other != nullptr);
}

TEST_CASE("The real clock reads base::Now and returns at once for a passed time") {
  Clock* clock = Clock::RealClock();
  const base::Time before = base::Now();
  const base::Time read = clock->TimeNow();
  EXPECT(before <= read);
  EXPECT(read <= base::Now());
  clock->SleepUntil(before - base::Hours(1));
  clock->SleepUntil(base::InfinitePast());
  EXPECT(base::Now() - before < base::Seconds(10));
}

TEST_CASE("The real clock's timed wait reports whether the condition held") {
  Clock* clock = Clock::RealClock();
  Mutex mu;
  bool flag = true;
  MutexLock lock(&mu);
  EXPECT(clock->AwaitWithDeadline(&mu, Condition(&flag), base::InfiniteFuture()));
  flag = false;
  EXPECT_FALSE(clock->AwaitWithDeadline(&mu, Condition(&flag), base::Now()));
}

TEST_CASE("Destroying the real clock is fatal") {
  EXPECT_DEATH(delete Clock::RealClock(), "RealTimeClock should never be destroyed");
}

}  // namespace
}  // namespace util
