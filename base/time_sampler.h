// The machinery behind base::GetCurrentTimeNanos, as a template over its
// two clocks so that tests can drive it with a fake kernel clock and a fake
// cycle counter (setting the real clock back needs privileges a test does
// not have). The process uses one TimeSampler<SystemClocks>.
//
// A Clocks type provides:
//   static int64 KernelNanos();   // the kernel's real-time clock, in ns
//   static uint64 Cycles();       // a monotone-enough cycle counter
//
// The fast path reads the published sample between two reads of a
// sequence counter and extrapolates with the cycle counter; writers run
// only in the slow path, under lock_, and bracket every change of the
// sample with an odd sequence value.
#ifndef BASE_TIME_SAMPLER_H_
#define BASE_TIME_SAMPLER_H_

#include <atomic>

#include "base/integral_types.h"
#include "base/macros.h"
#include "base/spinlock.h"

namespace base {
namespace internal {

// One reading of the kernel clock with its calibration.
struct TimeSample {
  uint64 sample_raw_nanos = 0;  // kernel time of the sample; 0 before any
  uint64 sample_nanos = 0;      // time reported for it (may lag the kernel)
  uint64 sample_cycles = 0;     // cycle counter at the sample
  uint64 scaled_nanos_per_cycle = 0;  // ns per cycle << 30; 0: uncalibrated
  uint64 fast_path_cycles = 0;  // cycles after the sample the fast path
                                // may extrapolate; 0 disables it
};

// (a << 30) / b without overflowing: a is shifted as far as it can go and b
// takes the rest of the shift. 0 when the shifted b is 0.
uint64 SafeDivideAndScale(uint64 a, uint64 b);

template <typename Clocks>
class TimeSampler {
 public:
  // For a sampler in static storage: writes only what zero-filled storage
  // already holds (the lock is left alone) and the starting system-call
  // estimate, so the sampler works before static initialisers have run.
  explicit TimeSampler(base::LinkerInitialized)
      : lock_(base::LINKER_INITIALIZED) {}
  // For a sampler anywhere else (tests).
  TimeSampler() = default;

  int64 GetCurrentTimeNanos() {
    const uint64 seq_before = seq_.load(std::memory_order_acquire);
    const uint64 sample_nanos =
        last_sample_.sample_nanos.load(std::memory_order_acquire);
    const uint64 sample_cycles =
        last_sample_.sample_cycles.load(std::memory_order_acquire);
    const uint64 scaled_nanos_per_cycle =
        last_sample_.scaled_nanos_per_cycle.load(std::memory_order_acquire);
    const uint64 fast_path_cycles =
        last_sample_.fast_path_cycles.load(std::memory_order_acquire);
    const uint64 seq_after = seq_.load(std::memory_order_relaxed);
    const uint64 now_cycles = Clocks::Cycles();
    if (PREDICT_TRUE(seq_before == seq_after && (seq_before & 1) == 0)) {
      const uint64 delta = now_cycles - sample_cycles;
      if (PREDICT_TRUE(delta < fast_path_cycles)) {
        return static_cast<int64>(sample_nanos +
                                  ((delta * scaled_nanos_per_cycle) >> 30));
      }
    }
    return GetCurrentTimeNanosSlowPath();
  }

  // A copy of the published sample (for tests and diagnostics).
  TimeSample ReadTimeSample() const {
    TimeSample s;
    s.sample_nanos = last_sample_.sample_nanos.load(std::memory_order_relaxed);
    s.sample_cycles =
        last_sample_.sample_cycles.load(std::memory_order_relaxed);
    s.scaled_nanos_per_cycle =
        last_sample_.scaled_nanos_per_cycle.load(std::memory_order_relaxed);
    s.fast_path_cycles =
        last_sample_.fast_path_cycles.load(std::memory_order_relaxed);
    s.sample_raw_nanos =
        last_sample_.sample_raw_nanos.load(std::memory_order_relaxed);
    return s;
  }

