// SysTopology: the machine's CPU topology as a short stack of levels, from
// single CPUs (level 0) up to the widest grouping (usually NUMA nodes). Each
// level partitions the CPUs into densely numbered elements (cores, caches of
// one kind, packages, nodes); for every CPU each level knows the element
// holding it and the CPUs sharing that element. A model is built once from
// a TopologyInfo description (levels given as child maps, parent ids or
// sibling maps), which the constructor completes, renumbers, orders from
// fine to coarse and merges where levels coincide; it never changes after
// construction, so any number of threads may query it at once.
//
//   SysTopology::TopologyInfo info;   // filled by discovery or by hand
//   SysTopology topology(info);
//   int cores = topology.CountCores(&set);
//
// Contradictory descriptions are CHECK failures.
#ifndef UTIL_SYSINFO_TOPOLOGY_SYS_TOPOLOGY_H_
#define UTIL_SYSINFO_TOPOLOGY_SYS_TOPOLOGY_H_

#include <sched.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/integral_types.h"
#include "util/os/core/cpu_set.h"

class SysTopology {
 public:
  enum LevelType {
    kCpuLevel = 0,         // single CPUs; nothing to give
    kChildMapLevel = 1,    // children lists the CPUs of each element
    kParentIdLevel = 2,    // each CPU names its element in parent
    kSiblingMapLevel = 3,  // each CPU gives the CPUs sharing its element
  };

  // One level as described.
  struct LevelInfo {
    int type = kCpuLevel;
    std::string name;
    std::map<int64, cpu_set_t> children;
  };
  // One CPU as described, with its element and siblings per level name.
  struct CPUInfo {
    int64 id = 0;
    std::map<std::string, int64> parent;
    std::map<std::string, cpu_set_t> siblings;
  };
  struct MemInfo {
    int64 id = 0;
    int64 node = 0;
  };
  // One cache kind as the kernel reports it.
  struct CacheInfo {
    std::string type;
    int level = 0;
    int size_kb = -1;
  };
  typedef std::set<cpu_set_t, util_os_core::CpuSetLessThan> CpuSetSet;
  // The whole description. It holds exactly one level "cpu" of kind
  // kCpuLevel and at least one CPU.
  struct TopologyInfo {
    std::vector<LevelInfo> levels;
    std::vector<CPUInfo> cpus;
    std::vector<MemInfo> mems;
    std::vector<CacheInfo> caches;
    std::map<int, CpuSetSet> nodes_by_avg_distance;
    std::map<int, std::map<int, int>> node_distance;
    // Empties everything but caches.
    void Clear();
  };

  // One level of the finished model.
  struct LevelInfoInt {
    std::set<std::string> names;
    int count = 0;
    std::vector<int64> parent;        // by CPU; -1 for non-CPUs
    std::vector<cpu_set_t> children;  // by element id; gaps hold all CPUs
    std::vector<cpu_set_t> siblings;  // by CPU
    std::vector<std::set<int64>> mems;  // by element; node level only
  };
  struct CacheInfoInt {
    std::string type;
    int level = 0;
    int size_kb = -1;
    int count = 0;
  };

  // Orders levels by their sibling sets: a level sorts first when at every
  // CPU its siblings lie within the other's. Crossing levels are fatal.
  class TopologySorter {
   public:
    explicit TopologySorter(const TopologyInfo& info) : info_(info) {}
    bool operator()(const LevelInfo& a, const LevelInfo& b) const;

   private:
    const TopologyInfo& info_;
  };

  // How synthetic CPUs are grouped into cores.
  enum HTMode {
    kHTOff = 0,       // every CPU its own core
    kHTAdjacent = 1,  // CPU i on core i / ways
    kHTSplit = 2,     // CPU i on core i mod (cpus / ways)
  };

  explicit SysTopology(TopologyInfo info);

  // The process-wide model, discovered on first use and never freed.
  static const SysTopology* System();
  // A newly discovered model, owned by the caller.
  static SysTopology* UncachedSystem();
  // A description, or a new model (owned by the caller), of a synthetic
  // machine of num_cpus CPUs (at least 1); ways >= 1.
  static TopologyInfo TopologyInfoFromNumCpus(int num_cpus, HTMode mode, int ways);
  static SysTopology* SimpleTopology(int num_cpus, HTMode mode);
  static SysTopology* SimpleTopology(int num_cpus, HTMode mode, int ways);
  SysTopology(const SysTopology&) = delete;
  SysTopology& operator=(const SysTopology&) = delete;

  virtual int NumLevels() const;
  // The product of the levels' element counts (an empty level counts 1
  // more); saturates at the largest int.
  virtual int Order() const;
  // The level carrying name, merged names included; -1 when none does.
  virtual int FindLevel(const std::string& name) const;
  virtual int LevelCount(int level) const;
  virtual const std::set<std::string>& LevelNames(int level) const;
  virtual int core_level() const;
  virtual cpu_set_t GetAllCPUs() const;
  virtual void all_cpus(cpu_set_t* out) const;
  virtual const std::set<int64>& all_mems() const;
  // Index queries take a level index below NumLevels(), CPU numbers up to
  // the highest CPU and element ids up to the highest id of the level.
  virtual int64 ParentOf(int64 cpu, int level) const;
  virtual cpu_set_t ChildrenOf(int64 id, int level) const;
  virtual void ChildrenOf(int64 id, int level, cpu_set_t* out) const;
  virtual cpu_set_t SiblingsOf(int64 cpu, int level) const;
  virtual void SiblingsOf(int64 cpu, int level, cpu_set_t* out) const;
  virtual int NumCPUs() const;
  virtual int NumCores() const;
  virtual int NumNodes() const;
  virtual int64 CoreOf(int64 cpu) const;
  virtual int64 NodeOf(int64 cpu) const;
  virtual cpu_set_t CoreSiblings(int64 cpu) const;
  virtual void CoreSiblings(int64 cpu, cpu_set_t* out) const;
  virtual cpu_set_t CoreCPUs(int64 core) const;
  virtual void CoreCPUs(int64 core, cpu_set_t* out) const;
  virtual cpu_set_t NodeCPUs(int64 node) const;
  virtual void NodeCPUs(int64 node, cpu_set_t* out) const;
  // Distinct cores the set touches.
  virtual int CountCores(const cpu_set_t* set) const;
  // 1.0 same core, 0.7 same last shared cache, 0.4 same package, 0.1
  // otherwise; 0.0 without an "l2cache" level.
  virtual double CPUPairCacheLocalityScore(int64 a, int64 b) const;
  // In kilobytes; -1 when unknown.
  virtual int LastLevelCacheSizeAggregate() const;
  virtual int LastLevelCacheSizePerPackage() const;
  // Node ids below NumNodes(), else fatal.
  virtual int NodePairMemDistance(int64 a, int64 b) const;
  virtual int64 NodeOfMem(int64 mem) const;
  virtual ~SysTopology();
  // Multi-line diagnostic text, without "0x" anywhere.
  virtual std::string ToString() const;
  virtual cpu_set_t low_latency_cpus() const;
  virtual void low_latency_cpus(cpu_set_t* out) const;

 private:
  std::vector<LevelInfoInt> levels_;
  std::vector<CacheInfoInt> caches_;
  cpu_set_t all_cpus_;
  std::set<int64> all_mems_;
  std::map<std::string, int> level_index_;
  int core_level_;
  int node_level_;
  int order_;
  cpu_set_t low_latency_cpus_;
  std::map<int, std::map<int, int>> physnode_distance_;
};

#endif  // UTIL_SYSINFO_TOPOLOGY_SYS_TOPOLOGY_H_
