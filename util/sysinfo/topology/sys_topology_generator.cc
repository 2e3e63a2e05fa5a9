#include "util/sysinfo/topology/sys_topology_generator.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/cpuid/cpuid.h"
#include "base/logging.h"
#include "base/procfs.h"
#include "base/sysinfo.h"
#include "base/vlog_is_on.h"
#include "strings/split.h"
#include "strings/split_functions.h"
#include "util/regexp/re.h"
#include "util/vorl/singleton.h"

namespace {

// The description methods in the order they are tried; the last always
// succeeds.
typedef SysTopology* (*Method)(const SysTopologyGenerator&);
const Method generators[] = {
    [](const SysTopologyGenerator& g) { return g.FromProcCPUInfo(); },
    [](const SysTopologyGenerator& g) { return g.FromTavrelHack(); },
    [](const SysTopologyGenerator& g) { return g.FromNumCPUs(); },
};
constexpr size_t kFromNumCPUs = 2;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Scans the first line of path with a one-conversion format.
template <typename T>
bool ScanFile(const std::string& path, const char* format, T* value) {
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  const bool ok = fscanf(f, format, value) == 1;
  fclose(f);
  return ok;
}

void AddLevel(SysTopology::TopologyInfo* info, int type, const std::string& name) {
  SysTopology::LevelInfo level;
  level.type = type;
  level.name = name;
  info->levels.push_back(level);
}

// The process-wide model, built once by the singleton.
struct SystemModel {
  SystemModel() : model(SysTopology::UncachedSystem()) {}
  SysTopology* model;
};

}  // namespace

const SysTopology* SysTopology::System() {
  return Singleton<SystemModel>::get()->model;
}

SysTopology* SysTopology::UncachedSystem() {
  return SysTopologyGenerator().System();
}

SysTopology::TopologyInfo SysTopology::TopologyInfoFromNumCpus(int num_cpus,
                                                               HTMode mode,
                                                               int ways) {
  if (num_cpus < 1) num_cpus = 1;
  CHECK(ways >= 1);
  TopologyInfo info;
  AddLevel(&info, kCpuLevel, "cpu");
  AddLevel(&info, kParentIdLevel, "core");
  const int groups = std::max(1, num_cpus / ways);
  for (int i = 0; i < num_cpus; ++i) {
    CPUInfo ci;
    ci.id = i;
    switch (mode) {
      case kHTOff: ci.parent["core"] = i; break;
      case kHTAdjacent: ci.parent["core"] = i / ways; break;
      case kHTSplit: ci.parent["core"] = i % groups; break;
    }
    info.cpus.push_back(ci);
  }
  return info;
}

SysTopology* SysTopology::SimpleTopology(int num_cpus, HTMode mode) {
  return SimpleTopology(num_cpus, mode, 2);
}

SysTopology* SysTopology::SimpleTopology(int num_cpus, HTMode mode, int ways) {
  return new SysTopology(TopologyInfoFromNumCpus(num_cpus, mode, ways));
}

SysTopology* SysTopologyGenerator::System() const {
  SysTopology* kept = nullptr;
  for (size_t i = 0; i < sizeof(generators) / sizeof(generators[0]); ++i) {
    if (i == kFromNumCPUs && kept != nullptr) continue;
    SysTopology* model = generators[i](*this);
    if (model == nullptr) continue;
    VLOG(2) << "Topology " << i << " has order " << model->Order();
    if (kept == nullptr) {
      kept = model;
    } else if (model->Order() > kept->Order()) {
      delete kept;
      kept = model;
    } else {
      delete model;
    }
  }
  return kept;
}

