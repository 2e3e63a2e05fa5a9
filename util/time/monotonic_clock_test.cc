#include "util/time/monotonic_clock.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/callback_factories.h"
#include "base/log_severity.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/time/simulated_clock.h"

namespace util {
namespace {

base::Time At(int64 seconds) { return base::FromUnixSeconds(seconds); }

TEST_CASE("A monotonic clock holds its reading while the underlying clock is behind") {
  SimulatedClock sim;
  sim.SetTime(At(100));
  std::unique_ptr<MonotonicClock> clock(MonotonicClock::CreateMonotonicClock(&sim));
  EXPECT(clock->TimeNow() == At(100));
  testing::LogLines log;
  sim.SetTime(At(90));
  EXPECT(clock->TimeNow() == At(100));
  int count = -1;
  double max_seconds = -1;
  clock->GetCorrectionMetrics(&count, &max_seconds);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(max_seconds, 10.0);
  const std::vector<testing::LogLines::Line> lines = log.entries();
  REQUIRE_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].severity, base_logging::WARNING);
  EXPECT_EQ(lines[0].text, "Time jumped backward: 10 sec (raw) 10 sec (monotonic)");
  // Catching up within the held range counts nothing more.
  sim.SetTime(At(95));
  EXPECT(clock->TimeNow() == At(100));
  sim.SetTime(At(105));
  EXPECT(clock->TimeNow() == At(105));
  clock->GetCorrectionMetrics(&count, &max_seconds);
  EXPECT_EQ(count, 1);
  clock->GetCorrectionMetrics(nullptr, nullptr);
  clock->ResetCorrectionMetrics();
  clock->GetCorrectionMetrics(&count, &max_seconds);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(max_seconds, 0.0);
}

TEST_CASE("Clocks on one state never read earlier than each other") {
  SimulatedClock sim;
  monotonic_clock_internal::State* state =
      monotonic_clock_internal::CreateMonotonicClockState(&sim);
  std::unique_ptr<MonotonicClock> a(monotonic_clock_internal::CreateMonotonicClock(state));
  std::unique_ptr<MonotonicClock> b(monotonic_clock_internal::CreateMonotonicClock(state));
  a->set_correction_callback(nullptr);
  sim.SetTime(At(50));
  EXPECT(b->TimeNow() == At(50));
  sim.SetTime(At(100));
  EXPECT(a->TimeNow() == At(100));
  sim.SetTime(At(70));
  // b last saw 50: the underlying clock went forward for it.
  EXPECT(b->TimeNow() == At(100));
  EXPECT(a->TimeNow() == At(100));
  int count_a = -1, count_b = -1;
  a->GetCorrectionMetrics(&count_a, nullptr);
  b->GetCorrectionMetrics(&count_b, nullptr);
  EXPECT_EQ(count_a, 1);
  EXPECT_EQ(count_b, 0);
  a.reset();
  b.reset();
  monotonic_clock_internal::DeleteMonotonicClockState(state);
}

TEST_CASE("The correction callback gets raw, last raw and monotonic wall seconds") {
  SimulatedClock sim;
  std::unique_ptr<MonotonicClock> clock(MonotonicClock::CreateMonotonicClock(&sim));
  struct Report {
    static void Record(std::vector<double>* out, double raw, double last_raw,
                       double max_time) {
      *out = {raw, last_raw, max_time};
    }
  };
  std::vector<double> seen;
  clock->set_correction_callback(NewPermanentCallback(&Report::Record, &seen));
  sim.SetTime(At(200));
  clock->TimeNow();
  sim.SetTime(At(150));
  clock->TimeNow();
  EXPECT(seen == std::vector<double>{150, 200, 200});
  sim.SetTime(At(120));
  clock->TimeNow();
  EXPECT(seen == std::vector<double>{120, 150, 200});
  testing::LogLines log;
  clock->set_default_correction_callback();
  sim.SetTime(At(110));
  clock->TimeNow();
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_DEATH(clock->set_correction_callback(NewCallback(&Report::Record, &seen)),
               "A Callback3<A1,A2,A3> made with NewCallback() is not a repeatable "
               "callback!");
}

TEST_CASE("SleepUntil waits for the monotonic reading, not the underlying clock") {
  SimulatedClock sim;
  sim.SetTime(At(100));
  std::unique_ptr<MonotonicClock> clock(MonotonicClock::CreateMonotonicClock(&sim));
  clock->set_correction_callback(nullptr);
  clock->TimeNow();
  sim.SetTime(At(90));
  clock->SleepUntil(At(95));  // already reached: returns at once
  std::atomic<bool> awake{false};
  std::thread sleeper([&] {
    clock->SleepUntil(At(105));
    awake = true;
  });
  sim.WaitUntilThreadsAsleep(1);
  sim.AdvanceTime(base::Seconds(5));  // 95: five seconds slept, not there yet
  EXPECT_FALSE(awake);
  sim.SetTime(At(105));
  sleeper.join();
  EXPECT(awake);
}

TEST_CASE("ReleaseState twice is fatal") {
  SimulatedClock sim;
  monotonic_clock_internal::State* state =
      monotonic_clock_internal::CreateMonotonicClockState(&sim);
  MonotonicClockImpl clock(state);
  clock.ReleaseState();
  EXPECT_DEATH(clock.ReleaseState(), "Check failed: state_owned_ ");
  monotonic_clock_internal::DeleteMonotonicClockState(state);
}

TEST_CASE("Synchronized monotonic clocks share one state over the real clock") {
  std::unique_ptr<MonotonicClock> a(MonotonicClock::CreateSynchronizedMonotonicClock());
  std::unique_ptr<MonotonicClock> b(MonotonicClock::CreateSynchronizedMonotonicClock());
  base::Time last = base::InfinitePast();
  for (int i = 0; i < 1000; ++i) {
    const base::Time t = (i % 2 == 0 ? a : b)->TimeNow();
    EXPECT(t >= last);
    last = t;
  }
  testing::LogLines log;
  monotonic_clock_internal::SynchronizedMonotonicClockReset();
  const std::vector<testing::LogLines::Line> lines = log.entries();
  REQUIRE_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].severity, base_logging::INFO);
  EXPECT_EQ(lines[0].text, "Resetting SynchronizedMonotonicClock");
  // The clocks that read before the reset go on reading.
  EXPECT(a->TimeNow() >= last);
  EXPECT(b->TimeNow() >= last);
}

}  // namespace
}  // namespace util
