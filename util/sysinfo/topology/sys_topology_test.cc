#include "util/sysinfo/topology/sys_topology.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/sysinfo/topology/topology_test_util.h"

namespace {

using util_os_core::CpuSetTestEqual;

SysTopology::TopologyInfo Cpus(std::initializer_list<int> ids) {
  SysTopology::TopologyInfo info;
  SysTopology::LevelInfo cpu;
  cpu.type = SysTopology::kCpuLevel;
  cpu.name = "cpu";
  info.levels.push_back(cpu);
  for (int id : ids) {
    SysTopology::CPUInfo ci;
    ci.id = id;
    info.cpus.push_back(ci);
  }
  return info;
}

void AddChildMap(SysTopology::TopologyInfo* info, const std::string& name,
                 const std::vector<cpu_set_t>& elements) {
  SysTopology::LevelInfo level;
  level.type = SysTopology::kChildMapLevel;
  level.name = name;
  for (size_t i = 0; i < elements.size(); ++i) level.children[i] = elements[i];
  info->levels.push_back(level);
}

// Parent ids by position in info->cpus.
void AddParentIds(SysTopology::TopologyInfo* info, const std::string& name,
                  const std::vector<int64>& parents) {
  SysTopology::LevelInfo level;
  level.type = SysTopology::kParentIdLevel;
  level.name = name;
  info->levels.push_back(level);
  for (size_t i = 0; i < parents.size(); ++i) info->cpus[i].parent[name] = parents[i];
}

void AddSiblingMaps(SysTopology::TopologyInfo* info, const std::string& name,
                    const std::vector<cpu_set_t>& siblings) {
  SysTopology::LevelInfo level;
  level.type = SysTopology::kSiblingMapLevel;
  level.name = name;
  info->levels.push_back(level);
  for (size_t i = 0; i < siblings.size(); ++i) info->cpus[i].siblings[name] = siblings[i];
}


TEST_CASE("a lone cpu level gains the generic node level") {
  SysTopology t(Cpus({0, 1, 2, 3}));
  EXPECT_EQ(t.NumLevels(), 2);
  EXPECT_EQ(t.LevelCount(0), 4);
  EXPECT_EQ(t.FindLevel("cpu"), 0);
  EXPECT_EQ(t.FindLevel("node"), 1);
  EXPECT_EQ(t.FindLevel("core"), -1);
  EXPECT_EQ(t.NumNodes(), 1);
  EXPECT_EQ(t.core_level(), 0);
  EXPECT_EQ(t.Order(), 4);
  EXPECT_EQ(t.NumCores(), t.NumCPUs());
  EXPECT_EQ(t.CoreOf(2), 2);
  const cpu_set_t some = Of({0, 3});
  EXPECT_EQ(t.CountCores(&some), 2);
  EXPECT(CpuSetTestEqual(t.NodeCPUs(0), Of({0, 1, 2, 3})));
  EXPECT(CpuSetTestEqual(t.low_latency_cpus(), Of({0, 1, 2, 3})));
  EXPECT_EQ(t.CPUPairCacheLocalityScore(1, 1), 0.0);
  EXPECT_EQ(t.NodePairMemDistance(0, 0), 0);
  EXPECT_EQ(t.LastLevelCacheSizeAggregate(), -1);
  const std::string text = t.ToString();
  EXPECT_EQ(text.find("0x"), std::string::npos);
  EXPECT_EQ(text.find("NodePairMemDistance:"), std::string::npos);
  EXPECT_EQ(text.find("CPUPairCacheLocalityScore:"), std::string::npos);
  EXPECT_NE(text.find("all_cpus = f\n"), std::string::npos);
  EXPECT_NE(text.find("levels = (cpu, 0) (node, 1)\n"), std::string::npos);
  EXPECT_NE(text.find("children[] = 1 2 4 8\n"), std::string::npos);
  EXPECT_DEATH(t.LevelCount(2), "level < levels_.size()");
  EXPECT_DEATH(t.LevelCount(-1), "level >= 0");
}

TEST_CASE("missing CPU numbers leave unfilled slots") {
  SysTopology t(Cpus({0, 1, 3}));
  EXPECT_EQ(t.NumCPUs(), 3);
  EXPECT(CpuSetTestEqual(t.ChildrenOf(2, 0), util_os_core::cpu_set_all));
  for (int level = 0; level < t.NumLevels(); ++level) {
    CAPTURE(level);
    EXPECT_EQ(t.ParentOf(2, level), -1);
  }
}

TEST_CASE("core ids renumber in first-named order and coinciding levels merge") {
  SysTopology::TopologyInfo info = Cpus({0, 1, 2, 3});
  AddParentIds(&info, "core", {65536, 65537, 0, 1});
  SysTopology t(info);
  EXPECT_EQ(t.NumLevels(), 2);
  EXPECT_EQ(t.FindLevel("core"), 0);
  EXPECT_EQ(t.core_level(), 0);
  EXPECT_EQ(t.LevelNames(0), (std::set<std::string>{"core", "cpu"}));
  for (int cpu = 0; cpu < 4; ++cpu) EXPECT_EQ(t.CoreOf(cpu), cpu);

  SysTopology::TopologyInfo shared = Cpus({0, 1, 2, 3});
  AddParentIds(&shared, "core", {70, 70, 5, 5});
  SysTopology ht(shared);
  EXPECT_EQ(ht.NumCores(), 2);
  EXPECT_EQ(ht.CoreOf(0), 0);  // 70 is named first
  EXPECT_EQ(ht.CoreOf(3), 1);
  EXPECT(CpuSetTestEqual(ht.CoreSiblings(1), Of({0, 1})));
  EXPECT(CpuSetTestEqual(ht.CoreCPUs(1), Of({2, 3})));
  const cpu_set_t three = Of({0, 1, 2}), one = Of({1});
  EXPECT_EQ(ht.CountCores(&three), 2);
  EXPECT_EQ(ht.CountCores(&one), 1);
  EXPECT_EQ(ht.Order(), 4 * 2 * 1);
}

TEST_CASE("overlapping sibling maps leave a level without elements") {
  SysTopology::TopologyInfo info = Cpus({0, 1, 2, 3});
  AddSiblingMaps(&info, "weird", {Of({0, 1}), Of({1, 2}), Of({2, 3}), Of({3})});
  SysTopology t(info);
  const int level = t.FindLevel("weird");
  REQUIRE_NE(level, -1);
  EXPECT_EQ(t.LevelCount(level), 0);
  EXPECT_EQ(t.Order(), (4 + 1) * 1);
  EXPECT(CpuSetTestEqual(t.SiblingsOf(1, level), Of({1, 2})));

  SysTopology::TopologyInfo pairs = Cpus({0, 1, 2, 3});
  AddSiblingMaps(&pairs, "core", {Of({1}), Of({0}), Of({3}), Of({2})});
  SysTopology ht(pairs);
  EXPECT_EQ(ht.NumCores(), 2);
  EXPECT(CpuSetTestEqual(ht.CoreCPUs(0), Of({0, 1})));
  EXPECT(CpuSetTestEqual(ht.CoreCPUs(1), Of({2, 3})));
}

TEST_CASE("two nodes with the same CPUs: the second keeps its old id") {
  testing::LogLines log;
  SysTopology::TopologyInfo info = Cpus({0, 1});
  AddChildMap(&info, "node", {Of({0, 1}), Of({0, 1})});
  SysTopology t(info);
  EXPECT_EQ(t.NumNodes(), 2);
  EXPECT_EQ(t.NodeOf(0), 0);
  EXPECT_EQ(t.NodeOf(1), 0);
  EXPECT(log.HasPrefix(": no entry for id 1 in level node.  Fake NUMA detected."));
}

TEST_CASE("node memories, distances and the low-latency CPUs") {
  testing::LogLines log;
  SysTopology::TopologyInfo info = Cpus({0, 1, 2, 3, 4, 5});
  AddChildMap(&info, "node", {Of({0, 1}), Of({2, 3}), Of({4, 5})});
  info.mems = {{0, 0}, {1, 1}, {7, 2}};
  info.node_distance = {{0, {{0, 10}, {1, 21}}}, {1, {{0, 21}, {1, 10}}}};
  info.nodes_by_avg_distance[10] = {Of({0, 1}), Of({2, 3})};
  info.nodes_by_avg_distance[20] = {Of({4, 5})};
  SysTopology t(info);
  EXPECT(CpuSetTestEqual(t.low_latency_cpus(), Of({0, 1, 2, 3})));
  EXPECT(log.HasPrefix("Asymmetric NUMA system detected. low_latency_set_cpus = 0xf"));
  EXPECT_EQ(t.NodePairMemDistance(0, 1), 21);
  EXPECT_EQ(t.NodePairMemDistance(2, 0), 0);  // no distances given
  EXPECT_EQ(t.NodeOfMem(7), 2);
  EXPECT_EQ(t.NodeOfMem(9), -1);
  EXPECT_EQ(t.all_mems(), (std::set<int64>{0, 1, 7}));
  EXPECT_DEATH(t.NodePairMemDistance(3, 0), "Check failed: a < NumNodes() ");
  EXPECT_DEATH(t.NodePairMemDistance(0, 3), "Check failed: b < NumNodes() ");
  const std::string text = t.ToString();
  EXPECT_NE(text.find("NodePairMemDistance:\n10 21 0\n21 10 0\n0 0 0\n"),
            std::string::npos);
  EXPECT_NE(text.find("mems[[]] = [0] [1] [7]\n"), std::string::npos);

  SysTopology::TopologyInfo even = Cpus({0, 1});
  AddChildMap(&even, "node", {Of({0}), Of({1})});
  even.nodes_by_avg_distance[15] = {Of({0}), Of({1})};
  SysTopology symmetric(even);
  EXPECT(CpuSetTestEqual(symmetric.low_latency_cpus(), Of({0, 1})));
}

// Two cores of two CPUs, an l2 per core, the given l3 elements and packages.
SysTopology::TopologyInfo Caches(const std::vector<cpu_set_t>& l3,
                                 const std::vector<cpu_set_t>& packages) {
  SysTopology::TopologyInfo info = Cpus({0, 1, 2, 3});
  AddChildMap(&info, "core", {Of({0, 1}), Of({2, 3})});
  AddChildMap(&info, "l2cache", {Of({0, 1}), Of({2, 3})});
  AddChildMap(&info, "l3cache", l3);
  AddChildMap(&info, "package", packages);
  info.caches = {{"Data", 1, 32}, {"Unified", 2, 256}, {"Unified", 3, 30720}};
  return info;
}

TEST_CASE("cache locality scores and last-level cache sizes") {
  SysTopology shared_l3(Caches({Of({0, 1, 2, 3})}, {Of({0, 1, 2, 3})}));
  EXPECT_EQ(shared_l3.CPUPairCacheLocalityScore(0, 1), 1.0);
  EXPECT_EQ(shared_l3.CPUPairCacheLocalityScore(0, 0), 1.0);
  EXPECT_EQ(shared_l3.CPUPairCacheLocalityScore(0, 2), 0.7);
  EXPECT_EQ(shared_l3.LastLevelCacheSizeAggregate(), 30720);
  EXPECT_EQ(shared_l3.LastLevelCacheSizePerPackage(), 30720);
  const std::string text = shared_l3.ToString();
  EXPECT_NE(text.find("CPUPairCacheLocalityScore:\n1 1 0.7 0.7\n"), std::string::npos);
  EXPECT_NE(text.find("CacheInfo:\n"), std::string::npos);
  EXPECT_EQ(text.find("Level 1 Data"), std::string::npos);  // no l1cache level

  SysTopology split_l3(Caches({Of({0, 1}), Of({2, 3})}, {Of({0, 1, 2, 3})}));
  EXPECT_EQ(split_l3.CPUPairCacheLocalityScore(0, 2), 0.4);
  EXPECT_EQ(split_l3.LastLevelCacheSizeAggregate(), 61440);

  SysTopology two_packages(Caches({Of({0, 1}), Of({2, 3})}, {Of({0, 1}), Of({2, 3})}));
  EXPECT_EQ(two_packages.CPUPairCacheLocalityScore(1, 3), 0.1);

  SysTopology::TopologyInfo unknown = Caches({Of({0, 1, 2, 3})}, {Of({0, 1, 2, 3})});
  unknown.caches.back().size_kb = -1;
  SysTopology no_size(unknown);
  EXPECT_EQ(no_size.LastLevelCacheSizeAggregate(), -1);
  EXPECT_EQ(no_size.LastLevelCacheSizePerPackage(), -1);
}

TEST_CASE("contradictory descriptions stop the process") {
  SysTopology::TopologyInfo crossing = Cpus({0, 1, 2, 3});
  AddChildMap(&crossing, "l3cache", {Of({0, 1}), Of({2, 3})});
  AddChildMap(&crossing, "package", {Of({0, 2}), Of({1, 3})});
  EXPECT_DEATH(SysTopology{crossing}, "Impossible topology ordering: level ");

  SysTopology::TopologyInfo empty_map = Cpus({0});
  AddChildMap(&empty_map, "core", {});
  EXPECT_DEATH(SysTopology{empty_map}, "!li.children.empty()");

  SysTopology::TopologyInfo bad_cpu = Cpus({1024});
  EXPECT_DEATH(SysTopology{bad_cpu}, "cpu_id is too large");

  SysTopology::TopologyInfo no_parent = Cpus({0, 1});
  SysTopology::LevelInfo core;
  core.type = SysTopology::kParentIdLevel;
  core.name = "core";
  no_parent.levels.push_back(core);
  EXPECT_DEATH(SysTopology{no_parent}, "ci.parent.count(li.name)");
}

}  // namespace
