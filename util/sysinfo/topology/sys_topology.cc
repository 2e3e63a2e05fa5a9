#include "util/sysinfo/topology/sys_topology.h"

#include <algorithm>
#include <climits>

#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "util/vorl/container_logging.h"

using util_os_core::CpuSetAnd;
using util_os_core::CpuSetContains;
using util_os_core::CpuSetInsert;
using util_os_core::CpuSetMakeEmpty;
using util_os_core::CpuSetTestEmpty;
using util_os_core::CpuSetTestEqual;
using util_os_core::cpu_set_all;

namespace {

bool CompareCpuSetVectors(const std::vector<cpu_set_t>& a,
                          const std::vector<cpu_set_t>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!CpuSetTestEqual(a[i], b[i])) return false;
  }
  return true;
}

bool CompareCpuSetSets(const SysTopology::CpuSetSet& a,
                       const SysTopology::CpuSetSet& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (!CpuSetTestEqual(*i, *j)) return false;
  }
  return true;
}

cpu_set_t OnlyCpu(int64 id) {
  cpu_set_t set = CpuSetMakeEmpty();
  CpuSetInsert(static_cast<int>(id), &set);
  return set;
}

const char kFakeNumaHelp[] = "the topology section of the deployment guide";

}  // namespace

void SysTopology::TopologyInfo::Clear() {
  levels.clear();
  cpus.clear();
  mems.clear();
  nodes_by_avg_distance.clear();
  node_distance.clear();
}

bool SysTopology::TopologySorter::operator()(const LevelInfo& a,
                                             const LevelInfo& b) const {
  VLOG(2) << "Comparing levels " << a.name << " and " << b.name;
  bool lt = false, gt = false;
  for (const CPUInfo& ci : info_.cpus) {
    const std::map<std::string, cpu_set_t>& siblings = ci.siblings;
    const auto it1 = siblings.find(a.name);
    const auto it2 = siblings.find(b.name);
    CHECK(it1 != siblings.end());
    CHECK(it2 != siblings.end());
    VLOG(2) << "Comparing cpu " << ci.id << ": " << it1->second << " vs "
            << it2->second;
    cpu_set_t both;
    CpuSetAnd(&both, &it1->second, &it2->second);
    if (!CpuSetTestEqual(both, it2->second)) lt = true;
    if (!CpuSetTestEqual(both, it1->second)) gt = true;
  }
  CHECK(!(lt && gt)) << "Impossible topology ordering: level " << a.name
                     << " vs " << b.name;
  return lt;
}

