// The read-only queries of a finished SysTopology and its text form.
#include <sstream>

#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "strings/strip.h"
#include "util/sysinfo/topology/sys_topology.h"
#include "util/vorl/container_logging.h"

using util_os_core::CpuSetContains;

namespace {

// A set written as its hexadecimal text inside containers.
struct HexSet {
  const cpu_set_t* set;
};

std::ostream& operator<<(std::ostream& os, const HexSet& s) {
  return os << util_os_core::CpuSetToHexString(s.set);
}

std::vector<HexSet> HexSets(const std::vector<cpu_set_t>& sets) {
  std::vector<HexSet> out;
  out.reserve(sets.size());
  for (const cpu_set_t& s : sets) out.push_back({&s});
  return out;
}

template <typename C>
auto Legacy(const C& c) {
  return vorl::LogContainer(c, vorl::LogLegacyUpTo100());
}

}  // namespace

int SysTopology::NumLevels() const { return static_cast<int>(levels_.size()); }

int SysTopology::Order() const { return order_; }

int SysTopology::FindLevel(const std::string& name) const {
  const auto it = level_index_.find(name);
  return it == level_index_.end() ? -1 : it->second;
}

int SysTopology::LevelCount(int level) const {
  CHECK(level >= 0);
  // Safe: level is known to be non-negative here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
  CHECK(level < levels_.size());
#pragma GCC diagnostic pop
  return levels_[level].count;
}

const std::set<std::string>& SysTopology::LevelNames(int level) const {
  return levels_[level].names;
}

int SysTopology::core_level() const { return core_level_; }

cpu_set_t SysTopology::GetAllCPUs() const { return all_cpus_; }

void SysTopology::all_cpus(cpu_set_t* out) const { *out = all_cpus_; }

const std::set<int64>& SysTopology::all_mems() const { return all_mems_; }

int64 SysTopology::ParentOf(int64 cpu, int level) const {
  return levels_[level].parent[cpu];
}

cpu_set_t SysTopology::ChildrenOf(int64 id, int level) const {
  return levels_[level].children[id];
}

void SysTopology::ChildrenOf(int64 id, int level, cpu_set_t* out) const {
  *out = ChildrenOf(id, level);
}

cpu_set_t SysTopology::SiblingsOf(int64 cpu, int level) const {
  return levels_[level].siblings[cpu];
}

void SysTopology::SiblingsOf(int64 cpu, int level, cpu_set_t* out) const {
  *out = SiblingsOf(cpu, level);
}

int SysTopology::NumCPUs() const { return LevelCount(0); }
int SysTopology::NumCores() const { return LevelCount(core_level_); }
int SysTopology::NumNodes() const { return LevelCount(node_level_); }
int64 SysTopology::CoreOf(int64 cpu) const { return ParentOf(cpu, core_level_); }
int64 SysTopology::NodeOf(int64 cpu) const { return ParentOf(cpu, node_level_); }

cpu_set_t SysTopology::CoreSiblings(int64 cpu) const {
  return SiblingsOf(cpu, core_level_);
}
void SysTopology::CoreSiblings(int64 cpu, cpu_set_t* out) const {
  *out = CoreSiblings(cpu);
}
cpu_set_t SysTopology::CoreCPUs(int64 core) const {
  return ChildrenOf(core, core_level_);
}
void SysTopology::CoreCPUs(int64 core, cpu_set_t* out) const {
  *out = CoreCPUs(core);
}
cpu_set_t SysTopology::NodeCPUs(int64 node) const {
  return ChildrenOf(node, node_level_);
}
void SysTopology::NodeCPUs(int64 node, cpu_set_t* out) const {
  *out = NodeCPUs(node);
}

int SysTopology::CountCores(const cpu_set_t* set) const {
  if (NumCPUs() == NumCores()) return util_os_core::CpuSetCountCpus(set);
  cpu_set_t cores = util_os_core::CpuSetMakeEmpty();
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) {
    if (CpuSetContains(cpu, set)) {
      util_os_core::CpuSetInsert(static_cast<int>(CoreOf(cpu)), &cores);
    }
  }
  VLOG(2) << "CountCores: cpu_set = " << *set << ", core_set = " << cores;
  return util_os_core::CpuSetCountCpus(&cores);
}

