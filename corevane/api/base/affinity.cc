#include "corevane/api/base/affinity.h"

#include <errno.h>
#include <string.h>
#include <sys/syscall.h>

#include "base/logging.h"
#include "base/raw_logging.h"
#include "base/strerror.h"
#include "corevane/api/base/kernel_entry.h"

namespace corevane {
namespace api {
namespace base {
namespace internal {
namespace {

// CHECK with the condition's text given as it reads in the report.
#define AFFINITY_CHECK(condition, text)                              \
  PREDICT_TRUE(condition)                                            \
  ? (void)0                                                          \
  : LogMessageVoidify() &                                            \
        ::base_logging::LogMessageFatal(__FILE__, __LINE__).stream() \
            << "Check failed: " text " "

}  // namespace

int KernelSchedGetaffinity(pid_t pid, size_t size, cpu_set_t* set) {
  // The kernel writes only its own mask size; the rest reads as empty.
  memset(set, 0, size);
  const long result = KernelSyscall(SYS_sched_getaffinity, pid,
                                    static_cast<long>(size),
                                    reinterpret_cast<long>(set));
  if (result < 0) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return 0;
}

int KernelSchedSetaffinity(pid_t pid, size_t size, const cpu_set_t* set) {
  const long result = KernelSyscall(SYS_sched_setaffinity, pid,
                                    static_cast<long>(size),
                                    reinterpret_cast<long>(set));
  if (result < 0) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return 0;
}

std::vector<int> AllowedCpus() {
  cpu_set_t allowed_cpus;
  AFFINITY_CHECK(
      KernelSchedGetaffinity(0, sizeof(allowed_cpus), &allowed_cpus) == 0,
      "sched_getaffinity(0, sizeof(allowed_cpus), &allowed_cpus) == 0")
      << StrError(errno);
  int n = CPU_COUNT(&allowed_cpus);
  std::vector<int> cpus;
  cpus.reserve(n);
  for (int cpu = 0; cpu < CPU_SETSIZE && n > 0; ++cpu) {
    if (CPU_ISSET(cpu, &allowed_cpus)) {
      cpus.push_back(cpu);
      --n;
    }
  }
  CHECK(0 == n);
  return cpus;
}

cpu_set_t VectorToCpuSetT(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) {
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &set);
  }
  return set;
}

ScopedAffinityMask::ScopedAffinityMask(const std::vector<int>& cpus)
    : requested_cpus_(VectorToCpuSetT(cpus)) {
  AFFINITY_CHECK(
      KernelSchedGetaffinity(0, sizeof(original_cpus_), &original_cpus_) == 0,
      "sched_getaffinity(0, sizeof(original_cpus_), &original_cpus_) == 0")
      << StrError(errno);
  KernelSchedSetaffinity(0, sizeof(requested_cpus_), &requested_cpus_);
}

ScopedAffinityMask::~ScopedAffinityMask() {
  if (!Tampered()) {
    KernelSchedSetaffinity(0, sizeof(original_cpus_), &original_cpus_);
  }
}

bool ScopedAffinityMask::Tampered() const {
  cpu_set_t current_cpus;
  AFFINITY_CHECK(
      KernelSchedGetaffinity(0, sizeof(current_cpus), &current_cpus) == 0,
      "sched_getaffinity(0, sizeof(current_cpus), &current_cpus) == 0")
      << StrError(errno);
  return !CPU_EQUAL(&current_cpus, &requested_cpus_);
}

bool NeedCpu(int cpu, const cpu_set_t* set) {
  if (set == nullptr) return true;
  return cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, set);
}

bool SetAffinityOneCpu(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &set);
  if (KernelSchedSetaffinity(0, sizeof(set), &set) == 0) return true;
  if (errno != EINVAL) {
    RAW_LOG(FATAL, "Check %s failed: %s", "errno == EINVAL",
            "should only fail due to cpuset.cpus");
  }
  return false;
}

}  // namespace internal
}  // namespace base
}  // namespace api
}  // namespace corevane