SysTopology* SysTopologyGenerator::FromProcCPUInfo() const {
  const std::string path = root_ + "/proc/cpuinfo";
  FILE* f = OpenProcFile(path.c_str(), 0);
  if (f == nullptr) {
    LOG(WARNING) << "Couldn't open " << path;
    return nullptr;
  }
  SysTopology::TopologyInfo info;
  AddLevel(&info, SysTopology::kCpuLevel, "cpu");
  AddLevel(&info, SysTopology::kParentIdLevel, "core");
  AddLevel(&info, SysTopology::kParentIdLevel, "package");
  int cpu = -1, core = -1, package = 0;
  auto complete = [&] {
    if (cpu < 0) return;
    VLOG(2) << "Found CPU " << cpu << ", core " << core << ", package " << package;
    SysTopology::CPUInfo ci;
    ci.id = cpu;
    CHECK(package >= 0);
    ci.parent["core"] =
        core == -1 ? package : (core | (static_cast<int64>(package) << 16));
    ci.parent["package"] = package;
    info.cpus.push_back(ci);
  };
  char line[4096];
  while (fgets(line, sizeof(line), f) != nullptr) {
    VLOG(3) << "read line " << line;
    int n;
    if (sscanf(line, "processor : %d", &n) == 1) {
      complete();
      VLOG(3) << "Read cpu id " << n;
      cpu = n;
      core = -1;
      package = 0;
    } else if (sscanf(line, "core id : %d", &n) == 1) {
      VLOG(3) << "Read core id " << n;
      core = n;
    } else if (sscanf(line, "physical id : %d", &n) == 1) {
      VLOG(3) << "Read package id " << n;
      package = n;
    }
  }
  VLOG(3) << "EOF";
  complete();
  fclose(f);
  if (info.cpus.empty()) {
    LOG(WARNING) << "No useful info in /proc/cpuinfo";
    return nullptr;
  }
  ReadCacheInfo(&info);
  ReadNumaCPUMap(&info);
  return new SysTopology(info);
}

SysTopology* SysTopologyGenerator::FromTavrelHack() const {
  const std::string path = root_ + "/proc/sys/kernel/cpu_sibling_map";
  if (!Exists(path)) return nullptr;
  std::string text;
  if (ReadProcFileToString(path.c_str(), 0, 1024, &text) <= 0) {
    LOG(WARNING) << "Error reading " << path;
    return nullptr;
  }
  const std::vector<std::string> pieces =
      strings::Split(text, strings::delimiter::AnyOf(" \n\t"), strings::SkipEmpty());
  SysTopology::TopologyInfo info;
  AddLevel(&info, SysTopology::kCpuLevel, "cpu");
  AddLevel(&info, SysTopology::kSiblingMapLevel, "core");
  AddLevel(&info, SysTopology::kSiblingMapLevel, "package");
  static const RE kField("(\\d+)\\s*");
  const int num_cpus = static_cast<int>(pieces.size());
  for (int i = 0; i < num_cpus; ++i) {
    int sibling;
    if (!RE::FullMatch(pieces[i], kField, &sibling)) {
      LOG(WARNING) << "Bad field '" << pieces[i] << "' in cpu_sibling_map";
      return nullptr;
    }
    SysTopology::CPUInfo ci;
    ci.id = i;
    cpu_set_t set = util_os_core::CpuSetMakeEmpty();
    if (sibling < num_cpus) {
      VLOG(2) << "Found sibling " << sibling << " for CPU " << i;
      util_os_core::CpuSetInsert(sibling, &set);
    }
    ci.siblings["core"] = set;
    ci.siblings["package"] = set;
    info.cpus.push_back(ci);
  }
  ReadNumaCPUMap(&info);
  return new SysTopology(info);
}

SysTopology* SysTopologyGenerator::FromNumCPUs() const {
  return SysTopology::SimpleTopology(
      NumCPUs(), base::IsHyperthreadingOn() ? SysTopology::kHTAdjacent
                                            : SysTopology::kHTOff);
}

