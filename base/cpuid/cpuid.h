// The process-wide description of the processor, read from the CPUID
// instruction once, on first use, and never changed afterwards, and the
// questions other code asks of it: vendor and model kind, caches, feature
// bits, core counts and the dense id of the calling thread's core.
//
//   const base::CPUIDInfo* cpu = base::GetCPUIDInfo();
//   if (cpu->vendor == base::CPUIDInfo::VENDOR_INTEL) ...
//   if (base::TestCPUFeature(base::AES)) ...
//   shards[base::CPUCoreId()].Add(x);
//
// Every function may be called from any thread; every caller sees the
// finished record. CPULogicalId asks the processor directly.
#ifndef BASE_CPUID_CPUID_H_
#define BASE_CPUID_CPUID_H_

#include <string>

#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"

DECLARE_double(hyperthreading_factor);
DECLARE_bool(use_slow_cpuid);

namespace base {

// The processor's vendor, family, model, core counts, address widths,
// caches and feature words. A freshly constructed record holds the values
// of an unknown processor.
class CPUIDInfo {
 public:
  // Coarse model kinds; other code compares these numbers.
  enum CPUModelKind {
    MODEL_UNKNOWN = 0,
    MODEL_INTEL_GENERIC = 1,
    MODEL_CELERON = 2,
    MODEL_PENTIUM3 = 3,
    MODEL_PENTIUM4 = 4,
    MODEL_CORE2 = 5,
    MODEL_AMD_GENERIC = 6,
    MODEL_DURON = 7,
    MODEL_ATHLON = 8,
    MODEL_OPTERON = 9,
    MODEL_AMD_FAMILY_10H = 10,
    MODEL_INTERLAGOS = 11,
    MODEL_NEHALEM = 12,
    MODEL_ATOM = 13,
    MODEL_WESTMERE = 14,
    MODEL_SANDYBRIDGE = 15,
    MODEL_IVYBRIDGE = 16,
    MODEL_HASWELL = 18,
    MODEL_BROADWELL = 19,
    MODEL_SKYLAKE = 20,
  };

  enum CPUVendor {
    VENDOR_NON_X86 = 0,
    VENDOR_INTEL = 1,
    VENDOR_AMD = 2,
    VENDOR_CYRIX = 3,
    VENDOR_CENTAUR = 4,
    VENDOR_NEXGEN = 5,
    VENDOR_TRANSMETA = 6,
    VENDOR_RISE = 7,
    VENDOR_UMC = 8,
    VENDOR_MARVELL = 9,
  };

  CPUIDInfo();

  std::string name;       // vendor display name, then model suffixes
  std::string vendor_id;  // leaf 0 EBX, EDX, ECX: "GenuineIntel", ...
  int32 vendor;           // CPUVendor
  int32 model_kind;
  int32 family;  // effective family
  int32 model;   // effective model
  int32 stepping;
  int32 ext_family;
  int32 ext_model;
  int32 num_cores;
  int32 logical_per_package;
  int32 contexts_per_core;
  int32 smt_shift;
  int32 physical_bits;
  int32 virtual_bits;
  int32 l1_size_kb, l1_line_size, l1_assoc;  // L1 data cache
  int32 l2_size_kb, l2_line_size, l2_assoc;
  int32 l3_size_kb, l3_line_size, l3_assoc;
  uint32 leaf7_ebx, leaf7_ecx;  // leaf 7 sub-leaf 0 feature words
  uint32 leaf1_ecx, leaf1_edx;  // leaf 1 feature words
  int32 highest_eax;            // the highest standard leaf
  std::string l1i_text, l1d_text, l2_text, l3_text, itlb_text, dtlb_text;
  std::string brand;  // leaves 0x80000002..4, 48 raw bytes
};

// The display names of the vendors, by CPUVendor.
extern const char* const kVendorStrs[10];

// Instruction-set features, each one bit of a feature word of the record.
enum CPUFeature {
  MMX = 0,
  SSE = 1,
  SSE2 = 2,
  SSE3 = 3,
  SSSE3 = 4,
  SSE4_1 = 5,
  SSE4_2 = 6,
  CMOV = 7,
  CX8 = 8,
  CX16 = 9,
  POPCNT = 10,
  AES = 11,
  AVX = 12,
  RDRAND = 13,
  AVX2 = 14,
  FMA = 15,
  F16C = 16,
  PCLMULQDQ = 17,
  RDSEED = 18,
  ADX = 19,
  SMAP = 20,
  PREFETCHWT1 = 21,
  BMI1 = 22,
  BMI2 = 23,
};

// Whether the processor reports the feature and the test mask (the
// environment variable CPU_FEATURE_MASK, hexadecimal, read once with the
// record; bit f set means feature f reads as absent) does not hide it.
bool TestCPUFeature(CPUFeature feature);

// Replaces the test mask; returns the one in force before. For tests that
// drive the paths of a processor without some feature. Not thread-safe.
uint64 SetCPUFeatureMaskForTesting(uint64 mask);

// Fills the process-wide record once (later calls return at once).
void InitCPUIDInfo();

// The process-wide record, filled on first use.
const CPUIDInfo* GetCPUIDInfo();

// The initial local APIC id of the processor the calling thread runs on
// now (CPUID leaf 1, EBX bits 31..24); stale as soon as the thread moves.
int CPULogicalId();

// The multi-line report and the one-line summary ("" for an unknown model
// kind), for logs and status pages.
std::string CPUIDInfoString();
std::string CompactCPUIDInfoString();
std::string CPUVendorIDString();

bool IsIntelCPU();
bool IsAMDCPU();
bool IsPentiumCPU();
bool IsPentiumIIICPU();  // model kind 3, or 9 (the Opteron code)
bool IsPentium4CPU();
bool IsHyperthreadingOn();
int NumContextsPerCPU();
int NumCPUCores();
int NumImplementedPhysicalBits();
int NumImplementedVirtualBits();
// The flag hyperthreading_factor with hyperthreading on, else 1; and that
// times the core count.
double EffectiveMaxCoreCPURate();
double EffectiveMaxTotalCPURate();
// Cache sizes in KB, line sizes in bytes, ways; -1 when unknown.
int L1CacheSize();
int L1CacheLineSize();
int L1CacheAssoc();
int L2CacheSize();
int L2CacheLineSize();
int L2CacheAssoc();
int L3CacheSize();
int L3CacheLineSize();
int L3CacheAssoc();
int CPUFamilyNumber();
int CPUModelNumber();

// The dense id, in [0, NumCPUCores()), of the core the calling thread runs
// on; hardware threads of one core share it. Ids are handed out in
// first-come order. CPUCoreId caches them per CPU once the module
// initialiser made its map; SlowCPUCoreId asks CPUID every time.
int CPUCoreId();
int SlowCPUCoreId();

namespace cpuid_internal {
// The dense id of the core whose shifted APIC id is apic_id >> smt_shift,
// assigning the next one (modulo num_cores) on first sight.
int DenseCoreId(int apic_id, int smt_shift, int num_cores);
}  // namespace cpuid_internal

}  // namespace base

#endif  // BASE_CPUID_CPUID_H_