  // The current estimate of a kernel clock read, in cycles.
  uint64 approx_syscall_time_in_cycles() const {
    return approx_syscall_time_in_cycles_.load(std::memory_order_relaxed);
  }

 private:
  struct TimeSampleAtomic {
    std::atomic<uint64> sample_raw_nanos{0};
    std::atomic<uint64> sample_nanos{0};
    std::atomic<uint64> sample_cycles{0};
    std::atomic<uint64> scaled_nanos_per_cycle{0};
    std::atomic<uint64> fast_path_cycles{0};
  };

  ATTRIBUTE_NOINLINE int64 GetCurrentTimeNanosSlowPath();
  uint64 GetCurrentTimeNanosFromKernel(uint64 last_cycles, uint64* cycles);
  uint64 UpdateLastSample(uint64 now_cycles, uint64 now_ns,
                          uint64 delta_cycles, const TimeSample& sample);
  void StoreSample(const TimeSample& s);

  // Makes seq_ odd; returns the value that SeqRelease publishes.
  uint64 SeqAcquire() {
    const uint64 x = seq_.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    return x + 2;
  }
  void SeqRelease(uint64 x) { seq_.store(x, std::memory_order_release); }

  std::atomic<uint64> seq_{0};  // odd while a writer updates last_sample_
  TimeSampleAtomic last_sample_;
  SpinLock lock_;                // serialises the slow path
  uint64 last_now_cycles_ = 0;   // guarded by lock_
  std::atomic<uint64> approx_syscall_time_in_cycles_{10000};  // relaxed
  std::atomic<uint32> seen_smaller_{0};                        // relaxed
};

template <typename Clocks>
int64 TimeSampler<Clocks>::GetCurrentTimeNanosSlowPath() {
  lock_.Lock();
  uint64 now_cycles = 0;
  const uint64 now_ns = GetCurrentTimeNanosFromKernel(last_now_cycles_,
                                                      &now_cycles);
  last_now_cycles_ = now_cycles;
  const TimeSample sample = ReadTimeSample();
  const uint64 delta_cycles = now_cycles - sample.sample_cycles;
  uint64 result;
  if (delta_cycles < sample.fast_path_cycles) {
    // Another thread recalibrated meanwhile.
    result = sample.sample_nanos +
             ((delta_cycles * sample.scaled_nanos_per_cycle) >> 30);
  } else {
    result = UpdateLastSample(now_cycles, now_ns, delta_cycles, sample);
  }
  lock_.Unlock();
  return static_cast<int64>(result);
}

template <typename Clocks>
uint64 TimeSampler<Clocks>::GetCurrentTimeNanosFromKernel(uint64 last_cycles,
                                                          uint64* cycles) {
  uint64 approx = approx_syscall_time_in_cycles_.load(std::memory_order_relaxed);
  uint64 before_cycles;
  uint64 after_cycles;
  uint64 elapsed_cycles;
  int64 now_ns;
  int loops = 0;
  // Keep only readings whose bracketing cycle values lie less than one
  // system-call time apart, and that are not behind the previous reading.
  do {
    before_cycles = Clocks::Cycles();
    now_ns = Clocks::KernelNanos();
    after_cycles = Clocks::Cycles();
    elapsed_cycles = after_cycles - before_cycles;
    if (elapsed_cycles >= approx && ++loops == 20) {
      loops = 0;
      if (approx < 1000000) approx = (approx + 1) << 1;
      approx_syscall_time_in_cycles_.store(approx, std::memory_order_relaxed);
    }
  } while (elapsed_cycles >= approx ||
           last_cycles - after_cycles < (uint64{1} << 16));

  if (elapsed_cycles > approx / 2) {
    seen_smaller_.store(0, std::memory_order_relaxed);
  } else if (seen_smaller_.fetch_add(1, std::memory_order_relaxed) + 1 >= 4) {
    approx_syscall_time_in_cycles_.store(approx - (approx >> 3),
                                         std::memory_order_relaxed);
    seen_smaller_.store(0, std::memory_order_relaxed);
  }
  *cycles = after_cycles;
  return static_cast<uint64>(now_ns);
}

template <typename Clocks>
void TimeSampler<Clocks>::StoreSample(const TimeSample& s) {
  last_sample_.sample_raw_nanos.store(s.sample_raw_nanos,
                                      std::memory_order_relaxed);
  last_sample_.sample_nanos.store(s.sample_nanos, std::memory_order_relaxed);
  last_sample_.sample_cycles.store(s.sample_cycles, std::memory_order_relaxed);
  last_sample_.scaled_nanos_per_cycle.store(s.scaled_nanos_per_cycle,
                                            std::memory_order_relaxed);
  last_sample_.fast_path_cycles.store(s.fast_path_cycles,
                                      std::memory_order_relaxed);
}

template <typename Clocks>
uint64 TimeSampler<Clocks>::UpdateLastSample(uint64 now_cycles, uint64 now_ns,
                                             uint64 delta_cycles,
                                             const TimeSample& sample) {
  constexpr uint64 kReinitNanos = 5000000000;       // 5 s
  constexpr uint64 kCalibrateNanos = 500000000;     // 0.5 s
  constexpr uint64 kNextSampleNanos = 2097152000;   // 2000 << 20 ns
  constexpr int64 kMaxCorrectionNanos = 100000000;  // 100 ms

  uint64 estimated_nanos = now_ns;
  const uint64 seq = SeqAcquire();
  if (sample.sample_raw_nanos == 0 ||
      sample.sample_raw_nanos + kReinitNanos < now_ns ||
      now_ns < sample.sample_raw_nanos ||
      now_cycles < sample.sample_cycles) {
    // First sample, a stale one, or a clock that went backwards: start
    // again from the kernel value.
    TimeSample s;
    s.sample_raw_nanos = now_ns;
    s.sample_nanos = now_ns;
    s.sample_cycles = now_cycles;
    StoreSample(s);
  } else if (sample.sample_raw_nanos + kCalibrateNanos < now_ns &&
             sample.sample_cycles + 100 < now_cycles) {
    if (sample.scaled_nanos_per_cycle != 0) {
      // Extrapolate with the old rate, shifting the cycles right until the
      // product fits in 64 bits.
      int s = 0;
      uint64 scaled = 0;
      while (__builtin_mul_overflow(delta_cycles >> s,
                                    sample.scaled_nanos_per_cycle, &scaled) &&
             s < 30) {
        ++s;
      }
      estimated_nanos = sample.sample_nanos + (scaled >> (30 - s));
    }
    // The rate over the last interval, and the cycles expected in the next.
    const uint64 measured = SafeDivideAndScale(
        now_ns - sample.sample_raw_nanos, delta_cycles);
    const uint64 next_cycles = SafeDivideAndScale(kNextSampleNanos, measured);
    // Steer: over the next interval remove 15/16 of the present error
    // instead of stepping.
    const int64 diff = static_cast<int64>(now_ns - estimated_nanos);
    const uint64 new_rate = SafeDivideAndScale(
        kNextSampleNanos + static_cast<uint64>(diff - diff / 16), next_cycles);
    TimeSample s;
    if (new_rate != 0 && diff < kMaxCorrectionNanos &&
        diff > -kMaxCorrectionNanos) {
      s.scaled_nanos_per_cycle = new_rate;
      s.fast_path_cycles = SafeDivideAndScale(kNextSampleNanos, new_rate);
    } else {
      estimated_nanos = now_ns;
    }
    s.sample_raw_nanos = now_ns;
    s.sample_nanos = estimated_nanos;
    s.sample_cycles = now_cycles;
    StoreSample(s);
  }
  SeqRelease(seq);
  return estimated_nanos;
}

}  // namespace internal
}  // namespace base

#endif  // BASE_TIME_SAMPLER_H_
