#include "util/sysinfo/topology/sys_topology_generator.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"
#include "testing/test.h"
#include "util/sysinfo/topology/topology_test_util.h"
#include "util/sysinfo/topology/sys_topology_helper.h"

namespace {

using util_os_core::CpuSetTestEqual;

// A machine described by files below a temporary root.
class Fixture {
 public:
  const std::string& root() const { return dir_.path(); }

  void Write(const std::string& path, const std::string& contents) {
    const std::string full = root() + "/" + path;
    for (size_t slash = full.find('/', root().size() + 1); slash != std::string::npos;
         slash = full.find('/', slash + 1)) {
      mkdir(full.substr(0, slash).c_str(), 0755);
    }
    FILE* f = fopen(full.c_str(), "w");
    REQUIRE(f != nullptr);
    fputs(contents.c_str(), f);
    fclose(f);
  }

  // One cache index of CPU 0 and the shared maps of the given CPUs.
  void Cache(int index, const std::string& type, int level, const std::string& size,
             const std::vector<std::string>& shared_maps) {
    const std::string dir =
        "sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
    Write(dir + "type", type + "\n");
    Write(dir + "level", std::to_string(level) + "\n");
    Write(dir + "size", size + "\n");
    for (size_t cpu = 0; cpu < shared_maps.size(); ++cpu) {
      Write("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cache/index" +
                std::to_string(index) + "/shared_cpu_map",
            shared_maps[cpu] + "\n");
    }
  }

