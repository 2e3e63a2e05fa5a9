#include "base/cpuid/cpuid_decode.h"

#include <stdlib.h>

#include <string.h>

#include <array>
#include <map>
#include <string>
#include <utility>

#include "base/cpuid/cpuid.h"
#include "base/vlog_is_on.h"
#include "testing/death.h"
#include "testing/fresh_process.h"

namespace base {
namespace cpuid_internal {
namespace {

// A processor described by its CPUID leaves; absent leaves read as zeros.
typedef std::map<std::pair<uint32_t, uint32_t>, std::array<uint32_t, 4>> Leaves;
const Leaves* current_leaves = nullptr;

void TableCPUID(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
  auto it = current_leaves->find({leaf, subleaf});
  if (it == current_leaves->end()) it = current_leaves->find({leaf, 0xFFFFFFFFu});
  for (int i = 0; i < 4; i++) regs[i] = it == current_leaves->end() ? 0 : it->second[i];
}

CPUIDInfo Decode(const Leaves& leaves, int num_cpus) {
  current_leaves = &leaves;
  CPUIDInfo info;
  FillCPUIDInfo(&TableCPUID, num_cpus, &info);
  current_leaves = nullptr;
  return info;
}

// Vendor words of leaf 0 (EBX, EDX, ECX) for a 12-character id.
std::array<uint32_t, 4> Leaf0(uint32_t highest, const char* id) {
  uint32_t w[3];
  memcpy(w, id, 12);
  return {highest, w[0], w[2], w[1]};
}

// Leaf 4 words of one cache: type, level, ways, line size, sets.
std::array<uint32_t, 4> Cache(uint32_t type, uint32_t level, uint32_t ways, uint32_t line,
                              uint32_t sets) {
  return {type | level << 5, (ways - 1) << 22 | (line - 1), sets - 1, 0};
}

// A Haswell of 8 cores with two hardware threads each (any leaf subleaf
// 0xFFFFFFFF stands for every subleaf).
Leaves Haswell() {
  Leaves l;
  l[{0, 0xFFFFFFFFu}] = Leaf0(13, "GenuineIntel");
  l[{1, 0xFFFFFFFFu}] = {0x306F2, 0, 0, 1u << 28};
  l[{11, 0}] = {1, 2, 1 << 8, 0};
  l[{11, 1}] = {4, 16, 2 << 8, 0};
  l[{2, 0xFFFFFFFFu}] = {1, 0, 0, 0};
  l[{4, 0}] = Cache(1, 1, 8, 64, 64);
  l[{4, 1}] = Cache(2, 1, 8, 64, 64);
  l[{4, 2}] = Cache(3, 2, 8, 64, 512);
  l[{4, 3}] = Cache(3, 3, 20, 64, 16384);
  l[{0x80000000, 0xFFFFFFFFu}] = {0x80000008, 0, 0, 0};
  l[{0x80000008, 0xFFFFFFFFu}] = {0x3027, 0, 0, 0};
  return l;
}

TEST_CASE("an Intel Haswell decodes into its model kind, cores, caches and compact line") {
  const CPUIDInfo info = Decode(Haswell(), 16);
  EXPECT_EQ(info.vendor, CPUIDInfo::VENDOR_INTEL);
  EXPECT_EQ(info.model_kind, CPUIDInfo::MODEL_HASWELL);
  EXPECT_EQ(info.family, 6);
  EXPECT_EQ(info.model, 63);
  EXPECT_EQ(info.contexts_per_core, 2);
  EXPECT_EQ(info.logical_per_package, 16);
  EXPECT_EQ(info.num_cores, 8);
  EXPECT_EQ(info.smt_shift, 1);
  EXPECT_EQ(info.physical_bits, 39);
  EXPECT_EQ(info.virtual_bits, 48);
  EXPECT_EQ(CompactInfoString(info),
            "Intel Haswell with HyperThreading (8 cores) dL1:32KB dL2:256KB dL3:20MB");
  EXPECT_EQ(InfoString(info),
            "Intel Haswell with HyperThreading\n"
            "family: 6 model: 63 stepping: 2\n"
            "implemented physical bits: 39\n"
            "implemented virtual bits: 48\n"
            "L1 I-cache:  32KB, 8-way, 64 byte line\n"
            "L1 D-cache:  32KB, 8-way, 64 byte line\n"
            "L2 D-cache:  256KB, 8-way, 64 byte line\n"
            "L3 D-cache:  20480KB, 20-way, 64 byte line\n");
}

TEST_CASE("Intel model kinds follow the brand index, then family and model") {
  struct Case {
    uint32_t signature;  // leaf 1 EAX
    uint32_t brand;      // leaf 1 EBX low byte
    int kind;
    const char* name;
  };
  const Case cases[] = {
      {0x006A0, 0, CPUIDInfo::MODEL_PENTIUM3, "Intel PentiumIII"},
      {0x10676, 0, CPUIDInfo::MODEL_CORE2, "Intel Core2"},
      {0x106A5, 0, CPUIDInfo::MODEL_NEHALEM, "Intel Nehalem"},
      {0x206C2, 0, CPUIDInfo::MODEL_WESTMERE, "Intel Westmere"},
      {0x206D7, 0, CPUIDInfo::MODEL_SANDYBRIDGE, "Intel Sandybridge"},
      {0x306E4, 0, CPUIDInfo::MODEL_IVYBRIDGE, "Intel Ivybridge"},
      {0x506E3, 0, CPUIDInfo::MODEL_SKYLAKE, "Intel Skylake"},
      {0x00F29, 0, CPUIDInfo::MODEL_PENTIUM4, "Intel Pentium4"},
      {0x00500, 0, CPUIDInfo::MODEL_INTEL_GENERIC, "Intel Generic"},
      {0x006B1, 3, CPUIDInfo::MODEL_CELERON, "Intel Celeron"},
      {0x006B4, 3, CPUIDInfo::MODEL_PENTIUM3, "Intel PentiumIII"},
      {0x00F13, 8, CPUIDInfo::MODEL_INTEL_GENERIC, "Intel Generic"},
      {0x00F12, 8, CPUIDInfo::MODEL_PENTIUM4, "Intel Pentium4"},
      {0x00F12, 20, CPUIDInfo::MODEL_INTEL_GENERIC, "Intel Generic"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.signature);
    Leaves l;
    l[{0, 0}] = Leaf0(1, "GenuineIntel");
    l[{1, 0}] = {c.signature, c.brand, 0, 0};
    const CPUIDInfo info = Decode(l, 4);
    EXPECT_EQ(info.model_kind, c.kind);
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.num_cores, 4);  // no hardware threads reported
  }
}

TEST_CASE("leaf-2 descriptors set texts and sizes; 32-byte lines show in the compact line") {
  Leaves l;
  l[{0, 0}] = Leaf0(2, "GenuineIntel");
  l[{1, 0}] = {0x00686, 0, 0, 0};  // family 6 model 8
  // EAX: one round, L1 8KB/32B, L2 512KB/32B; EBX: iTLB and an unknown byte;
  // ECX: skipped (bit 31); EDX: 0x49 on family 6 is an L2.
  l[{2, 0}] = {0x00430A01, 0x0000EE01, 0x8000002C, 0x00000000};
  const CPUIDInfo info = Decode(l, 1);
  EXPECT_EQ(info.l1_size_kb, 8);
  EXPECT_EQ(info.l1_line_size, 32);
  EXPECT_EQ(info.l2_size_kb, 512);
  EXPECT_EQ(info.l3_size_kb, -1);
  EXPECT_EQ(info.itlb_text, "iTLB: 32 entries, 4-way, 4KB pages; ");
  EXPECT_EQ(CompactInfoString(info), "Intel PentiumIII dL1:8KB/32B dL2:512KB/32B");
  // The unknown byte 0xEE is reported at verbosity 1 only.
  const ::testing::ChildResult r = ::testing::RunInChild([&] {
    SetVLOGLevel("cpuid_decode", 1);
    Decode(l, 1);
  });
  EXPECT_MESSAGE(r.err.find("Unknown descriptor: 0xee") != std::string::npos, r.Describe());
  l[{2, 0}] = {0x00000001, 0, 0, 0x49};
  const CPUIDInfo big = Decode(l, 1);
  EXPECT_EQ(big.l2_text, "L2 cache: 4096KB, 16-way, 64 byte line");
  EXPECT_EQ(big.l2_size_kb, 4096);
}

TEST_CASE("an AMD family 15 brand id names the Opteron model") {
  Leaves l;
  l[{0, 0}] = Leaf0(1, "AuthenticAMD");
  l[{1, 0}] = {0x00F51, (4u << 5) | 4, 0, 0};
  l[{0x80000005, 0}] = {0xFF08FF08, 0xFF20FF20, 0x40020040, 0x40020040};
  l[{0x80000006, 0}] = {0, 0x42004200, 0x04008040, 0};
  const CPUIDInfo info = Decode(l, 1);
  EXPECT_EQ(info.model_kind, CPUIDInfo::MODEL_OPTERON);
  EXPECT_EQ(info.name, "AMD Opteron 246 ");
  EXPECT_EQ(info.l1_size_kb, 64);
  EXPECT_EQ(info.l1_assoc, 2);
  EXPECT_EQ(info.l2_size_kb, 1024);
  EXPECT_EQ(info.l2_assoc, 16);
  EXPECT_EQ(info.l3_size_kb, -1);
  EXPECT_EQ(info.l1d_text, "L1 D-cache: 64KB, 2-way, 64 byte line");
  EXPECT_EQ(info.l2_text, "L2 cache: 1024KB, 16-way, 64 byte line");
  EXPECT_EQ(info.dtlb_text,
            "L1 dTLB: 32 entries, fully assoc. for 4KB pages\n"
            "         8 entries, fully assoc. for 2MB/4MB pages"
            "\nL2 dTLB: 512 entries, 4-way for 4KB pages\n"
            "         0 entries, 0-way for 2MB/4MB pages");
  EXPECT_EQ(CompactInfoString(info), "AMD Opteron 246  dL1:64KB dL2:1024KB");
}

TEST_CASE("AMD model kinds by family and model") {
  struct Case {
    uint32_t signature;
    const char* name;
  };
  const Case cases[] = {
      {0x00620, "AMD Athlon"},     {0x00630, "AMD Duron"},  {0x100F20, "AMD Barcelona"},
      {0x100F40, "AMD Shanghai"},  {0x100F80, "AMD Istanbul"}, {0x600F10, "AMD Interlagos"},
      {0x00F51, "AMD Opteron Engineering Sample"},           {0x00500, "AMD Generic"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.signature);
    Leaves l;
    l[{0, 0}] = Leaf0(1, "AuthenticAMD");
    l[{1, 0}] = {c.signature, 0, 0, 0};
    EXPECT_EQ(Decode(l, 1).name, c.name);
  }
}

TEST_CASE("an unknown vendor is a non-x86 processor with no compact line") {
  Leaves l;
  l[{0, 0}] = Leaf0(7, "SomethingNew");
  l[{7, 0}] = {0, 0xFFFFFFFF, 0xFFFFFFFF, 0};
  const CPUIDInfo info = Decode(l, 1);
  EXPECT_EQ(info.vendor, CPUIDInfo::VENDOR_NON_X86);
  EXPECT_EQ(info.name, "Non-x86 Processor");
  EXPECT_EQ(info.model_kind, 0);
  EXPECT_EQ(CompactInfoString(info), "");
  EXPECT_EQ(info.leaf7_ebx, 0xFFFFFFFFu);
  // Below leaf 7 the leaf-7 feature words stay 0.
  l[{0, 0}] = Leaf0(6, "SomethingNew");
  EXPECT_EQ(Decode(l, 1).leaf7_ebx, 0u);
}

TEST_CASE("AMD associativity codes map to ways, 15 to fully associative") {
  const int expected[16] = {0, 1, 2, 0, 4, 0, 8, 0, 16, 0, 32, 48, 64, 96, 128, -1};
  for (int code = 0; code < 16; code++) {
    CAPTURE(code);
    EXPECT_EQ(DecodeAMDAssociativity(code), expected[code]);
  }
  EXPECT_DEATH(DecodeAMDAssociativity(16), "Check failed: encoded < 16 ");
}

TEST_CASE("hardware threads of one core share a dense core id") {
  // Shifted APIC ids far above this machine's, so no other caller took them.
  const int a = DenseCoreId(200, 1, 4);
  EXPECT_EQ(DenseCoreId(201, 1, 4), a);
  const int b = DenseCoreId(202, 1, 4);
  EXPECT_NE(b, a);
  EXPECT(a >= 0);
  EXPECT(a < 4);
  EXPECT_EQ(DenseCoreId(200, 1, 4), a);
  EXPECT(CPUCoreId() >= 0);
  EXPECT(CPUCoreId() < NumCPUCores());
  EXPECT_EQ(SlowCPUCoreId() >= 0, true);
}

TEST_CASE("CPU_FEATURE_MASK of all ones makes every feature test false") {
  if (!::testing::InFreshProcess()) {
    setenv("CPU_FEATURE_MASK", "ffffffffffffffff", 1);
    const ::testing::ChildResult r = ::testing::RunTestCaseInFreshProcess(
        "CPU_FEATURE_MASK of all ones makes every feature test false");
    unsetenv("CPU_FEATURE_MASK");
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
    return;
  }
  for (int f = 0; f < 24; f++) {
    CAPTURE(f);
    EXPECT_FALSE(TestCPUFeature(static_cast<CPUFeature>(f)));
  }
}

}  // namespace
}  // namespace cpuid_internal
}  // namespace base
