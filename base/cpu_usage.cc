#include "base/cpu_usage.h"

#include <errno.h>
#include <sys/resource.h>

#include "base/procfs.h"
#include "base/raw_logging.h"

namespace base {

Duration CPUUsageClock(clockid_t clock_id) {
  timespec ts;
  if (clock_gettime(clock_id, &ts) != 0) {
    if (errno != EINVAL) {
      RAW_LOG(ERROR, "Got bad error code from clock_gettime: %d", errno);
    }
    return ZeroDuration();
  }
  return DurationFromTimespec(ts);
}

Duration CPUUsage(pid_t pid) {
  clockid_t clock;
  if (clock_getcpuclockid(pid, &clock) != 0) return ZeroDuration();
  return CPUUsageClock(clock);
}

Duration CPUUsage() { return CPUUsageClock(CLOCK_PROCESS_CPUTIME_ID); }

Duration ThreadCPUUsage() { return CPUUsageClock(CLOCK_THREAD_CPUTIME_ID); }

Duration ReapedCPUFromRUsage() {
  rusage usage;
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0) {
    RAW_LOG(ERROR, "getrusage failed: %d", errno);
    return ZeroDuration();
  }
  return DurationFromTimeval(usage.ru_utime) + DurationFromTimeval(usage.ru_stime);
}

Duration ReapedCPUUsage() { return ReapedCPUFromRUsage(); }

Time ProcessStartTime() {
  long long ticks;
  if (!ReadProcField("/proc/%d/stat", 0, 21, "%lld", &ticks)) return InfinitePast();
  return Now() - CPUUsageClock(CLOCK_BOOTTIME) +
         Seconds(static_cast<double>(ticks) * JiffiesToSec());
}

}  // namespace base