void SysTopologyGenerator::ReadCacheInfo(SysTopology::TopologyInfo* info) const {
  for (int k = 0;; ++k) {
    const std::string dir =
        root_ + "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(k);
    char type[256];
    if (!Exists(dir) || !ScanFile(dir + "/type", "%255s", type)) return;
    int level;
    if (!ScanFile(dir + "/level", "%d", &level)) continue;
    int size_kb;
    char unit;
    {
      FILE* f = fopen((dir + "/size").c_str(), "r");
      if (f == nullptr) continue;
      const bool ok = fscanf(f, "%d%c", &size_kb, &unit) == 2;
      fclose(f);
      if (!ok) continue;
    }
    if (unit != 'K') {
      LOG(ERROR) << "Error reading cache size file " << dir << "/size"
                 << "; Size unit is not in K";
      size_kb = -1;
    }
    info->caches.push_back({type, level, size_kb});
    const std::string kind = type;
    if (kind != "Unified" && kind != "Data") continue;
    const std::string name = "l" + std::to_string(level) + "cache";
    std::vector<cpu_set_t> sets;
    for (const SysTopology::CPUInfo& ci : info->cpus) {
      const std::string map = root_ + "/sys/devices/system/cpu/cpu" +
                              std::to_string(ci.id) + "/cache/index" +
                              std::to_string(k) + "/shared_cpu_map";
      cpu_set_t set;
      if (!ReadCPUSet(map.c_str(), &set)) break;
      sets.push_back(set);
    }
    if (sets.size() != info->cpus.size()) {
      std::string read;
      for (const cpu_set_t& s : sets) read += " " + util_os_core::CpuSetToHexString(&s);
      LOG(WARNING) << "Partial sibling information for " << name << ":" << read;
      continue;
    }
    AddLevel(info, SysTopology::kSiblingMapLevel, name);
    for (size_t i = 0; i < sets.size(); ++i) info->cpus[i].siblings[name] = sets[i];
  }
}

bool SysTopologyGenerator::ReadCPUSet(const char* path, cpu_set_t* set) const {
  char word[256];
  if (!ReadProcField(path, 0, 0, "%255s", word)) return false;
  std::string text = word;
  static const RE kComma(",");
  RE::GlobalReplace(&text, kComma, "");
  return util_os_core::HexStringToCpuSet(text, set);
}

void SysTopologyGenerator::ReadNumaCPUMap(SysTopology::TopologyInfo* info) const {
  SysTopology::LevelInfo nodes;
  nodes.type = SysTopology::kChildMapLevel;
  nodes.name = "node";
  const std::string dir = root_ + "/sys/devices/system/node/";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  static const RE kNode("node(\\d+)");
  std::vector<int> numbers;
  while (struct dirent* entry = readdir(d)) {
    int n;
    if (RE::FullMatch(entry->d_name, kNode, &n)) {
      VLOG(2) << "Found NUMA node " << n;
      numbers.push_back(n);
    }
  }
  closedir(d);
  std::sort(numbers.begin(), numbers.end());
  for (int n : numbers) {
    const std::string node_dir = dir + "node" + std::to_string(n) + "/";
    cpu_set_t set;
    if (!ReadCPUSet((node_dir + "cpumap").c_str(), &set)) {
      // Safe form: the node is skipped instead of ending the process.
      LOG(ERROR) << "Cannot read numa node " << n;
      continue;
    }
    VLOG(2) << "Found cpuset " << set << " on node " << n;
    info->mems.push_back({n, n});
    nodes.children[n] = set;
    const std::string distance_path = node_dir + "distance";
    if (!Exists(distance_path)) continue;
    std::string text;
    if (ReadProcFileToString(distance_path.c_str(), 0, 4096, &text) < 0) {
      LOG(WARNING) << "Error reading: " << distance_path;
      continue;
    }
    std::vector<int32> distances;
    SplitLeadingDec32Values(text.c_str(), &distances);
    if (distances.empty()) continue;
    int64 sum = 0;
    for (size_t j = 0; j < distances.size(); ++j) {
      sum += distances[j];
      if (n < 4 && j < 4) info->node_distance[n][static_cast<int>(j)] = distances[j];
    }
    const int average =
        static_cast<int>(static_cast<double>(sum) / distances.size() + 0.1);
    VLOG(1) << "avg distance for node with cpumask " << set << " is: " << average;
    info->nodes_by_avg_distance[average].insert(set);
  }
  if (nodes.children.empty()) return;  // the model adds its generic node
  info->levels.push_back(nodes);
}
