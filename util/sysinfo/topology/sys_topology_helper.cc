#include "util/sysinfo/topology/sys_topology_helper.h"

#include "base/logging.h"
#include "util/os/core/cpu_set.h"
#include "util/sysinfo/topology/sys_topology.h"

bool SysTopologyHelper::GetCPUSet(int tid, cpu_set_t* set) {
  if (sched_getaffinity(tid, sizeof(cpu_set_t), set) != 0) {
    PLOG(WARNING) << "Could not get the cpuset for pid " << tid;
    return false;
  }
  return true;
}

bool SysTopologyHelper::GetCPUSet(cpu_set_t* set) { return GetCPUSet(0, set); }

bool SysTopologyHelper::SetCPUSet(int tid, const cpu_set_t* set) {
  if (sched_setaffinity(tid, sizeof(cpu_set_t), set) != 0) {
    PLOG(WARNING) << "sched_setaffinity(" << tid << "), "
                  << "cpu_set: " << *set;
    return false;
  }
  return true;
}

bool SysTopologyHelper::SetCPUSet(const cpu_set_t* set) { return SetCPUSet(0, set); }

void SysTopologyHelper::ConstrainThreadToLowLatencyNodes(cpu_set_t* set) {
  ConstrainThreadToLowLatencyNodes(*SysTopology::System(), set);
}

void SysTopologyHelper::ConstrainThreadToLowLatencyNodes(
    const SysTopology& topology, cpu_set_t* set) {
  GetCPUSet(set);
  cpu_set_t low, all;
  topology.low_latency_cpus(&low);
  topology.all_cpus(&all);
  if (util_os_core::CpuSetTestEqual(low, all)) return;
  cpu_set_t narrowed;
  util_os_core::CpuSetAnd(&narrowed, &low, set);
  if (util_os_core::CpuSetTestEmpty(narrowed)) {
    LOG(WARNING) << "No low latency cpus available. Current cpuset: " << *set;
    return;
  }
  LOG(INFO) << "Constraining thread to fast nodes: " << narrowed;
  SetCPUSet(&narrowed);
}
