#include "base/cycletimer.h"

#include <math.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/logging.h"
#include "base/once.h"
#include "base/sysinfo.h"
#include "base/time/time.h"
#include "base/walltime.h"

double CycleTimerRoot::cycles_per_second_;
double CycleTimerRoot::seconds_per_cycle_;
int CycleTimerRoot::cycles_per_ms_;
double CycleTimerRoot::ms_per_cycle_;
int CycleTimerRoot::cycles_per_usec_;
double CycleTimerRoot::usec_per_cycle_;

namespace {

TavrelOnceType calibration_once = TAVREL_ONCE_INIT;

// The smallest double at or above 1/x whose product with x truncates to at
// least 1, so that converting x cycles gives exactly one unit, not zero.
double InverseCeiling(int x) {
  CHECK(x >= 1);
  double r = static_cast<double>(1.0L / x);
  while (static_cast<int64>(x * r) < 1) r = nextafter(r, 1.0);
  return r;
}

// The thread CPU clock, read by a direct system call rather than through
// the C library's clock_gettime. The timers ignore the result: the clock id
// is valid and the timespec is theirs.
int sys_clock_gettime(clockid_t clock_id, timespec* ts) {
  return static_cast<int>(syscall(SYS_clock_gettime, clock_id, ts));
}

}  // namespace

void CycleTimerRoot::Init() { TavrelOnceInit(&calibration_once, &ProtectedInit); }

void CycleTimerRoot::ProtectedInit() {
  cycles_per_second_ = CycleClockFrequency();
  seconds_per_cycle_ = static_cast<double>(1.0L / cycles_per_second_);
  cycles_per_ms_ = static_cast<int>(cycles_per_second_ / 1000);
  ms_per_cycle_ = InverseCeiling(cycles_per_ms_);
  cycles_per_usec_ = static_cast<int>(cycles_per_second_ / 1000000);
  usec_per_cycle_ = InverseCeiling(cycles_per_usec_);
}

int64 CycleTimerBase::SecondsToCycles(double seconds) {
  Init();
  return static_cast<int64>(cycles_per_second_ * seconds);
}

int64 CycleTimerBase::MsToCycles(int64 ms) {
  Init();
  return ms * cycles_per_ms_;
}

int64 CycleTimerBase::CyclesToMs(int64 cycles) {
  Init();
  return static_cast<int64>(static_cast<double>(cycles) * ms_per_cycle_);
}

double CycleTimerBase::CyclesToSeconds(int64 cycles) {
  Init();
  return static_cast<double>(cycles) * seconds_per_cycle_;
}

WallTimeConverter WallTimeConverter::Now() {
  const double walltime = base::ToWallTime(base::Now());
  return WallTimeConverter(walltime, CycleClock::Now());
}

double WallTimeConverter::CycleToWallTime(int64 cycles) const {
  return base_walltime_ + static_cast<double>(cycles - base_cycletime_) * WallTime_SPC();
}

ElapsedTimer::~ElapsedTimer() {
  if (!timer_.IsRunning()) return;
  const double seconds = timer_.Get();
  if (seconds > threshold_seconds_) {
    LOG(INFO) << name_ << ": " << 1000 * seconds << " ms (elapsed)";
  }
}

ScopedWallTime::ScopedWallTime(double* accumulator)
    : accumulator_(accumulator), start_(base::ToWallTime(base::Now())) {}

ScopedWallTime::~ScopedWallTime() {
  *accumulator_ += base::ToWallTime(base::Now()) - start_;
}

void ThreadCpuTimer::Start() {
  CHECK(!has_started_) << "Timer has already been (Re)Start()ed.";
  tid_ = GetCachedTID();
  sys_clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start_);
  has_started_ = true;
}

void ThreadCpuTimer::Stop() {
  CHECK(has_started_) << "Timer hasn't already been started.";
  accumulated_usec_ = GetInUsec();
  has_started_ = false;
}

int64 ThreadCpuTimer::GetInUsec() const {
  if (!has_started_) return accumulated_usec_;
  CHECK_EQ(tid_, GetCachedTID()) << "Cannot call from a different thread.";
  timespec now;
  sys_clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return accumulated_usec_ + GetDifferenceInMicroseconds(start_, now);
}

int64 ThreadCpuTimer::GetDifferenceInMicroseconds(const timespec& a, const timespec& b) {
  return static_cast<int64>(b.tv_sec - a.tv_sec) * 1000000 +
         static_cast<int64>(b.tv_nsec - a.tv_nsec + 500) / 1000;
}
