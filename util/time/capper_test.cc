#include "util/time/capper.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/time/simulated_clock.h"

namespace util {
namespace {

base::Time AtSeconds(double s) { return base::UnixEpoch() + base::Seconds(s); }

// A clock on which every sleep takes overshoot longer than asked and each
// reading takes a microsecond; it records the sleeps asked for.
class OvershootingClock : public Clock {
 public:
  explicit OvershootingClock(base::Duration overshoot) : overshoot_(overshoot) {}
  base::Time TimeNow() override {
    now_ += base::Microseconds(1);
    return now_;
  }
  void Sleep(base::Duration d) override {
    sleeps.push_back(base::ToDoubleSeconds(d));
    now_ += d + overshoot_;
  }
  void SleepUntil(base::Time t) override {
    if (t > now_) Sleep(t - now_);
  }
  bool AwaitWithDeadline(Mutex*, const Condition& cond, base::Time) override {
    return cond.Eval();
  }
  std::vector<double> sleeps;

 private:
  const base::Duration overshoot_;
  base::Time now_ = base::UnixEpoch();
};

// Both cappers behind their interface, for the cases they share.
struct Kind {
  const char* name;
  std::unique_ptr<CapperInterface> (*make_rate)(int per_sec);
  std::unique_ptr<CapperInterface> (*make_tolerant)(double per_sec, double tolerance);
};

const Kind kKinds[] = {
    {"Capper",
     [](int per_sec) -> std::unique_ptr<CapperInterface> {
       return std::make_unique<Capper>(per_sec);
     },
     [](double per_sec, double tolerance) -> std::unique_ptr<CapperInterface> {
       return std::make_unique<Capper>(per_sec, tolerance);
     }},
    {"SingleThreadedCapper",
     [](int per_sec) -> std::unique_ptr<CapperInterface> {
       return std::make_unique<SingleThreadedCapper>(per_sec);
     },
     [](double per_sec, double tolerance) -> std::unique_ptr<CapperInterface> {
       return std::make_unique<SingleThreadedCapper>(per_sec, tolerance);
     }},
};

TEST_CASE("A capper of 0 per second allows nothing, of -1 everything") {
  for (const Kind& kind : kKinds) {
    CAPTURE(std::string(kind.name));
    SimulatedClock clock;
    std::unique_ptr<CapperInterface> none = kind.make_rate(0);
    none->set_clock(&clock);
    EXPECT_FALSE(none->IsAllowed());
    EXPECT_FALSE(none->SleepUntilAllowed());  // at once: nothing is asleep
    std::unique_ptr<CapperInterface> all = kind.make_rate(-1);
    all->set_clock(&clock);
    for (int i = 0; i < 100; ++i) {
      EXPECT(all->IsAllowed());
      EXPECT(all->SleepUntilAllowed());
    }
    clock.WaitUntilThreadsAsleep(0);  // nobody slept on the clock
  }
}

TEST_CASE("At 4 per second, IsAllowed books one slot a quarter second") {
  for (const Kind& kind : kKinds) {
    CAPTURE(std::string(kind.name));
    SimulatedClock clock;
    std::unique_ptr<CapperInterface> capper = kind.make_rate(4);
    capper->set_clock(&clock);
    EXPECT(capper->IsAllowed());  // at the start of the schedule
    EXPECT_FALSE(capper->IsAllowed());
    clock.AdvanceTime(base::Seconds(0.125));
    EXPECT_FALSE(capper->IsAllowed());
    clock.AdvanceTime(base::Seconds(0.125));
    EXPECT(capper->IsAllowed());
    EXPECT_FALSE(capper->IsAllowed());
    // Long idle: one event at once, the next a full interval later.
    clock.SetTime(AtSeconds(100));
    EXPECT(capper->IsAllowed());
    EXPECT_FALSE(capper->IsAllowed());
    clock.SetTime(AtSeconds(100.25));
    EXPECT(capper->IsAllowed());
  }
}

TEST_CASE("A caller within the tolerance keeps the old schedule until it catches up") {
  for (const Kind& kind : kKinds) {
    CAPTURE(std::string(kind.name));
    SimulatedClock clock;
    std::unique_ptr<CapperInterface> capper = kind.make_tolerant(4, 1.0);
    capper->set_clock(&clock);
    EXPECT(capper->IsAllowed());  // next slot at 0.25
    clock.SetTime(AtSeconds(1.0));  // 0.75 s late, within the tolerance
    // The slots at 0.25, 0.5, 0.75 and 1.0 may all be claimed now.
    int allowed = 0;
    while (capper->IsAllowed()) ++allowed;
    EXPECT_EQ(allowed, 4);
    clock.SetTime(AtSeconds(1.25));
    EXPECT(capper->IsAllowed());
    EXPECT_FALSE(capper->IsAllowed());
  }
}

TEST_CASE("SleepUntilAllowed sleeps on the clock until the next slot") {
  for (const Kind& kind : kKinds) {
    CAPTURE(std::string(kind.name));
    SimulatedClock clock;
    std::unique_ptr<CapperInterface> capper = kind.make_rate(4);
    capper->set_clock(&clock);
    // The first call is allowed at once; the next slot is at 0.25.
    EXPECT(capper->SleepUntilAllowed());
    std::atomic<bool> returned{false};
    base::Time woke;
    std::thread sleeper([&] {
      returned = capper->SleepUntilAllowed();
      woke = clock.TimeNow();
    });
    clock.WaitUntilThreadsAsleep(1);
    clock.AdvanceTime(base::Seconds(0.125));
    EXPECT_FALSE(returned);
    clock.AdvanceTime(base::Seconds(0.125));
    sleeper.join();
    EXPECT(returned);
    EXPECT(woke == AtSeconds(0.25));
  }
}

TEST_CASE("A capper learns a sleep overshoot and absorbs it") {
  struct Case {
    const char* name;
    std::unique_ptr<CapperInterface> capper;
  };
  Case cases[] = {{"Capper", std::make_unique<Capper>(10)},
                  {"SingleThreadedCapper", std::make_unique<SingleThreadedCapper>(10)}};
  for (Case& c : cases) {
    CAPTURE(std::string(c.name));
    OvershootingClock clock(base::Milliseconds(2));
    c.capper->set_clock(&clock);
    EXPECT(c.capper->SleepUntilAllowed());  // the first slot, at 0
    EXPECT(clock.sleeps.empty());
    double first_lateness = -1, last_lateness = -1;
    for (int i = 1; i <= 300; ++i) {
      EXPECT(c.capper->SleepUntilAllowed());
      const double lateness = base::ToWallTime(clock.TimeNow()) - 0.1 * i;
      if (i == 1) first_lateness = lateness;
      last_lateness = lateness;
    }
    // At first each event comes the whole overshoot late; once learned,
    // the sleeps are shortened by it.
    EXPECT(first_lateness > 0.0019);
    EXPECT(last_lateness < 0.0002);
    EXPECT(clock.sleeps.front() > 0.0999);
    EXPECT(clock.sleeps.back() < 0.0983);
  }
}

TEST_CASE("A capper with a rate that is not positive is fatal") {
  EXPECT_DEATH(Capper(0.0, 1.0), "Check failed: per_sec > 0.0");
  EXPECT_DEATH(SingleThreadedCapper(-1.0, 1.0), "Check failed: per_sec > 0.0");
}

TEST_CASE("A capper shared by threads hands out each slot once") {
  SimulatedClock clock;
  Capper capper(4, 1.0);
  capper.set_clock(&clock);
  EXPECT(capper.IsAllowed());
  clock.SetTime(AtSeconds(1.0));  // four slots are open now
  constexpr int kThreads = 8;
  std::atomic<int> allowed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 1000; ++j) {
        if (capper.IsAllowed()) ++allowed;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(allowed, 4);
}

}  // namespace
}  // namespace util