SysTopology::SysTopology(TopologyInfo info) {
  // 1. Every CPU.
  all_cpus_ = CpuSetMakeEmpty();
  for (const CPUInfo& ci : info.cpus) CpuSetInsert(static_cast<int>(ci.id), &all_cpus_);

  // 2. A generic node level when none is described.
  bool has_node = false;
  for (const LevelInfo& li : info.levels) has_node |= li.name == "node";
  if (!has_node) {
    LevelInfo node;
    node.type = kChildMapLevel;
    node.name = "node";
    node.children[0] = all_cpus_;
    VLOG(2) << "Adding generic node level: node 0 with cpus " << all_cpus_;
    info.levels.push_back(node);
  }

  // 3. Parents from child maps.
  std::map<std::string, int64> max_id;
  for (LevelInfo& li : info.levels) {
    max_id[li.name] = -1;
    VLOG(2) << "Maybe processing childmap information for level " << li.name;
    if (li.type == kChildMapLevel) {
      CHECK(!li.children.empty());
      for (CPUInfo& ci : info.cpus) {
        CHECK(!ci.parent.count(li.name));
        CHECK(!ci.siblings.count(li.name));
        for (const auto& child : li.children) {
          if (CpuSetContains(static_cast<int>(ci.id), child.second)) {
            ci.parent[li.name] = child.first;
            VLOG(2) << "CPU " << ci.id << " parent = " << child.first;
            break;
          }
        }
      }
    } else {
      CHECK(li.children.empty());
    }
  }

  // 4. Children and siblings from parents; elements from sibling maps.
  for (LevelInfo& li : info.levels) {
    if (li.type == kParentIdLevel) {
      for (CPUInfo& ci : info.cpus) {
        CHECK(!ci.siblings.count(li.name));
        CHECK(ci.parent.count(li.name));
        CpuSetInsert(static_cast<int>(ci.id), &li.children[ci.parent[li.name]]);
      }
    }
    if (li.type == kChildMapLevel || li.type == kParentIdLevel) {
      for (const auto& child : li.children) {
        for (CPUInfo& ci : info.cpus) {
          if (ci.parent[li.name] == child.first) ci.siblings[li.name] = child.second;
        }
      }
    } else if (li.type == kSiblingMapLevel) {
      for (CPUInfo& ci : info.cpus) {
        CHECK(!ci.parent.count(li.name));
        CHECK(ci.siblings.count(li.name));
        CpuSetInsert(static_cast<int>(ci.id), &ci.siblings[li.name]);
      }
      bool overlap = false;
      for (CPUInfo& ci : info.cpus) {
        const cpu_set_t& mine = ci.siblings[li.name];
        bool matched = false;
        for (const auto& child : li.children) {
          if (CpuSetTestEqual(child.second, mine)) {
            ci.parent[li.name] = child.first;
            matched = true;
            break;
          }
          cpu_set_t shared;
          CpuSetAnd(&shared, &child.second, &mine);
          if (!CpuSetTestEmpty(shared)) {
            overlap = true;
            break;
          }
        }
        if (overlap) break;
        if (!matched) {
          const int64 id = ++max_id[li.name];
          li.children[id] = mine;
          ci.parent[li.name] = id;
        }
      }
      if (overlap) {
        VLOG(2) << "Clearing parent/child info due to "
                << "overlapping siblingmaps in level " << li.name;
        li.children.clear();
        max_id[li.name] = -1;
        for (CPUInfo& ci : info.cpus) ci.parent.erase(li.name);
      }
    }
  }

  // 5. Dense element ids, in the order the CPUs first name them.
  std::map<std::string, std::map<int64, int64>> new_ids;
  for (LevelInfo& li : info.levels) {
    if (li.type == kChildMapLevel || li.type == kParentIdLevel) {
      VLOG(2) << "Compressing ids for level " << li.name;
      std::map<int64, int64>& ids = new_ids[li.name];
      for (CPUInfo& ci : info.cpus) {
        const int64 old_id = ci.parent[li.name];
        VLOG(2) << "Found parent id " << old_id;
        const auto it = ids.find(old_id);
        if (it == ids.end()) {
          const int64 id = ++max_id[li.name];
          ids[old_id] = id;
          ci.parent[li.name] = id;
          VLOG(2) << "New id " << id;
        } else {
          ci.parent[li.name] = it->second;
          VLOG(2) << "Reusing id " << it->second;
        }
      }
    } else if (li.type == kCpuLevel) {
      for (CPUInfo& ci : info.cpus) {
        max_id[li.name] = std::max(max_id[li.name], ci.id);
        ci.parent[li.name] = ci.id;
        ci.siblings[li.name] = OnlyCpu(ci.id);
        li.children[ci.id] = OnlyCpu(ci.id);
      }
    }
  }

  // 6. Elements re-keyed under their new ids.
  for (LevelInfo& li : info.levels) {
    const std::map<int64, int64>& ids = new_ids[li.name];
    if (ids.empty()) continue;
    VLOG(2) << "Remapping childmaps for level " << li.name;
    std::map<int64, cpu_set_t> children;
    for (const auto& child : li.children) {
      const auto it = ids.find(child.first);
      if (it != ids.end()) {
        children[it->second] = child.second;
      } else {
        LOG(WARNING) << ": no entry for id " << child.first << " in level "
                     << li.name << ".  Fake NUMA "
                     << "detected.  Are you running a non-Tavrel "
                     << "kernel?  Please see " << kFakeNumaHelp;
        children[child.first] = child.second;
        ++max_id[li.name];
      }
    }
    li.children = children;
    if (li.name == "node") {
      VLOG(2) << "Remapping mems";
      for (MemInfo& mem : info.mems) {
        const auto it = ids.find(mem.node);
        if (it != ids.end()) {
          mem.node = it->second;
        } else {
          LOG(WARNING) << ": no entry for node id " << mem.node;
        }
      }
    }
  }

  // 7. Finest level first.
  std::sort(info.levels.begin(), info.levels.end(), TopologySorter(info));
  VLOG(2) << "max_id[] = " << vorl::LogContainer(max_id, vorl::LogLegacyUpTo100());
  CHECK(max_id.count("cpu")) << ": the description has no \"cpu\" level";
  const int64 max_cpu = max_id["cpu"];

  // 8. The model's levels; coinciding ones merge.
  for (LevelInfo& li : info.levels) {
    VLOG(2) << "Setting up level " << li.name;
    LevelInfoInt lii;
    lii.names.insert(li.name);
    lii.count = static_cast<int>(li.children.size());
    if (!li.children.empty()) {
      lii.children.assign(max_id[li.name] + 1, cpu_set_all);
      for (const auto& child : li.children) {
        CHECK_LT(child.first, lii.children.size());
        CHECK(util_os_core::CpuSetTestEqual(lii.children[child.first], cpu_set_all))
            << ": parent " << child.first << " already entered";
        lii.children[child.first] = child.second;
      }
      lii.parent.assign(max_cpu + 1, -1);
      for (CPUInfo& ci : info.cpus) {
        CHECK_EQ(lii.parent[ci.id], -1);
        lii.parent[ci.id] = ci.parent[li.name];
      }
    }
    lii.siblings.assign(max_cpu + 1, CpuSetMakeEmpty());
    for (CPUInfo& ci : info.cpus) lii.siblings[ci.id] = ci.siblings[li.name];
    if (!levels_.empty() && lii.parent == levels_.back().parent &&
        CompareCpuSetVectors(lii.children, levels_.back().children) &&
        CompareCpuSetVectors(lii.siblings, levels_.back().siblings)) {
      VLOG(2) << "Collapsing level " << li.name;
      levels_.back().names.insert(li.name);
      level_index_[li.name] = static_cast<int>(levels_.size()) - 1;
    } else {
      level_index_[li.name] = static_cast<int>(levels_.size());
      levels_.push_back(lii);
    }
  }

  // 9. Derived values.
  core_level_ = FindLevel("core");
  if (core_level_ == -1) core_level_ = 0;
  node_level_ = FindLevel("node");
  CHECK_NE(node_level_, -1);
  LevelInfoInt& nodes = levels_[node_level_];
  nodes.mems.assign(nodes.count, std::set<int64>());
  for (const MemInfo& mem : info.mems) {
    if (mem.node >= 0 && mem.node < static_cast<int64>(nodes.mems.size())) {
      nodes.mems[mem.node].insert(mem.id);
    }
    all_mems_.insert(mem.id);
  }
  int64 order = 1;
  for (const LevelInfoInt& level : levels_) {
    order = level.count == 0 ? order + 1 : order * level.count;
    order = std::min<int64>(order, INT_MAX);
  }
  order_ = static_cast<int>(order);
  physnode_distance_.clear();
  for (int i = 0; i < NumNodes(); ++i) {
    std::map<int, int> distances;
    for (int j = 0; j < NumNodes(); ++j) {
      int d = 0;
      const auto row = info.node_distance.find(i);
      if (row != info.node_distance.end()) {
        const auto entry = row->second.find(j);
        if (entry != row->second.end()) d = entry->second;
      }
      distances[j] = d;
    }
    CHECK_EQ(distances.size(), NumNodes());
    physnode_distance_[i] = distances;
  }
  const auto& physnode_distance = physnode_distance_;
  CHECK_EQ(physnode_distance.size(), NumNodes());
  for (const CacheInfo& cache : info.caches) {
    const int level = FindLevel("l" + std::to_string(cache.level) + "cache");
    if (level == -1) continue;
    caches_.push_back({cache.type, cache.level, cache.size_kb, LevelCount(level)});
  }
  low_latency_cpus_ = all_cpus_;
  if (VLOG_IS_ON(1)) VLOG(1) << ToString();
  if (!info.nodes_by_avg_distance.empty() &&
      !CompareCpuSetSets(info.nodes_by_avg_distance.begin()->second,
                         info.nodes_by_avg_distance.rbegin()->second)) {
    low_latency_cpus_ = CpuSetMakeEmpty();
    for (const cpu_set_t& node : info.nodes_by_avg_distance.begin()->second) {
      util_os_core::CpuSetOr(&low_latency_cpus_, &low_latency_cpus_, &node);
    }
    LOG(INFO) << "Asymmetric NUMA system detected. low_latency_set_cpus = "
              << low_latency_cpus_;
  }
}

SysTopology::~SysTopology() = default;
