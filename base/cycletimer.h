// Cycle timers: cheap stopwatches over the processor's cycle counter
// (CycleClock), with conversion factors between cycles and seconds,
// milliseconds and microseconds measured once per process;
// WallTimeConverter, which turns a cycle count into wall-clock seconds from
// one pairing of the two clocks; ThreadCpuTimer, which measures the CPU
// time of the calling thread; and the scope guards ElapsedTimer and
// ScopedWallTime, which log or add up the time a scope took.
//
//   CycleTimer timer;
//   timer.Start();
//   Work();
//   timer.Stop();
//   int64 us = timer.GetInUsec();
//
//   int64 deadline = CycleClock::Now() + CycleTimer().UsecToCycles(30000000);
//
// Calibration is thread-safe and happens at the first construction of a
// timer or the first CycleTimerBase conversion. A timer object belongs to
// one thread at a time.
#ifndef BASE_CYCLETIMER_H_
#define BASE_CYCLETIMER_H_

#include <time.h>

#include "base/cycleclock.h"
#include "base/integral_types.h"

// Holds the process-wide conversion factors; constructing any timer
// calibrates them once.
class CycleTimerRoot {
 public:
  CycleTimerRoot() { Init(); }

  // Measures the factors, once per process.
  static void Init();

 protected:
  static double cycles_per_second_;
  static double seconds_per_cycle_;
  static int cycles_per_ms_;
  static double ms_per_cycle_;
  static int cycles_per_usec_;
  static double usec_per_cycle_;

 private:
  static void ProtectedInit();
};

// Conversions that calibrate first; usable without a timer object.
class CycleTimerBase : public CycleTimerRoot {
 public:
  static int64 SecondsToCycles(double seconds);
  static int64 MsToCycles(int64 ms);
  static int64 CyclesToMs(int64 cycles);
  static double CyclesToSeconds(int64 cycles);
};

// The same conversions on an object whose construction has calibrated.
class CycleTimerInstance : public CycleTimerRoot {
 public:
  double CyclesToSeconds(int64 cycles) const {
    return static_cast<double>(cycles) * seconds_per_cycle_;
  }
  int64 CyclesToMs(int64 cycles) const {
    return static_cast<int64>(static_cast<double>(cycles) * ms_per_cycle_);
  }
  int64 CyclesToUsec(int64 cycles) const {
    return static_cast<int64>(static_cast<double>(cycles) * usec_per_cycle_);
  }
  int64 SecondsToCycles(double seconds) const {
    return static_cast<int64>(cycles_per_second_ * seconds);
  }
  int64 UsecToCycles(int64 usec) const { return usec * cycles_per_usec_; }
};

// A stopwatch that adds up the cycles of its start-stop intervals.
class CycleTimer : public CycleTimerInstance {
 public:
  CycleTimer() : start_cycles_(0), total_cycles_(0) {}

  // Starts (or restarts from now, dropping the running interval).
  void Start() { start_cycles_ = CycleClock::Now(); }
  void Stop() {
    if (IsRunning()) total_cycles_ += CycleClock::Now() - start_cycles_;
    start_cycles_ = 0;
  }
  void Reset() {
    start_cycles_ = 0;
    total_cycles_ = 0;
  }
  void Restart() {
    Reset();
    Start();
  }
  bool IsRunning() const { return start_cycles_ != 0; }

  int64 GetCycles() const {
    return IsRunning() ? total_cycles_ + CycleClock::Now() - start_cycles_
                       : total_cycles_;
  }
  double Get() const { return CyclesToSeconds(GetCycles()); }
  int64 GetInMs() const { return CyclesToMs(GetCycles()); }
  int64 GetInUsec() const { return CyclesToUsec(GetCycles()); }

 private:
  int64 start_cycles_;  // at the last Start; 0 when stopped
  int64 total_cycles_;  // of the completed intervals
};

// A stopwatch in one word: stopped, cycles_ holds the accumulated cycles
// (>= 0); running, the accumulated cycles minus the start reading (< 0).
class SimpleCycleTimer : public CycleTimerInstance {
 public:
  SimpleCycleTimer() : cycles_(0) {}

  // Starting a running timer, or stopping a stopped one, changes nothing.
  void Start() {
    if (!IsRunning()) cycles_ -= CycleClock::Now();
  }
  void Stop() {
    if (IsRunning()) cycles_ += CycleClock::Now();
  }
  bool IsRunning() const { return cycles_ < 0; }

  int64 GetCycles() const { return IsRunning() ? CycleClock::Now() + cycles_ : cycles_; }
  double Get() const { return CyclesToSeconds(GetCycles()); }

 private:
  int64 cycles_;
};

// Logs at INFO, when it ends, how long its scope took if that exceeded a
// threshold: "<name>: <milliseconds> ms (elapsed)".
class ElapsedTimer {
 public:
  // name must outlive the timer; the timer starts at once.
  ElapsedTimer(const char* name, double threshold_seconds)
      : name_(name), threshold_seconds_(threshold_seconds) {
    timer_.Start();
  }
  ElapsedTimer(const ElapsedTimer&) = delete;
  ElapsedTimer& operator=(const ElapsedTimer&) = delete;
  ~ElapsedTimer();

 private:
  const char* name_;
  double threshold_seconds_;
  SimpleCycleTimer timer_;
};

// Adds the wall time its scope took, in seconds, to *accumulator.
class ScopedWallTime {
 public:
  explicit ScopedWallTime(double* accumulator);
  ScopedWallTime(const ScopedWallTime&) = delete;
  ScopedWallTime& operator=(const ScopedWallTime&) = delete;
  ~ScopedWallTime();

 private:
  double* accumulator_;
  double start_;  // wall time at construction, seconds
};

// One pairing of wall-clock seconds and a cycle count, taken together;
// converts other cycle counts to wall-clock seconds.
class WallTimeConverter {
 public:
  WallTimeConverter() : base_walltime_(0.0), base_cycletime_(0) {}
  WallTimeConverter(double walltime, int64 cycletime)
      : base_walltime_(walltime), base_cycletime_(cycletime) {}

  // The current wall time and cycle count, read one after the other.
  static WallTimeConverter Now();

  double CycleToWallTime(int64 cycles) const;

  double base_walltime() const { return base_walltime_; }
  int64 base_cycletime() const { return base_cycletime_; }

 private:
  double base_walltime_;   // seconds since the Unix epoch
  int64 base_cycletime_;   // CycleClock::Now() at the same moment
};

// The CPU time of the thread that started it, accumulated over start-stop
// intervals. While running it belongs to that thread: reading it from
// another is a fatal check. Starting twice, or stopping a stopped timer, is
// fatal as well.
class ThreadCpuTimer {
 public:
  ThreadCpuTimer() : tid_(0), has_started_(false), start_{0, 0}, accumulated_usec_(0) {}

  void Start();
  void Stop();
  // The accumulated microseconds, plus the running interval while running.
  int64 GetInUsec() const;

  // (b.tv_sec - a.tv_sec) * 1000000 + (b.tv_nsec - a.tv_nsec + 500) / 1000,
  // the last division truncating toward zero.
  static int64 GetDifferenceInMicroseconds(const timespec& a, const timespec& b);

 private:
  int tid_;            // the thread that last started it
  bool has_started_;
  timespec start_;     // the thread CPU clock at the start
  int64 accumulated_usec_;
};

#endif  // BASE_CYCLETIMER_H_
