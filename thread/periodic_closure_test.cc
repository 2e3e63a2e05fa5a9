#include "thread/periodic_closure.h"

#include <atomic>
#include <vector>

#include "base/mutex.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/functional/to_callback.h"
#include "util/time/simulated_clock.h"

namespace {

// Records the simulated start time of each run; the first run lasts
// first_run of simulated time, the others none.
struct Recorder {
  explicit Recorder(util::SimulatedClock* c, base::Duration first) : clock(c), first_run(first) {}
  void Run() {
    bool first;
    {
      MutexLock l(&mu);
      first = starts.empty();
      starts.push_back(clock->TimeNow() - base::UnixEpoch());
    }
    if (first && first_run > base::ZeroDuration()) clock->AdvanceTime(first_run);
  }
  std::vector<base::Duration> Starts() {
    MutexLock l(&mu);
    return starts;
  }
  util::SimulatedClock* clock;
  base::Duration first_run;
  Mutex mu;
  std::vector<base::Duration> starts;  // guarded by mu
};

thread::PeriodicClosureOptions On(util::SimulatedClock* clock) {
  thread::PeriodicClosureOptions options;
  options.set_clock(clock);
  return options;
}

}  // namespace

TEST_CASE("the period runs from start to start; a long run is followed at once") {
  struct Step {
    int waits;       // clock waits to see before advancing
    int advance_ms;
  };
  struct Row {
    int first_run_ms;
    std::vector<Step> steps;
    std::vector<int> starts_ms;
  } rows[] = {
      // 30 ms of work: the next start is 100 ms after the previous one.
      {30, {{1, 70}, {1, 100}}, {0, 100, 200}},
      // 150 ms of work: the next run follows at once (its wait returns at
      // once), and the rhythm continues from that start.
      {150, {{2, 100}}, {0, 150, 250}},
  };
  for (const Row& row : rows) {
    CAPTURE(row.first_run_ms);
    util::SimulatedClock clock;
    Recorder recorder(&clock, base::Milliseconds(row.first_run_ms));
    thread::PeriodicClosure periodic([&recorder] { recorder.Run(); }, base::Milliseconds(100),
                                     On(&clock));
    periodic.Start();
    for (const Step& step : row.steps) {
      clock.WaitUntilThreadsAsleep(step.waits);
      clock.AdvanceTime(base::Milliseconds(step.advance_ms));
    }
    clock.WaitUntilThreadsAsleep(1);
    periodic.Stop();
    std::vector<base::Duration> expected;
    for (int ms : row.starts_ms) expected.push_back(base::Milliseconds(ms));
    EXPECT_EQ(recorder.Starts(), expected);
  }
}

TEST_CASE("a startup delay counts from Start; RunSoon during a wait runs at once") {
  util::SimulatedClock clock;
  Recorder recorder(&clock, base::ZeroDuration());
  thread::PeriodicClosureOptions options = On(&clock);
  options.set_startup_delay_ms(500);
  thread::PeriodicClosure periodic(
      util::functional::ToPermanentCallback([&recorder] { recorder.Run(); }),
      base::Seconds(10), options);
  periodic.Start();
  clock.WaitUntilThreadsAsleep(1);  // the startup delay
  EXPECT(recorder.Starts().empty());
  clock.AdvanceTime(base::Milliseconds(500));
  clock.WaitUntilThreadsAsleep(1);  // the first period
  EXPECT_EQ(recorder.Starts(), std::vector<base::Duration>{base::Milliseconds(500)});
  periodic.ForceRunInternal(true);   // RunSoon, waiting for the run
  EXPECT_EQ(recorder.Starts().size(), 2u);
  clock.WaitUntilThreadsAsleep(1);
  // Stopping during the wait ends the loop without another run.
  periodic.Stop();
  EXPECT_EQ(recorder.Starts().size(), 2u);
  // It may start again.
  periodic.Start();
  clock.WaitUntilThreadsAsleep(1);
  periodic.Stop();
}

TEST_CASE("misuse of a periodic closure is fatal") {
  EXPECT_DEATH(
      {
        thread::PeriodicClosure p([] {}, base::Seconds(1), thread::PeriodicClosureOptions());
        p.RunSoon();
      },
      "Check failed: thread_ != NULL PeriodicClosure not Start()'d");
  EXPECT_DEATH(
      {
        thread::PeriodicClosure p([] {}, base::Seconds(1), thread::PeriodicClosureOptions());
        p.Start();
        p.Stop();
        p.Stop();
      },
      "Check failed: thread_ != NULL not running");
  EXPECT_DEATH(
      {
        thread::PeriodicClosure p([] {}, base::Seconds(1), thread::PeriodicClosureOptions());
        p.Start();
      },
      "Check failed: thread_ == NULL must be Stop()'d before destructed");
  EXPECT_DEATH(
      {
        thread::PeriodicClosure p([] {}, base::Seconds(1), thread::PeriodicClosureOptions());
        p.Start();
        p.Start();
      },
      "Check failed: thread_ == NULL already running");
  EXPECT_DEATH(
      thread::PeriodicClosure p(util::functional::ToCallback([] {}), base::Seconds(1),
                                thread::PeriodicClosureOptions()),
      "Check failed: closure_->IsRepeatable() ");
  EXPECT_DEATH(thread::PeriodicClosure p([] {}, base::Seconds(-1),
                                         thread::PeriodicClosureOptions()),
               "interval >= base::ZeroDuration()");
}
