// Facts about the process and the machine, read once and cached where
// reading is costly.
//
// NumCPUs, NominalCPUFrequency and CycleClockFrequency share one
// initialisation, run once per process (thread-safe) on the first call of
// any of them; it also fixes the shift the cycle clock applies. After it the
// values never change and are read without locks.
#ifndef BASE_SYSINFO_H_
#define BASE_SYSINFO_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

// The calling thread's kernel thread id, from the gettid system call, or
// getpid() when that fails. Async-signal-safe.
int GetTID();

// GetTID(), read once per thread and kept in thread-local storage.
int GetCachedTID();

// The process id, which names the process's main thread.
int GetMainThreadPid();

// The name of the user uid: "root" for 0 without a lookup, else from the
// cached password database; empty when there is no entry.
std::string UserName(uid_t uid);

// UserName(geteuid()), looked up again only when the effective user
// changes.
std::string MyUserName();

// Whether the C library's threads are the native kernel threads.
bool HasPosixThreads();

// The process's scheduling priority; -2147483647 when it cannot be read.
int Nice();

// The number of CPUs of the machine, at least 1.
int NumCPUs();

// The nominal CPU clock in Hz.
double NominalCPUFrequency();

// Ticks per second of CycleClock::Now(): the counter frequency divided by
// 2 to the power of the cycle-clock shift, below 2^32.
double CycleClockFrequency();

// Measures the cycle counter over estimate_time_ms milliseconds of sleep
// (which must be positive) and returns the cycles per second.
int64_t EstimateCyclesPerSecond(int estimate_time_ms);

// Reads one base-10 number from a file of at most 1023 bytes; true, with
// *value set, only when the file is not empty and the number ends at a
// newline or at the end of the text.
bool ReadLongFromFile(const char* path, long* value);

namespace base {

// The one writer of the cycle clock's shift.
class SysInfoCycleClockShiftAccessor {
 public:
  static void SetShift(int shift);
};

namespace sysinfo_internal {

// What the initialisation learns about the machine.
struct SystemInfo {
  double cycles_per_second = 1.0;    // nominal CPU clock
  int num_cpus = 1;
  double time_base_frequency = 1.0;  // after the shift below
  int cycle_clock_shift = 0;
};

// Reads the sysfs frequency files and /proc/cpuinfo under root (the empty
// string for the machine itself; tests pass a directory of fake files).
// Diagnostics about /proc/cpuinfo go to stderr. Sets no process state.
SystemInfo ReadSystemInfo(const char* root);

}  // namespace sysinfo_internal
}  // namespace base

#endif  // BASE_SYSINFO_H_