double SysTopology::CPUPairCacheLocalityScore(int64 a, int64 b) const {
  if (FindLevel("l2cache") == -1) return 0.0;
  if (CpuSetContains(static_cast<int>(b), CoreSiblings(a))) return 1.0;
  int shared = FindLevel("l3cache");
  if (shared == -1) shared = FindLevel("l2cache");
  if (CpuSetContains(static_cast<int>(b), SiblingsOf(a, shared))) return 0.7;
  if (CpuSetContains(static_cast<int>(b), SiblingsOf(a, FindLevel("package")))) {
    return 0.4;
  }
  return 0.1;
}

int SysTopology::LastLevelCacheSizeAggregate() const {
  if (caches_.empty()) return -1;
  const CacheInfoInt& last = caches_.back();
  return last.size_kb > 0 && last.count > 0 ? last.size_kb * last.count : -1;
}

int SysTopology::LastLevelCacheSizePerPackage() const {
  if (caches_.empty()) return -1;
  return caches_.back().size_kb > 0 ? caches_.back().size_kb : -1;
}

int SysTopology::NodePairMemDistance(int64 a, int64 b) const {
  if (!(a < NumNodes())) LOG(FATAL) << "Check failed: a < NumNodes() ";
  if (!(b < NumNodes())) LOG(FATAL) << "Check failed: b < NumNodes() ";
  const auto row = physnode_distance_.find(static_cast<int>(a));
  if (row == physnode_distance_.end()) return 0;
  const auto entry = row->second.find(static_cast<int>(b));
  return entry == row->second.end() ? 0 : entry->second;
}

int64 SysTopology::NodeOfMem(int64 mem) const {
  const std::vector<std::set<int64>>& mems = levels_[node_level_].mems;
  for (size_t node = 0; node < mems.size(); ++node) {
    if (mems[node].count(mem)) return static_cast<int64>(node);
  }
  return -1;
}

cpu_set_t SysTopology::low_latency_cpus() const { return low_latency_cpus_; }

void SysTopology::low_latency_cpus(cpu_set_t* out) const {
  *out = low_latency_cpus();
}

std::string SysTopology::ToString() const {
  std::ostringstream os;
  os << "all_cpus = " << all_cpus_ << "\n";
  os << "levels = " << Legacy(level_index_) << "\n";
  for (const LevelInfoInt& level : levels_) {
    os << "\n";
    os << "level = " << Legacy(level.names) << "\n";
    os << "count = " << level.count << "\n";
    os << std::hex;
    os << "children[] = " << Legacy(HexSets(level.children)) << "\n";
    os << "parents[] = " << Legacy(level.parent) << "\n";
    os << "siblings[] = " << Legacy(HexSets(level.siblings)) << "\n";
    if (!level.mems.empty()) {
      std::ostringstream mems;
      mems << "mems[[]] = ";
      for (const std::set<int64>& m : level.mems) mems << "[" << Legacy(m) << "] ";
      os << std::dec;
      std::string line = mems.str();
      StripTrailingWhitespace(&line);
      os << line << "\n";
    }
  }
  os << "low_latency_cpus = " << low_latency_cpus_ << "\n";
  if (FindLevel("l2cache") != -1 && NumCPUs() < 65) {
    os << "\nCPUPairCacheLocalityScore:\n";
    for (int i = 0; i < NumCPUs(); ++i) {
      for (int j = 0; j < NumCPUs(); ++j) {
        os << (j == 0 ? "" : " ") << CPUPairCacheLocalityScore(i, j);
      }
      os << "\n";
    }
  }
  if (NumNodes() > 1) {
    os << "\nNodePairMemDistance:\n";
    for (int i = 0; i < NumNodes(); ++i) {
      for (int j = 0; j < NumNodes(); ++j) {
        os << (j == 0 ? "" : " ") << std::dec << NodePairMemDistance(i, j);
      }
      os << "\n";
    }
  }
  if (!caches_.empty()) {
    os << "\nCacheInfo:\n";
    for (const CacheInfoInt& cache : caches_) {
      os << "Level " << cache.level << " " << cache.type << " cache, size "
         << cache.size_kb << " KB," << " number of caches: " << cache.count
         << "\n";
    }
  }
  std::string text = os.str();
  for (size_t pos; (pos = text.find("0x")) != std::string::npos;) {
    text.erase(pos, 2);
  }
  return text;
}
