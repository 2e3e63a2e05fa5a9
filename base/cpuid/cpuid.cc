#include "base/cpuid/cpuid.h"

#include <cpuid.h>
#include <stdlib.h>
#include <string.h>

#include "base/logging.h"
#include "base/once.h"

namespace base {

const char* const kVendorStrs[10] = {
    "Non-x86 Processor", "Intel",     "AMD",  "CYRIX", "Centaur",
    "NextGen",           "Transmeta", "RISE", "UMC",   "Marvell ARM926EJ-S",
};

CPUIDInfo::CPUIDInfo()
    : name(kVendorStrs[VENDOR_NON_X86]),
      vendor(VENDOR_NON_X86),
      model_kind(0),
      family(-1),
      model(-1),
      stepping(-1),
      ext_family(-1),
      ext_model(-1),
      num_cores(1),
      logical_per_package(1),
      contexts_per_core(1),
      smt_shift(0),
      physical_bits(0),
      virtual_bits(0),
      l1_size_kb(-1),
      l1_line_size(-1),
      l1_assoc(-1),
      l2_size_kb(-1),
      l2_line_size(-1),
      l2_assoc(-1),
      l3_size_kb(-1),
      l3_line_size(-1),
      l3_assoc(-1),
      leaf7_ebx(0),
      leaf7_ecx(0),
      leaf1_ecx(0),
      leaf1_edx(0),
      highest_eax(0) {}

namespace {

CPUIDInfo* cpuid = nullptr;  // set once under once
TavrelOnceType once = TAVREL_ONCE_INIT;
uint64 test_feature_mask = 0;  // set with the record, or by a test

// The feature word and bit of each CPUFeature.
struct FeatureBit {
  uint32 CPUIDInfo::*word;
  int bit;
};
const FeatureBit kFeatureBits[24] = {
    {&CPUIDInfo::leaf1_edx, 23}, {&CPUIDInfo::leaf1_edx, 25},
    {&CPUIDInfo::leaf1_edx, 26}, {&CPUIDInfo::leaf1_ecx, 0},
    {&CPUIDInfo::leaf1_ecx, 9},  {&CPUIDInfo::leaf1_ecx, 19},
    {&CPUIDInfo::leaf1_ecx, 20}, {&CPUIDInfo::leaf1_edx, 15},
    {&CPUIDInfo::leaf1_edx, 8},  {&CPUIDInfo::leaf1_ecx, 13},
    {&CPUIDInfo::leaf1_ecx, 23}, {&CPUIDInfo::leaf1_ecx, 25},
    {&CPUIDInfo::leaf1_ecx, 28}, {&CPUIDInfo::leaf1_ecx, 30},
    {&CPUIDInfo::leaf7_ebx, 5},  {&CPUIDInfo::leaf1_ecx, 12},
    {&CPUIDInfo::leaf1_ecx, 29}, {&CPUIDInfo::leaf1_ecx, 1},
    {&CPUIDInfo::leaf7_ebx, 18}, {&CPUIDInfo::leaf7_ebx, 19},
    {&CPUIDInfo::leaf7_ebx, 20}, {&CPUIDInfo::leaf7_ecx, 0},
    {&CPUIDInfo::leaf7_ebx, 3},  {&CPUIDInfo::leaf7_ebx, 8},
};

// The vendor identification strings, by CPUVendor (code 0 and 9 have none).
const char* const kVendorIds[] = {
    "",
    "GenuineIntel",
    "AuthenticAMD",
    "CyrixInstead",
    "CentaurHauls",
    "NexGenDriven",
    "GenuineTMx86",
    "RISERISERISE",
    "UMC UMC UMC ",
};

void AppendRegister(std::string* s, uint32 reg) {
  s->append(reinterpret_cast<const char*>(&reg), 4);
}

// TODO: the model kinds, core and context counts and caches, decoded by
// vendor (wait for the CPU-identification issue).
void InitializeModule() {
  CHECK(cpuid == NULL) << "InitializeModule ran more than once";
  CPUIDInfo* info = new CPUIDInfo;
  unsigned int eax, ebx, ecx, edx;

  __cpuid(0, eax, ebx, ecx, edx);
  info->highest_eax = static_cast<int32>(eax);
  AppendRegister(&info->vendor_id, ebx);
  AppendRegister(&info->vendor_id, edx);
  AppendRegister(&info->vendor_id, ecx);
  for (int v = 1; v < 9; ++v) {
    if (info->vendor_id == kVendorIds[v]) info->vendor = v;
  }
  info->name = kVendorStrs[info->vendor];

  if (info->highest_eax >= 1) {
    __cpuid(1, eax, ebx, ecx, edx);
    info->stepping = eax & 0xF;
    info->model = (eax >> 4) & 0xF;
    info->family = (eax >> 8) & 0xF;
    info->ext_model = (eax >> 16) & 0xF;
    info->ext_family = (eax >> 20) & 0xFF;
    info->leaf1_ecx = ecx;
    info->leaf1_edx = edx;
  }

  __cpuid(0x80000000, eax, ebx, ecx, edx);
  const uint32 highest_extended = eax;
  if (highest_extended >= 0x80000004) {
    for (uint32 leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
      __cpuid(leaf, eax, ebx, ecx, edx);
      AppendRegister(&info->brand, eax);
      AppendRegister(&info->brand, ebx);
      AppendRegister(&info->brand, ecx);
      AppendRegister(&info->brand, edx);
    }
  }
  if (highest_extended >= 0x80000008) {
    __cpuid(0x80000008, eax, ebx, ecx, edx);
    info->physical_bits = eax & 0xFF;
    info->virtual_bits = (eax >> 8) & 0xFF;
  }
  if (info->highest_eax >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    info->leaf7_ebx = ebx;
    info->leaf7_ecx = ecx;
  }
  if (const char* mask = getenv("CPU_FEATURE_MASK")) {
    test_feature_mask = strtoull(mask, nullptr, 16);
  }
  cpuid = info;
}

}  // namespace

void InitCPUIDInfo() { TavrelOnceInit(&once, &InitializeModule); }

const CPUIDInfo* GetCPUIDInfo() {
  InitCPUIDInfo();
  return cpuid;
}

bool TestCPUFeature(CPUFeature feature) {
  InitCPUIDInfo();
  const int f = static_cast<int>(feature);
  if (f < 0 || f >= 24) return false;
  if ((test_feature_mask >> (f % 64)) & 1) return false;
  const FeatureBit& bit = kFeatureBits[f];
  return ((cpuid->*bit.word >> bit.bit) & 1) != 0;
}

uint64 SetCPUFeatureMaskForTesting(uint64 mask) {
  InitCPUIDInfo();
  const uint64 previous = test_feature_mask;
  test_feature_mask = mask;
  return previous;
}

int CPULogicalId() {
  unsigned int eax, ebx, ecx, edx;
  __cpuid_count(1, 0, eax, ebx, ecx, edx);
  return static_cast<int>(ebx >> 24);
}

}  // namespace base
