#include "base/cpuid/cpuid.h"

#include <cpuid.h>
#include <stdlib.h>
#include <string.h>

#include <sched.h>

#include "base/commandlineflags.h"
#include "base/cpuid/cpuid_decode.h"
#include "base/dynamic_annotations.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/spinlock.h"
#include "base/sysinfo.h"
#include "base/tavrel_initializer.h"

DEFINE_double(hyperthreading_factor, 1.2, "Assumed performance boost given by hyperthreading");
DEFINE_bool(use_slow_cpuid, false, "Use slow CPUID instruction for valgrind compatibility.");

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

void InitializeModule() {
  CHECK(cpuid == NULL) << "InitializeModule ran more than once";
  CPUIDInfo* info = new CPUIDInfo;
  cpuid_internal::FillCPUIDInfo(&cpuid_internal::HardwareCPUID, NumCPUs(), info);
  if (const char* mask = getenv("CPU_FEATURE_MASK")) {
    test_feature_mask = strtoull(mask, nullptr, 16);
  }
  cpuid = info;
}

// Dense core ids by shifted APIC id: 0 unassigned, else id | 0x100.
int sparse_to_dense[256];
int next_dense_id = 0;  // guarded by dense_mu
SpinLock dense_mu(base::LINKER_INITIALIZED);

// The cached core id of each CPU (-1 unknown), or null when not used.
class CPUIDMap {
 public:
  static void CreateMap() {
    const int n = NumCPUs();
    if (FLAGS_use_slow_cpuid || RunningOnValgrind()) {
      if (n > 1) LOG(WARNING) << "Using compatibility CPUCoreId, which will run slowly.";
      return;
    }
    int* map = new int[n];
    for (int i = 0; i < n; i++) map[i] = -1;
    __atomic_store_n(&map_, map, __ATOMIC_RELEASE);
  }

  static int Get() {
    int* map = __atomic_load_n(&map_, __ATOMIC_ACQUIRE);
    if (map == nullptr) return SlowCPUCoreId();
    const int c = sched_getcpu();
    if (c < 0 || c >= NumCPUs()) return SlowCPUCoreId();
    int id = __atomic_load_n(&map[c], __ATOMIC_RELAXED);
    if (id == -1) {
      id = SlowCPUCoreId();
      __atomic_store_n(&map[c], id, __ATOMIC_RELAXED);
    }
    return id;
  }

 private:
  static int* map_;
};
int* CPUIDMap::map_ = nullptr;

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

namespace {
const CPUIDInfo& Info() { return *GetCPUIDInfo(); }
}  // namespace

std::string CPUIDInfoString() { return cpuid_internal::InfoString(Info()); }
std::string CompactCPUIDInfoString() { return cpuid_internal::CompactInfoString(Info()); }
std::string CPUVendorIDString() { return Info().vendor_id; }
bool IsIntelCPU() { return Info().vendor == CPUIDInfo::VENDOR_INTEL; }
bool IsAMDCPU() { return Info().vendor == CPUIDInfo::VENDOR_AMD; }
bool IsPentiumCPU() { return Info().model_kind == CPUIDInfo::MODEL_INTEL_GENERIC; }
bool IsPentiumIIICPU() {
  return Info().model_kind == CPUIDInfo::MODEL_PENTIUM3 ||
         Info().model_kind == CPUIDInfo::MODEL_OPTERON;
}
bool IsPentium4CPU() { return Info().model_kind == CPUIDInfo::MODEL_PENTIUM4; }
bool IsHyperthreadingOn() { return Info().contexts_per_core > 1; }
int NumContextsPerCPU() { return Info().contexts_per_core; }
int NumCPUCores() { return Info().num_cores; }
int NumImplementedPhysicalBits() { return Info().physical_bits; }
int NumImplementedVirtualBits() { return Info().virtual_bits; }
double EffectiveMaxCoreCPURate() { return IsHyperthreadingOn() ? FLAGS_hyperthreading_factor : 1.0; }
double EffectiveMaxTotalCPURate() { return EffectiveMaxCoreCPURate() * NumCPUCores(); }
int L1CacheSize() { return Info().l1_size_kb; }
int L1CacheLineSize() { return Info().l1_line_size; }
int L1CacheAssoc() { return Info().l1_assoc; }
int L2CacheSize() { return Info().l2_size_kb; }
int L2CacheLineSize() { return Info().l2_line_size; }
int L2CacheAssoc() { return Info().l2_assoc; }
int L3CacheSize() { return Info().l3_size_kb; }
int L3CacheLineSize() { return Info().l3_line_size; }
int L3CacheAssoc() { return Info().l3_assoc; }
int CPUFamilyNumber() { return Info().family; }
int CPUModelNumber() { return Info().model; }

int cpuid_internal::DenseCoreId(int apic_id, int smt_shift, int num_cores) {
  const int sparse = apic_id >> smt_shift;
  CHECK(sparse < 256);
  int v = __atomic_load_n(&sparse_to_dense[sparse], __ATOMIC_RELAXED);
  if (v == 0) {
    SpinLockHolder l(&dense_mu);
    v = __atomic_load_n(&sparse_to_dense[sparse], __ATOMIC_RELAXED);
    if (v == 0) {
      const int d = next_dense_id++;
      v = (d % num_cores) | 0x100;
      __atomic_store_n(&sparse_to_dense[sparse], v, __ATOMIC_RELEASE);
    }
  }
  return v & 0xFF;
}

int SlowCPUCoreId() {
  const CPUIDInfo& info = Info();
  if (info.num_cores <= 1) return 0;
  return cpuid_internal::DenseCoreId(CPULogicalId(), info.smt_shift, info.num_cores);
}

int CPUCoreId() {
  InitCPUIDInfo();
  return CPUIDMap::Get();
}

}  // namespace base

REGISTER_MODULE_INITIALIZER(cpuid, {
  base::InitCPUIDInfo();
  base::CPUIDMap::CreateMap();
});
