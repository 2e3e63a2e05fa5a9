#include "base/cycletimer.h"

#include <math.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <thread>
#include <vector>

#include "base/time/time.h"
#include "base/walltime.h"
#include "testing/death.h"
#include "testing/fake_cycle_clock.h"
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

// Reads the process-wide conversion factors.
struct Factors : CycleTimerInstance {
  static int cycles_per_ms() { return cycles_per_ms_; }
  static int cycles_per_usec() { return cycles_per_usec_; }
  static double cycles_per_second() { return cycles_per_second_; }
};

TEST_CASE("the calibrated factors convert one millisecond and one microsecond of cycles to exactly 1") {
  const Factors f;
  REQUIRE_GE(Factors::cycles_per_usec(), 1);
  EXPECT_EQ(Factors::cycles_per_ms(), static_cast<int>(Factors::cycles_per_second() / 1000));
  EXPECT_EQ(CycleTimerBase::CyclesToMs(Factors::cycles_per_ms()), 1);
  EXPECT_EQ(f.CyclesToMs(Factors::cycles_per_ms()), 1);
  EXPECT_EQ(f.CyclesToUsec(Factors::cycles_per_usec()), 1);
  EXPECT_EQ(CycleTimerBase::CyclesToMs(Factors::cycles_per_ms() - 1), 0);
  EXPECT_EQ(CycleTimerBase::MsToCycles(3), 3 * static_cast<int64>(Factors::cycles_per_ms()));
}

TEST_CASE("on a fake clock a cycle timer counts exactly the cycles of its intervals") {
  testing::ScopedFakeCycleClock clock(1000);
  CycleTimer timer;
  timer.Start();
  clock.Advance(300);
  EXPECT_EQ(timer.GetCycles(), 300);
  timer.Stop();
  clock.Advance(1000);  // stopped: not counted
  timer.Start();
  clock.Advance(50);
  // Start on a running timer restarts from now, dropping the running part.
  timer.Start();
  clock.Advance(20);
  timer.Stop();
  EXPECT_EQ(timer.GetCycles(), 320);
  timer.Restart();
  clock.Advance(7);
  EXPECT_EQ(timer.GetCycles(), 7);
}

TEST_CASE("a simple cycle timer keeps its state in one word") {
  testing::ScopedFakeCycleClock clock(1000000);
  SimpleCycleTimer timer;
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_EQ(timer.GetCycles(), 0);
  timer.Stop();
  EXPECT_EQ(timer.GetCycles(), 0);
  timer.Start();
  EXPECT(timer.IsRunning());
  clock.Advance(400);
  EXPECT_EQ(timer.GetCycles(), 400);
  timer.Start();  // already running: nothing changes
  clock.Advance(100);
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_EQ(timer.GetCycles(), 500);
  clock.Advance(999);
  timer.Start();
  clock.Advance(25);
  timer.Stop();
  EXPECT_EQ(timer.GetCycles(), 525);
  EXPECT_EQ(timer.Get(), CycleTimerBase::CyclesToSeconds(525));
}

TEST_CASE("an elapsed timer logs its name and milliseconds only above its threshold") {
  // In a child, so that this process's logging state stays as it was.
  const testing::ChildResult r = testing::RunInChild([] {
    testing::ScopedFakeCycleClock clock(1000000);
    const int64 ten_ms = CycleTimerBase::MsToCycles(10);
    {
      ElapsedTimer quick("quick", 0.5);
      clock.Advance(ten_ms);
    }
    {
      ElapsedTimer slow("slow", 0.005);
      clock.Advance(ten_ms);
    }
  });
  EXPECT(r.exited);
  EXPECT(r.err.find("quick") == std::string::npos);
  const size_t at = r.err.find("] slow: ");
  REQUIRE_NE(at, std::string::npos);
  const size_t end = r.err.find(" ms (elapsed)\n", at);
  REQUIRE_NE(end, std::string::npos);
  const double ms = atof(r.err.c_str() + at + 8);
  EXPECT(fabs(ms - 10.0) < 0.01);
}

TEST_CASE("a scoped wall time adds the time its scope took") {
  double total = 1.0;
  const double before = base::ToWallTime(base::Now());
  { ScopedWallTime t(&total); }
  const double after = base::ToWallTime(base::Now());
  EXPECT_GE(total, 1.0);
  EXPECT_LE(total - 1.0, after - before);
}

TEST_CASE("the microsecond difference truncates rather than rounds") {
  struct Case {
    timespec a, b;
    int64 usec;
  };
  const Case cases[] = {
      // 1 s and 100 ns, minus 1 s - 300 ns: 1000000 + (100 - 999999700 + 500) / 1000.
      {{1, 999999700}, {2, 100}, 1},
      {{0, 0}, {0, 499}, 0},
      {{0, 0}, {0, 500}, 1},
      {{5, 0}, {3, 0}, -2000000},
      {{0, 2000}, {0, 0}, -1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.usec);
    EXPECT_EQ(ThreadCpuTimer::GetDifferenceInMicroseconds(c.a, c.b), c.usec);
  }
}

TEST_CASE("a thread CPU timer accumulates the thread's own CPU time") {
  ThreadCpuTimer timer;
  EXPECT_EQ(timer.GetInUsec(), 0);
  timer.Start();
  volatile double x = 0;
  for (int i = 0; i < 2000000; ++i) x = x + sqrt(static_cast<double>(i));
  timer.Stop();
  const int64 first = timer.GetInUsec();
  EXPECT_GT(first, 0);
  EXPECT_EQ(timer.GetInUsec(), first);
  // Stopped, it may be read from any thread.
  int64 read_elsewhere = -1;
  std::thread([&] { read_elsewhere = timer.GetInUsec(); }).join();
  EXPECT_EQ(read_elsewhere, first);
  timer.Start();
  EXPECT_GE(timer.GetInUsec(), first);
  timer.Stop();
}

TEST_CASE("a thread CPU timer refuses a second start, a stop without start and a foreign reader") {
  EXPECT_DEATH(
      {
        ThreadCpuTimer t;
        t.Start();
        t.Start();
      },
      "Check failed: !has_started_ Timer has already been (Re)Start()ed.");
  EXPECT_DEATH(
      {
        ThreadCpuTimer t;
        t.Stop();
      },
      "Check failed: has_started_ Timer hasn't already been started.");
  EXPECT_DEATH(
      {
        ThreadCpuTimer t;
        t.Start();
        std::thread([&] { t.GetInUsec(); }).join();
      },
      "Check failed: tid_ == GetCachedTID() (");
  EXPECT_DEATH(
      {
        ThreadCpuTimer t;
        t.Start();
        std::thread([&] { t.GetInUsec(); }).join();
      },
      ") Cannot call from a different thread.");
}

}  // namespace
