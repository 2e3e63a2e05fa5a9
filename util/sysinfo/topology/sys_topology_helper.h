// SysTopologyHelper: reads and sets a thread's CPU affinity through the
// scheduler, and narrows the calling thread to the CPUs with low-latency
// memory of the process-wide topology. Thread id 0 is the calling thread.
// Stateless; any thread may call. Failures are logged and reported as
// false.
#ifndef UTIL_SYSINFO_TOPOLOGY_SYS_TOPOLOGY_HELPER_H_
#define UTIL_SYSINFO_TOPOLOGY_SYS_TOPOLOGY_HELPER_H_

#include <sched.h>

class SysTopology;

class SysTopologyHelper {
 public:
  static bool GetCPUSet(int tid, cpu_set_t* set);
  static bool GetCPUSet(cpu_set_t* set);
  static bool SetCPUSet(int tid, const cpu_set_t* set);
  static bool SetCPUSet(const cpu_set_t* set);
  // *set receives the calling thread's affinity on entry; the thread is
  // then narrowed to its low-latency CPUs when the machine has any apart.
  static void ConstrainThreadToLowLatencyNodes(cpu_set_t* set);
  // The same against a given model (the process-wide one above).
  static void ConstrainThreadToLowLatencyNodes(const SysTopology& topology,
                                               cpu_set_t* set);
};

#endif  // UTIL_SYSINFO_TOPOLOGY_SYS_TOPOLOGY_HELPER_H_
