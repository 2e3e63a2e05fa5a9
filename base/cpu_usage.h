// CPU time used by the process, its threads and its reaped children, and
// the process's start time, from the kernel's CPU-time clocks.
//
//   base::Duration used = base::ThreadCPUUsage();
//
// Thread-safe. Failures give a zero duration (raw-logged where the kernel
// reported something unexpected).
#ifndef BASE_CPU_USAGE_H_
#define BASE_CPU_USAGE_H_

#include <sys/types.h>
#include <time.h>

#include "base/time/duration.h"
#include "base/time/time.h"

namespace base {

// The time of clock clock_id; zero when it cannot be read.
Duration CPUUsageClock(clockid_t clock_id);
// CPU time of process pid; zero when its clock cannot be obtained.
Duration CPUUsage(pid_t pid);
// CPU time of this process and of the calling thread.
Duration CPUUsage();
Duration ThreadCPUUsage();
// User plus system time of the waited-for children.
Duration ReapedCPUUsage();
Duration ReapedCPUFromRUsage();
// When this process started; InfinitePast() when it cannot be read.
Time ProcessStartTime();

}  // namespace base

#endif  // BASE_CPU_USAGE_H_
