// Helpers of the topology tests: CPU sets from lists.
#ifndef UTIL_SYSINFO_TOPOLOGY_TOPOLOGY_TEST_UTIL_H_
#define UTIL_SYSINFO_TOPOLOGY_TOPOLOGY_TEST_UTIL_H_

#include <sched.h>

#include <initializer_list>

#include "util/os/core/cpu_set.h"

inline cpu_set_t Of(std::initializer_list<int> cpus) {
  cpu_set_t set = util_os_core::CpuSetMakeEmpty();
  for (int cpu : cpus) util_os_core::CpuSetInsert(cpu, &set);
  return set;
}

#endif  // UTIL_SYSINFO_TOPOLOGY_TOPOLOGY_TEST_UTIL_H_
