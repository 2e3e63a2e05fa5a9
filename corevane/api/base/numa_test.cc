#include "corevane/api/base/numa.h"

#include <errno.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/sysinfo.h"
#include "corevane/api/base/kernel_entry.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

namespace corevane {
namespace api {
namespace base {

class NumaUtilTestPeer {
 public:
  static int TryMap(int* table, int n) { return NumaUtil::TryMap(table, n); }
  static int ParseNode(int node, int* table, bool* error, int n) {
    return NumaUtil::ParseNode(node, table, error, n);
  }
  static void InitSlow() { NumaUtil::InitSlow(); }
};

namespace {

using internal::KernelEntry;
using internal::SetKernelEntry;

// A root with the node files given, installed as the kernel entry's root.
class FakeNodes {
 public:
  explicit FakeNodes(const std::vector<const char*>& cpulists) {
    entry_.root = dir_.path().c_str();
    for (size_t node = 0; node < cpulists.size(); ++node) {
      if (cpulists[node] == nullptr) continue;
      std::string path = dir_.path() + "/sys/devices/system/node/node" +
                         std::to_string(node);
      mkdir((dir_.path() + "/sys").c_str(), 0755);
      mkdir((dir_.path() + "/sys/devices").c_str(), 0755);
      mkdir((dir_.path() + "/sys/devices/system").c_str(), 0755);
      mkdir((dir_.path() + "/sys/devices/system/node").c_str(), 0755);
      mkdir(path.c_str(), 0755);
      testing::WriteFileOrDie(path + "/cpulist", cpulists[node]);
    }
    SetKernelEntry(&entry_);
  }
  ~FakeNodes() { SetKernelEntry(nullptr); }

