#include "corevane/api/base/affinity.h"

#include <errno.h>

#include "base/logging.h"
#include "base/raw_logging.h"
#include "base/strerror.h"

namespace corevane {
namespace api {
namespace base {
namespace internal {

std::vector<int> AllowedCpus() {
  cpu_set_t allowed_cpus;
  CHECK(sched_getaffinity(0, sizeof(allowed_cpus), &allowed_cpus) == 0)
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
  CHECK(sched_getaffinity(0, sizeof(original_cpus_), &original_cpus_) == 0)
      << StrError(errno);
  sched_setaffinity(0, sizeof(requested_cpus_), &requested_cpus_);
}

ScopedAffinityMask::~ScopedAffinityMask() {
  if (!Tampered()) sched_setaffinity(0, sizeof(original_cpus_), &original_cpus_);
}

bool ScopedAffinityMask::Tampered() const {
  cpu_set_t current_cpus;
  CHECK(sched_getaffinity(0, sizeof(current_cpus), &current_cpus) == 0)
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
  if (sched_setaffinity(0, sizeof(set), &set) == 0) return true;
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
