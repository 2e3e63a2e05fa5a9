#include "base/current_time.h"

#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/atomicops.h"
#include "base/per_thread_sem.h"
#include "base/time/time.h"
#include "base/time_sampler.h"
#include "testing/death.h"
#include "testing/test.h"

namespace base {
namespace {

using internal::TimeSample;
using internal::TimeSampler;

// A kernel clock and a cycle counter under the test's control. Every read
// of the counter advances it by kStep cycles, as a real counter would move
// between two reads.
struct FakeClocks {
  static constexpr uint64 kStep = 8;
  static inline int64 kernel_ns = 0;
  static inline uint64 cycles = 0;
  static inline uint64 step = kStep;
  static inline int kernel_reads = 0;

  static int64 KernelNanos() {
    ++kernel_reads;
    return kernel_ns;
  }
  static uint64 Cycles() { return cycles += step; }

  static void Reset() {
    kernel_ns = int64{1700000000} * 1000000000 + 123456789;
    cycles = 1000000000;
    step = kStep;
    kernel_reads = 0;
  }
  // Lets time pass: the kernel clock by ns, the counter at 2 cycles per ns.
  static void Advance(int64 ns) {
    kernel_ns += ns;
    cycles += static_cast<uint64>(ns) * 2;
  }
};

// A fresh sampler calibrated on a 2 GHz counter: one initial sample, then a
// recalibration 0.6 s later.
void Calibrate(TimeSampler<FakeClocks>* sampler) {
  FakeClocks::Reset();
  sampler->GetCurrentTimeNanos();
  FakeClocks::Advance(600000000);
  sampler->GetCurrentTimeNanos();
}

TEST_CASE("The first reading of the current time is the kernel time exactly") {
  FakeClocks::Reset();
  TimeSampler<FakeClocks> sampler;
  EXPECT_EQ(sampler.GetCurrentTimeNanos(), FakeClocks::kernel_ns);
  EXPECT_EQ(FakeClocks::kernel_reads, 1);
  const TimeSample s = sampler.ReadTimeSample();
  EXPECT_EQ(s.sample_raw_nanos, static_cast<uint64>(FakeClocks::kernel_ns));
  EXPECT_EQ(s.sample_nanos, static_cast<uint64>(FakeClocks::kernel_ns));
  EXPECT_EQ(s.scaled_nanos_per_cycle, 0u);
  EXPECT_EQ(s.fast_path_cycles, 0u);
  // Uncalibrated: every call reads the kernel, and within 0.5 s of the
  // sample nothing is recalibrated.
  FakeClocks::Advance(1000);
  EXPECT_EQ(sampler.GetCurrentTimeNanos(), FakeClocks::kernel_ns);
  EXPECT_EQ(FakeClocks::kernel_reads, 2);
  EXPECT_EQ(sampler.ReadTimeSample().sample_raw_nanos, s.sample_raw_nanos);
}

TEST_CASE("A calibrated sampler extrapolates without reading the kernel") {
  TimeSampler<FakeClocks> sampler;
  Calibrate(&sampler);
  const TimeSample s = sampler.ReadTimeSample();
  EXPECT_EQ(s.sample_nanos, static_cast<uint64>(FakeClocks::kernel_ns));
  // Half a nanosecond per cycle, and about 2.1 s worth of cycles.
  EXPECT_GT(s.scaled_nanos_per_cycle, (uint64{1} << 29) - 1000);
  EXPECT_LT(s.scaled_nanos_per_cycle, (uint64{1} << 29) + 1000);
  EXPECT_GT(s.fast_path_cycles, uint64{4000000000});
  EXPECT_LT(s.fast_path_cycles, uint64{4400000000});

  const int reads = FakeClocks::kernel_reads;
  for (int i = 0; i < 5; ++i) {
    FakeClocks::Advance(300000000);
    const uint64 now_cycles = FakeClocks::cycles + FakeClocks::kStep;
    const int64 expected = static_cast<int64>(
        s.sample_nanos +
        (((now_cycles - s.sample_cycles) * s.scaled_nanos_per_cycle) >> 30));
    EXPECT_EQ(sampler.GetCurrentTimeNanos(), expected);
    // The extrapolation stays within a microsecond of the kernel.
    EXPECT_LT(std::abs(expected - FakeClocks::kernel_ns), 1000);
  }
  EXPECT_EQ(FakeClocks::kernel_reads, reads);

  // Past fast_path_cycles the kernel is read again and the sample renewed.
  FakeClocks::Advance(700000000);
  sampler.GetCurrentTimeNanos();
  EXPECT_EQ(FakeClocks::kernel_reads, reads + 1);
  EXPECT_EQ(sampler.ReadTimeSample().sample_raw_nanos,
            static_cast<uint64>(FakeClocks::kernel_ns));
}

TEST_CASE("A kernel clock set back an hour is adopted at the next kernel read") {
  TimeSampler<FakeClocks> sampler;
  Calibrate(&sampler);
  FakeClocks::Advance(3000000000);  // past the fast path
  FakeClocks::kernel_ns -= int64{3600} * 1000000000;
  EXPECT_EQ(sampler.GetCurrentTimeNanos(), FakeClocks::kernel_ns);
  const TimeSample s = sampler.ReadTimeSample();
  EXPECT_EQ(s.sample_raw_nanos, static_cast<uint64>(FakeClocks::kernel_ns));
  EXPECT_EQ(s.fast_path_cycles, 0u);
  // Results go on from the new value.
  FakeClocks::Advance(1000000);
  EXPECT_EQ(sampler.GetCurrentTimeNanos(), FakeClocks::kernel_ns);
  FakeClocks::Advance(600000000);
  EXPECT_EQ(sampler.GetCurrentTimeNanos(), FakeClocks::kernel_ns);
  EXPECT_NE(sampler.ReadTimeSample().fast_path_cycles, 0u);
}

TEST_CASE("A small drift is steered out; a large one restarts calibration") {
  struct Case {
    const char* what;
    int64 drift_ns;  // kernel ahead of the extrapolation at recalibration
    bool steered;
  } cases[] = {
      {"10 ms ahead", 10000000, true},
      {"10 ms behind", -10000000, true},
      {"150 ms ahead", 150000000, false},
      {"150 ms behind", -150000000, false},
  };
  for (const Case& c : cases) {
    const std::string what = c.what;
    CAPTURE(what);
    TimeSampler<FakeClocks> sampler;
    Calibrate(&sampler);
    const TimeSample before = sampler.ReadTimeSample();
    FakeClocks::Advance(2500000000);  // past the fast path
    FakeClocks::kernel_ns += c.drift_ns;
    // One counter read on the fast path, two around the kernel read.
    const uint64 now_cycles = FakeClocks::cycles + 3 * FakeClocks::kStep;
    const int64 extrapolated = static_cast<int64>(
        before.sample_nanos +
        (((now_cycles - before.sample_cycles) * before.scaled_nanos_per_cycle) >>
         30));
    const int64 result = sampler.GetCurrentTimeNanos();
    const TimeSample after = sampler.ReadTimeSample();
    EXPECT_EQ(after.sample_raw_nanos, static_cast<uint64>(FakeClocks::kernel_ns));
    if (c.steered) {
      // No step: the reported time continues the extrapolation, and the new
      // rate leans toward the kernel.
      EXPECT_LT(std::abs(result - extrapolated), 2);
      EXPECT_NE(after.fast_path_cycles, 0u);
      if (c.drift_ns > 0) {
        EXPECT_GT(after.scaled_nanos_per_cycle, before.scaled_nanos_per_cycle);
      } else {
        EXPECT_LT(after.scaled_nanos_per_cycle, before.scaled_nanos_per_cycle);
      }
    } else {
      EXPECT_EQ(result, FakeClocks::kernel_ns);
      EXPECT_EQ(after.fast_path_cycles, 0u);
      EXPECT_EQ(after.scaled_nanos_per_cycle, 0u);
    }
  }
}

TEST_CASE("Slow kernel reads raise the system-call estimate") {
  FakeClocks::Reset();
  FakeClocks::step = 20000;  // every read looks slower than 10000 cycles
  TimeSampler<FakeClocks> sampler;
  EXPECT_EQ(sampler.approx_syscall_time_in_cycles(), 10000u);
  EXPECT_EQ(sampler.GetCurrentTimeNanos(), FakeClocks::kernel_ns);
  // The twentieth slow read doubles the estimate, which then admits it.
  EXPECT_EQ(sampler.approx_syscall_time_in_cycles(), 20002u);
  EXPECT_EQ(FakeClocks::kernel_reads, 20);

  // Fast reads lower it by an eighth after four in a row.
  FakeClocks::Reset();
  TimeSampler<FakeClocks> fast;
  for (int i = 0; i < 4; ++i) fast.GetCurrentTimeNanos();
  EXPECT_EQ(fast.approx_syscall_time_in_cycles(), 10000u - 1250u);
}

TEST_CASE("SafeDivideAndScale computes (a << 30) / b without overflow") {
  using internal::SafeDivideAndScale;
  EXPECT_EQ(SafeDivideAndScale(1, 1), uint64{1} << 30);
  EXPECT_EQ(SafeDivideAndScale(3, 2), (uint64{3} << 30) / 2);
  EXPECT_EQ(SafeDivideAndScale(uint64{1} << 40, uint64{1} << 20), uint64{1} << 50);
  // a too wide for the full shift: b gives up the rest.
  EXPECT_EQ(SafeDivideAndScale(uint64{1} << 50, uint64{1} << 30),
            uint64{1} << 50);
  EXPECT_EQ(SafeDivideAndScale((uint64{1} << 50) + 1, uint64{3} << 17),
            ((uint64{1} << 63) + (uint64{1} << 13)) / 3);
  EXPECT_EQ(SafeDivideAndScale(5, 0), 0u);
  EXPECT_EQ(SafeDivideAndScale(~uint64{0}, 1), 0u);  // b shifted away
}

TEST_CASE("GetCurrentTimeNanos follows the kernel clock from many threads") {
  auto kernel = [] {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64{ts.tv_sec} * 1000000000 + ts.tv_nsec;
  };
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        const int64 before = kernel();
        const int64 now = GetCurrentTimeNanos();
        const int64 after = kernel();
        // Extrapolation error stays far below 100 ms.
        if (now < before - 100000000 || now > after + 100000000) ++bad;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  const Time now = Now();
  EXPECT(now > FromUnixSeconds(1500000000));
  EXPECT(now < InfiniteFuture());
}

// Counts SIGALRM deliveries and the blocked-thread counter seen by them.
std::atomic<int> g_signals{0};
std::atomic<int> g_blocked_seen{0};
Atomic32 g_blocked_counter = 0;

void OnAlarm(int) {
  g_signals.fetch_add(1);
  if (base::subtle::NoBarrier_Load(&g_blocked_counter) == 1) {
    g_blocked_seen.store(1);
  }
}

TEST_CASE("SleepFor sleeps its whole duration although signals interrupt it") {
  const testing::ChildResult r = testing::RunInChild([] {
    struct sigaction sa = {};
    sa.sa_handler = OnAlarm;  // no SA_RESTART: nanosleep fails with EINTR
    sigaction(SIGALRM, &sa, nullptr);
    internal::PerThreadSem::SetThreadBlockedCounter(&g_blocked_counter);
    itimerval it = {{0, 500}, {0, 500}};
    setitimer(ITIMER_REAL, &it, nullptr);
    timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    SleepFor(Milliseconds(20));
    timespec t1;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    const int64 elapsed = (int64{t1.tv_sec} - t0.tv_sec) * 1000000000 +
                          (t1.tv_nsec - t0.tv_nsec);
    if (elapsed < 20000000) _exit(2);
    if (g_signals.load() < 2) _exit(3);
    if (g_blocked_seen.load() != 1) _exit(4);
    if (base::subtle::NoBarrier_Load(&g_blocked_counter) != 0) _exit(5);
    _exit(0);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("SleepFor returns at once for zero and negative durations") {
  timespec t0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  SleepFor(ZeroDuration());
  SleepFor(Seconds(-5));
  SleepFor(-InfiniteDuration());
  timespec t1;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  const int64 elapsed = (int64{t1.tv_sec} - t0.tv_sec) * 1000000000 +
                        (t1.tv_nsec - t0.tv_nsec);
  EXPECT_LT(elapsed, 50000000);
}

}  // namespace
}  // namespace base