 private:
  testing::TempDir dir_;
  KernelEntry entry_ = {};
};

TEST_CASE("a cpulist line maps CPU numbers and ranges to its node") {
  struct Case {
    const char* line;
    int n;
    int count;  // 0 with an error
    std::vector<int> cpus;
  };
  const Case cases[] = {
      {"0-3,8-11\n", 12, 8, {0, 1, 2, 3, 8, 9, 10, 11}},
      {"5\n", 8, 1, {5}},
      {"0,2,4-5\n", 8, 4, {0, 2, 4, 5}},
      {"0-0\n", 8, 0, {}},        // a range needs a < b
      {"3-1\n", 8, 0, {}},
      {"0-8\n", 8, 0, {}},        // CPU 8 is not below n
      {"8\n", 8, 0, {}},
      {"0-3", 8, 0, {}},          // not ended by a newline
      {"0-3 \n", 8, 0, {}},
      {"a\n", 8, 0, {}},
      {"\n", 8, 0, {}},
      {"1,\n", 8, 0, {}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.line);
    FakeNodes nodes({"0\n", c.line});
    int table[256];
    for (int& entry : table) entry = -1;
    bool error = false;
    EXPECT_EQ(NumaUtilTestPeer::ParseNode(1, table, &error, c.n), c.count);
    EXPECT_EQ(error, c.count == 0);
    if (c.count == 0) continue;
    for (int cpu = 0; cpu < c.n; ++cpu) {
      bool listed = false;
      for (int want : c.cpus) listed |= (want == cpu);
      EXPECT_EQ(table[cpu], listed ? 1 : -1);
    }
  }
}

TEST_CASE("a missing node file is an error") {
  FakeNodes nodes({"0\n"});
  int table[256];
  bool error = false;
  EXPECT_EQ(NumaUtilTestPeer::ParseNode(3, table, &error, 4), 0);
  EXPECT(error);
}

TEST_CASE("TryMap reads nodes until every CPU is mapped") {
  struct Case {
    const char* name;
    std::vector<const char*> cpulists;
    int n;
    int status;
    std::vector<int> table;  // of the n CPUs
  };
  const Case cases[] = {
      {"two nodes", {"0-1,4\n", "2-3,5\n"}, 6, 2, {0, 0, 1, 1, 0, 1}},
      {"one node holds all", {"0-3\n", nullptr}, 4, 1, {0, 0, 0, 0}},
      {"an empty node in between", {"0-1\n", "\n", "2-3\n"}, 4, -1, {-1, -1, -1, -1}},
      {"CPUs missing from every list", {"0\n", "1\n", "1\n", "1\n"}, 4, -1,
       {-1, -1, -1, -1}},
      {"a node file missing", {"0\n", nullptr, "1\n"}, 2, -1, {-1, -1}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    FakeNodes nodes(c.cpulists);
    int table[256];
    for (int& entry : table) entry = -1;
    EXPECT_EQ(NumaUtilTestPeer::TryMap(table, c.n), c.status);
    EXPECT(std::vector<int>(table, table + c.n) == c.table);
  }
}

TEST_CASE("Init publishes the map of the machine's CPUs") {
  const int n = NumCPUs();
  REQUIRE(n <= 256);
  const std::string all = n == 1 ? "0\n" : "0-" + std::to_string(n - 1) + "\n";
  {
    FakeNodes nodes({all.c_str()});
    NumaUtilTestPeer::InitSlow();
    EXPECT_EQ(NumaUtil::Status(), 1);
    for (int cpu = 0; cpu < n; ++cpu) EXPECT_EQ(NumaUtil::NodeOfCpu(cpu), 0);
    EXPECT_EQ(NumaUtil::NodeOfCpu(-1), -1);
    EXPECT_EQ(NumaUtil::NodeOfCpu(256), -1);
    NumaUtil::Init();  // already done: the files are not read again
    EXPECT_EQ(NumaUtil::Status(), 1);
  }
  {
    FakeNodes nodes({});
    NumaUtilTestPeer::InitSlow();
    EXPECT_EQ(NumaUtil::Status(), -1);
    for (int cpu = 0; cpu < n; ++cpu) EXPECT_EQ(NumaUtil::NodeOfCpu(cpu), -1);
  }
}

struct MbindCall {
  long number = 0;
  long args[6] = {};
  long result = 0;
};
MbindCall* mbind_call = nullptr;

long RecordMbind(long number, long a1, long a2, long a3, long a4, long a5,
                 long a6) {
  mbind_call->number = number;
  const long args[6] = {a1, a2, a3, a4, a5, a6};
  for (int i = 0; i < 6; ++i) mbind_call->args[i] = args[i];
  if (mbind_call->result == 0) {
    uint64_t mask[4];
    memcpy(mask, reinterpret_cast<const void*>(a4), sizeof(mask));
    mbind_call->args[3] = static_cast<long>(mask[0] ^ mask[1] ^ mask[2] ^ mask[3]);
  }
  return mbind_call->result;
}

TEST_CASE("AllocOn maps memory and binds it with mbind's arguments in order") {
  struct Case {
    int node;
    bool strict;
    long mode;
    uint64_t mask_bits;
  };
  const Case cases[] = {
      {0, true, 2, 1},
      {3, false, 1, uint64_t{1} << 3},
      {70, true, 2, uint64_t{1} << 6},  // word 1, bit 6
      {255, false, 1, uint64_t{1} << 63},
  };
  for (const Case& c : cases) {
    CAPTURE(c.node);
    MbindCall call;
    mbind_call = &call;
    KernelEntry entry = {&RecordMbind, nullptr};
    SetKernelEntry(&entry);
    void* p = NumaUtil::AllocOn(c.node, 8192, c.strict);
    SetKernelEntry(nullptr);
    REQUIRE(p != nullptr);
    EXPECT_EQ(call.number, SYS_mbind);
    EXPECT_EQ(call.args[0], reinterpret_cast<long>(p));
    EXPECT_EQ(call.args[1], 8192);
    EXPECT_EQ(call.args[2], c.mode);
    EXPECT_EQ(static_cast<uint64_t>(call.args[3]), c.mask_bits);
    EXPECT_EQ(call.args[4], 256);
    EXPECT_EQ(call.args[5], 0);
    static_cast<char*>(p)[8191] = 1;  // readable and writable
    munmap(p, 8192);
  }
}

TEST_CASE("AllocOn refuses nodes outside the 256-bit mask") {
  EXPECT(NumaUtil::AllocOn(256, 4096, true) == nullptr);
  EXPECT(NumaUtil::AllocOn(-1, 4096, false) == nullptr);
}

TEST_CASE("a refused binding is fatal with the error number") {
  static MbindCall call;
  static KernelEntry entry = {&RecordMbind, nullptr};
  call.result = -EINVAL;
  EXPECT_DEATH((mbind_call = &call, SetKernelEntry(&entry),
                NumaUtil::AllocOn(1, 4096, true)),
               "mbind failed: 22");
}

TEST_CASE("AllocOn binds to node 0 on this machine's kernel") {
  void* p = NumaUtil::AllocOn(0, 1 << 16, false);
  REQUIRE(p != nullptr);
  memset(p, 0x5a, 1 << 16);
  munmap(p, 1 << 16);
}

}  // namespace
}  // namespace base
}  // namespace api
}  // namespace corevane
