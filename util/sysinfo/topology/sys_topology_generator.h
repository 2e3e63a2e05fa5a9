// SysTopologyGenerator: builds a SysTopology from what the kernel exposes:
// /proc/cpuinfo with the caches and NUMA nodes of /sys, a production
// kernel's CPU sibling map, or the bare CPU count, keeping the richest
// model (largest Order). Every path is read below root, "" for the real
// machine; tests point it at fixture trees. Stateless; const operations.
#ifndef UTIL_SYSINFO_TOPOLOGY_SYS_TOPOLOGY_GENERATOR_H_
#define UTIL_SYSINFO_TOPOLOGY_SYS_TOPOLOGY_GENERATOR_H_

#include <sched.h>

#include <string>

#include "util/sysinfo/topology/sys_topology.h"

class SysTopologyGenerator {
 public:
  explicit SysTopologyGenerator(std::string root = "") : root_(std::move(root)) {}

  // A new model (caller owns); never null.
  SysTopology* System() const;
  // Each a new model, or null when its source is missing or unusable.
  SysTopology* FromProcCPUInfo() const;
  SysTopology* FromTavrelHack() const;
  SysTopology* FromNumCPUs() const;

  // Adds the cache kinds and the shared-cache levels.
  void ReadCacheInfo(SysTopology::TopologyInfo* info) const;
  // Adds the node level, memories and node distances.
  void ReadNumaCPUMap(SysTopology::TopologyInfo* info) const;
  // Reads a kernel CPU mask file ("0000ffff,ffffffff").
  bool ReadCPUSet(const char* path, cpu_set_t* set) const;

 private:
  std::string root_;  // prefix of every path read
};

#endif  // UTIL_SYSINFO_TOPOLOGY_SYS_TOPOLOGY_GENERATOR_H_
