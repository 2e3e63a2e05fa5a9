#include "util/time/simulated_clock.h"

#include <atomic>
#include <thread>
#include <vector>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/notification.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"

namespace util {
namespace {

TEST_CASE("A simulated clock starts at the Unix epoch and moves only when told") {
  SimulatedClock clock;
  EXPECT(clock.TimeNow() == base::UnixEpoch());
  clock.AdvanceTime(base::Seconds(1));
  EXPECT(clock.TimeNow() == base::FromUnixSeconds(1));  // 1970-01-01 00:00:01 UTC
  clock.SetTime(base::FromUnixSeconds(100));
  EXPECT(clock.TimeNow() == base::FromUnixSeconds(100));
  clock.SetTime(base::FromUnixSeconds(90));  // backwards too
  EXPECT(clock.TimeNow() == base::FromUnixSeconds(90));
}

TEST_CASE("Sleep returns only once the simulated time has moved far enough") {
  SimulatedClock clock;
  std::atomic<bool> awake{false};
  std::thread sleeper([&] {
    clock.Sleep(base::Seconds(5));
    awake = true;
  });
  clock.WaitUntilThreadsAsleep(1);
  clock.AdvanceTime(base::Seconds(4));
  // Only a due alarm wakes a sleeper, and AdvanceTime runs those itself.
  EXPECT_FALSE(awake);
  clock.AdvanceTime(base::Seconds(1));
  sleeper.join();
  EXPECT(awake);
}

TEST_CASE("One AdvanceTime wakes sleepers in the order of their deadlines") {
  SimulatedClock clock;
  Mutex mu1, mu2;
  Notification first_awake;
  std::atomic<bool> second_awake{false};
  static const bool kFalse = false;
  std::thread sleeper2([&] {  // deadline 2 s
    MutexLock lock(&mu2);
    clock.AwaitWithDeadline(&mu2, Condition(&kFalse), base::FromUnixSeconds(2));
    second_awake = true;
  });
  std::thread sleeper1([&] {  // deadline 1 s
    MutexLock lock(&mu1);
    clock.AwaitWithDeadline(&mu1, Condition(&kFalse), base::FromUnixSeconds(1));
    first_awake.Notify();
  });
  clock.WaitUntilThreadsAsleep(2);
  std::thread advancer;
  {
    // The 2 s sleeper's wake-up needs mu2: while it is held here, only a
    // wake-up of the 1 s sleeper can get through.
    MutexLock hold(&mu2);
    advancer = std::thread([&clock] { clock.AdvanceTime(base::Seconds(3)); });
    REQUIRE(first_awake.WaitForNotificationWithTimeout(base::Seconds(60)));
    EXPECT_FALSE(second_awake);
  }
  advancer.join();
  sleeper1.join();
  sleeper2.join();
  EXPECT(second_awake);
}

TEST_CASE("An await whose deadline has passed returns the condition at once and counts") {
  SimulatedClock clock;
  clock.SetTime(base::FromUnixSeconds(10));
  Mutex mu;
  bool flag = true;
  {
    MutexLock lock(&mu);
    EXPECT(clock.AwaitWithDeadline(&mu, Condition(&flag), base::FromUnixSeconds(10)));
    flag = false;
    EXPECT_FALSE(clock.AwaitWithDeadline(&mu, Condition(&flag), base::FromUnixSeconds(3)));
  }
  clock.WaitUntilThreadsAsleep(2);  // returns: both calls counted
}

TEST_CASE("WaitUntilThreadsAsleep counts each await call once") {
  SimulatedClock clock;
  std::thread first([&] { clock.Sleep(base::Seconds(1)); });
  clock.WaitUntilThreadsAsleep(1);
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    clock.WaitUntilThreadsAsleep(1);  // needs another sleeper
    returned = true;
  });
  std::thread second([&] { clock.Sleep(base::Seconds(2)); });
  waiter.join();
  EXPECT(returned);
  clock.AdvanceTime(base::Seconds(2));
  first.join();
  second.join();
  clock.CatchUpThreadsAsleep();
}

TEST_CASE("WaitUntilThreadsAsleep past the count is fatal") {
  EXPECT_DEATH(
      {
        SimulatedClock clock;
        clock.Sleep(base::ZeroDuration());
        clock.Sleep(base::ZeroDuration());
        clock.WaitUntilThreadsAsleep(1);
      },
      "Equality condition can never be satisfied: exp_await_calls=1 "
      "num_await_calls_=2");
}

TEST_CASE("A waiter whose condition comes true first cancels its alarm") {
  SimulatedClock clock;
  Mutex mu;
  bool flag = false;
  std::atomic<int> result{-1};
  std::thread waiter([&] {
    MutexLock lock(&mu);
    result = clock.AwaitWithDeadline(&mu, Condition(&flag), base::FromUnixSeconds(5));
  });
  clock.WaitUntilThreadsAsleep(1);
  {
    MutexLock lock(&mu);
    flag = true;
  }
  waiter.join();
  EXPECT_EQ(result, 1);
  clock.AdvanceTime(base::Seconds(10));  // the cancelled alarm runs nothing
}

TEST_CASE("A waiter woken by its alarm returns its condition's value") {
  SimulatedClock clock;
  Mutex mu;
  bool flag = false;
  std::atomic<int> result{-1};
  std::thread waiter([&] {
    MutexLock lock(&mu);
    result = clock.AwaitWithDeadline(&mu, Condition(&flag), base::FromUnixSeconds(5));
  });
  clock.WaitUntilThreadsAsleep(1);
  clock.SetTime(base::FromUnixSeconds(5));
  waiter.join();
  EXPECT_EQ(result, 0);
}

TEST_CASE("Setting the time back fires nothing") {
  SimulatedClock clock;
  clock.SetTime(base::FromUnixSeconds(100));
  std::atomic<bool> awake{false};
  std::thread sleeper([&] {
    clock.SleepUntil(base::FromUnixSeconds(150));
    awake = true;
  });
  clock.WaitUntilThreadsAsleep(1);
  clock.SetTime(base::FromUnixSeconds(50));
  EXPECT_FALSE(awake);
  clock.SetTime(base::FromUnixSeconds(150));
  sleeper.join();
  EXPECT(awake);
}

TEST_CASE("Destroying a simulated clock wakes every sleeper") {
  auto* clock = new SimulatedClock;
  std::vector<std::thread> sleepers;
  std::atomic<int> awake{0};
  for (int i = 1; i <= 3; ++i) {
    sleepers.emplace_back([clock, i, &awake] {
      clock->Sleep(base::Hours(i));
      ++awake;
    });
  }
  clock->WaitUntilThreadsAsleep(3);
  delete clock;
  for (std::thread& t : sleepers) t.join();
  EXPECT_EQ(awake, 3);
}

}  // namespace
}  // namespace util
