// The process-wide description of the processor, read from the CPUID
// instruction once, on first use, and never changed afterwards:
//
//   const base::CPUIDInfo* cpu = base::GetCPUIDInfo();
//   if (cpu->vendor == base::CPUIDInfo::VENDOR_INTEL) ...
//
// GetCPUIDInfo may be called from any thread; every caller sees the
// finished record. CPULogicalId asks the processor directly.
#ifndef BASE_CPUID_CPUID_H_
#define BASE_CPUID_CPUID_H_

#include <string>

#include "base/integral_types.h"

namespace base {

// The processor's vendor, family, model, core counts, address widths,
// caches and feature words. A freshly constructed record holds the values
// of an unknown processor.
class CPUIDInfo {
 public:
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

}  // namespace base

#endif  // BASE_CPUID_CPUID_H_