 private:
  testing::TempDir dir_;
};


const char kCpuInfo[] =
    "processor\t: 0\nphysical id\t: 0\ncore id\t\t: 0\nflags\t: x\n\n"
    "processor\t: 1\nphysical id\t: 0\ncore id\t\t: 1\n\n"
    "processor\t: 2\nphysical id\t: 1\ncore id\t\t: 0\n\n"
    "processor\t: 3\nphysical id\t: 1\ncore id\t\t: 1\n";

TEST_CASE("/proc/cpuinfo with caches and two nodes") {
  Fixture machine;
  machine.Write("proc/cpuinfo", kCpuInfo);
  machine.Cache(0, "Data", 1, "32K", {"1", "2", "4", "8"});
  machine.Cache(1, "Instruction", 1, "32K", {"1", "2", "4", "8"});
  machine.Cache(2, "Unified", 3, "30720K", {"3", "3", "0000000c", "0000000c"});
  machine.Write("sys/devices/system/node/node1/cpumap", "0000000c\n");
  machine.Write("sys/devices/system/node/node1/distance", "21 10\n");
  machine.Write("sys/devices/system/node/node0/cpumap", "00000000,00000003\n");
  machine.Write("sys/devices/system/node/node0/distance", "10 21\n");
  machine.Write("sys/devices/system/node/possible", "0-1\n");

  std::unique_ptr<SysTopology> t(SysTopologyGenerator(machine.root()).FromProcCPUInfo());
  REQUIRE(t != nullptr);
  EXPECT_EQ(t->NumCPUs(), 4);
  EXPECT_EQ(t->NumCores(), 4);  // core ids 0, 1, 65536, 65537
  EXPECT_EQ(t->FindLevel("l1cache"), 0);  // one per CPU: merged
  EXPECT_EQ(t->LevelCount(t->FindLevel("package")), 2);
  EXPECT_EQ(t->FindLevel("l3cache"), t->FindLevel("package"));
  EXPECT_EQ(t->NumNodes(), 2);
  EXPECT(CpuSetTestEqual(t->NodeCPUs(0), Of({0, 1})));
  EXPECT(CpuSetTestEqual(t->NodeCPUs(1), Of({2, 3})));
  EXPECT_EQ(t->NodePairMemDistance(0, 1), 21);
  EXPECT_EQ(t->NodeOfMem(1), 1);
  EXPECT(CpuSetTestEqual(t->low_latency_cpus(), Of({0, 1, 2, 3})));  // both 15
  EXPECT_EQ(t->LastLevelCacheSizeAggregate(), 61440);
  const std::string text = t->ToString();
  EXPECT_EQ(text.find("0x"), std::string::npos);
  EXPECT_NE(text.find("Level 1 Instruction cache"), std::string::npos);
  EXPECT_NE(text.find("NodePairMemDistance:"), std::string::npos);

  SysTopology::TopologyInfo info;
  SysTopologyGenerator(machine.root()).ReadNumaCPUMap(&info);
  EXPECT_EQ(info.nodes_by_avg_distance.size(), 1u);
  EXPECT_EQ(info.nodes_by_avg_distance.count(15), 1u);  // int(15.5 + 0.1)
  EXPECT_EQ(info.node_distance[0][1], 21);
}

TEST_CASE("/proc/cpuinfo without core or package lines") {
  Fixture machine;
  machine.Write("proc/cpuinfo", "processor : 0\nprocessor : 1\n");
  std::unique_ptr<SysTopology> t(SysTopologyGenerator(machine.root()).FromProcCPUInfo());
  REQUIRE(t != nullptr);
  EXPECT_EQ(t->NumCPUs(), 2);
  EXPECT_EQ(t->NumCores(), 1);  // the package is the core
  EXPECT_EQ(t->NumNodes(), 1);

  testing::LogLines log;
  Fixture empty;
  empty.Write("proc/cpuinfo", "flags : none\n");
  EXPECT(SysTopologyGenerator(empty.root()).FromProcCPUInfo() == nullptr);
  EXPECT(log.HasPrefix("No useful info in /proc/cpuinfo"));
  Fixture missing;
  EXPECT(SysTopologyGenerator(missing.root()).FromProcCPUInfo() == nullptr);
  EXPECT(log.HasPrefix("Couldn't open " + missing.root() + "/proc/cpuinfo"));
}

TEST_CASE("a cache size not in K counts as unknown; partial maps add no level") {
  testing::LogLines log;
  Fixture machine;
  machine.Write("proc/cpuinfo", "processor : 0\nprocessor : 1\n");
  machine.Cache(0, "Unified", 2, "1M", {"3", "3"});
  machine.Cache(1, "Unified", 3, "8192K", {"3"});  // no map for CPU 1
  std::unique_ptr<SysTopology> t(SysTopologyGenerator(machine.root()).FromProcCPUInfo());
  REQUIRE(t != nullptr);
  EXPECT(log.HasPrefix("Error reading cache size file " + machine.root() +
                       "/sys/devices/system/cpu/cpu0/cache/index0/size; Size unit is "
                       "not in K"));
  EXPECT(log.HasPrefix("Partial sibling information for l3cache: 0x3"));
  EXPECT_EQ(t->FindLevel("l3cache"), -1);
  EXPECT_NE(t->FindLevel("l2cache"), -1);
  EXPECT_EQ(t->LastLevelCacheSizePerPackage(), -1);  // l2, of unknown size
}

TEST_CASE("the production kernel's sibling map") {
  struct Case {
    const char* map;
    int cores;
  } cases[] = {{"0 1 2 3\n", 4}, {"1 0 3 2\n", 2}, {"1\t0\n2 9\n", 3}};
  for (const Case& c : cases) {
    CAPTURE(c.map);
    Fixture machine;
    machine.Write("proc/sys/kernel/cpu_sibling_map", c.map);
    std::unique_ptr<SysTopology> t(SysTopologyGenerator(machine.root()).FromTavrelHack());
    REQUIRE(t != nullptr);
    EXPECT_EQ(t->NumCPUs(), 4);
    EXPECT_EQ(t->NumCores(), c.cores);
  }
  Fixture pairs;
  pairs.Write("proc/sys/kernel/cpu_sibling_map", "1 0 3 2\n");
  std::unique_ptr<SysTopology> t(SysTopologyGenerator(pairs.root()).FromTavrelHack());
  EXPECT(CpuSetTestEqual(t->CoreSiblings(0), Of({0, 1})));
  EXPECT(CpuSetTestEqual(t->CoreSiblings(3), Of({2, 3})));

  testing::LogLines log;
  Fixture bad;
  bad.Write("proc/sys/kernel/cpu_sibling_map", "1 0 x 2\n");
  EXPECT(SysTopologyGenerator(bad.root()).FromTavrelHack() == nullptr);
  EXPECT(log.HasPrefix("Bad field 'x' in cpu_sibling_map"));
  Fixture none;
  EXPECT(SysTopologyGenerator(none.root()).FromTavrelHack() == nullptr);
}

TEST_CASE("the richest description wins, /proc/cpuinfo on a tie") {
  Fixture machine;
  machine.Write("proc/cpuinfo", kCpuInfo);  // order 4 * 2 * 1 (cores merge)
  machine.Write("proc/sys/kernel/cpu_sibling_map", "1 0 3 2\n");  // 4 * 2 * 1
  std::unique_ptr<SysTopology> t(SysTopologyGenerator(machine.root()).System());
  EXPECT_NE(t->FindLevel("package"), -1);
  EXPECT_EQ(t->NumCores(), 4);  // the /proc/cpuinfo model

  Fixture bare;
  std::unique_ptr<SysTopology> counted(SysTopologyGenerator(bare.root()).System());
  EXPECT_EQ(counted->NumCPUs(), NumCPUs());
}

TEST_CASE("synthetic machines") {
  std::unique_ptr<SysTopology> adjacent(SysTopology::SimpleTopology(8, SysTopology::kHTAdjacent));
  std::unique_ptr<SysTopology> split(SysTopology::SimpleTopology(8, SysTopology::kHTSplit));
  std::unique_ptr<SysTopology> off(SysTopology::SimpleTopology(0, SysTopology::kHTOff));
  EXPECT(CpuSetTestEqual(adjacent->CoreCPUs(0), Of({0, 1})));
  EXPECT(CpuSetTestEqual(adjacent->CoreCPUs(1), Of({2, 3})));
  EXPECT(CpuSetTestEqual(split->CoreCPUs(0), Of({0, 4})));
  EXPECT(CpuSetTestEqual(split->CoreCPUs(1), Of({1, 5})));
  EXPECT_EQ(off->NumCPUs(), 1);
  std::unique_ptr<SysTopology> four(SysTopology::SimpleTopology(8, SysTopology::kHTAdjacent, 4));
  EXPECT_EQ(four->NumCores(), 2);
}

TEST_CASE("the process-wide model is built once") {
  const testing::ChildResult r = testing::RunInChild([] {
    const SysTopology* a = SysTopology::System();
    const SysTopology* b = SysTopology::System();
    if (a != b || a->NumCPUs() < 1 || a->NumNodes() < 1) _exit(1);
    cpu_set_t all;
    a->all_cpus(&all);
    if (util_os_core::CpuSetCountCpus(&all) != a->NumCPUs()) _exit(2);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

// CPUs 0-7 in two nodes, the first nearer.
std::unique_ptr<SysTopology> AsymmetricEight() {
  SysTopology::TopologyInfo info =
      SysTopology::TopologyInfoFromNumCpus(8, SysTopology::kHTOff, 1);
  SysTopology::LevelInfo node;
  node.type = SysTopology::kChildMapLevel;
  node.name = "node";
  node.children[0] = Of({0, 1, 2, 3});
  node.children[1] = Of({4, 5, 6, 7});
  info.levels.push_back(node);
  info.nodes_by_avg_distance[10] = {Of({0, 1, 2, 3})};
  info.nodes_by_avg_distance[20] = {Of({4, 5, 6, 7})};
  return std::make_unique<SysTopology>(info);
}

TEST_CASE("the calling thread narrows to its low-latency CPUs") {
  if (NumCPUs() < 8) return;  // the fixture names CPUs 0-7
  const testing::ChildResult r = testing::RunInChild([] {
    std::unique_ptr<SysTopology> t = AsymmetricEight();
    testing::LogLines log;
    cpu_set_t allowed = Of({2, 3, 4, 5});
    if (!SysTopologyHelper::SetCPUSet(&allowed)) _exit(1);
    cpu_set_t before;
    SysTopologyHelper::ConstrainThreadToLowLatencyNodes(*t, &before);
    cpu_set_t now;
    SysTopologyHelper::GetCPUSet(&now);
    if (!CpuSetTestEqual(before, allowed) || !CpuSetTestEqual(now, Of({2, 3}))) _exit(2);
    if (!log.HasPrefix("Constraining thread to fast nodes: 0xc")) _exit(3);
    cpu_set_t far = Of({4, 5});
    SysTopologyHelper::SetCPUSet(&far);
    SysTopologyHelper::ConstrainThreadToLowLatencyNodes(*t, &before);
    SysTopologyHelper::GetCPUSet(&now);
    if (!CpuSetTestEqual(now, far)) _exit(4);
    if (!log.HasPrefix("No low latency cpus available. Current cpuset: 0x30")) _exit(5);
    // A symmetric model changes nothing.
    std::unique_ptr<SysTopology> even(SysTopology::SimpleTopology(8, SysTopology::kHTOff));
    SysTopologyHelper::ConstrainThreadToLowLatencyNodes(*even, &before);
    SysTopologyHelper::GetCPUSet(&now);
    if (!CpuSetTestEqual(now, far)) _exit(6);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());

  testing::LogLines log;
  const cpu_set_t empty = util_os_core::CpuSetMakeEmpty();
  EXPECT_FALSE(SysTopologyHelper::SetCPUSet(&empty));
  EXPECT(log.HasPrefix("sched_setaffinity(0), cpu_set: 0x0"));
  cpu_set_t set;
  EXPECT_FALSE(SysTopologyHelper::GetCPUSet(999999999, &set));
  EXPECT(log.HasPrefix("Could not get the cpuset for pid 999999999"));
}

}  // namespace
