// Decoding of the CPUID instruction into a CPUIDInfo record (cpuid.h),
// over a CPUID source: the processor itself in production, a table of
// leaves in tests (other vendors and models than the machine's).
//
//   CPUIDInfo info;
//   cpuid_internal::FillCPUIDInfo(&HardwareCPUID, NumCPUs(), &info);
//
// Stateless apart from the record it fills; VLOG(1) reports unknown Intel
// cache descriptors.
#ifndef BASE_CPUID_CPUID_DECODE_H_
#define BASE_CPUID_CPUID_DECODE_H_

#include <cstdint>
#include <string>

#include "base/cpuid/cpuid.h"

namespace base {
namespace cpuid_internal {

// Executes CPUID leaf (with ECX = subleaf) and stores EAX, EBX, ECX, EDX.
typedef void (*CPUIDSource)(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

// The processor's own CPUID.
void HardwareCPUID(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

// Fills info (freshly constructed) from source on a machine of num_cpus.
void FillCPUIDInfo(CPUIDSource source, int num_cpus, CPUIDInfo* info);

// The multi-line report and the one-line summary of info.
std::string InfoString(const CPUIDInfo& info);
std::string CompactInfoString(const CPUIDInfo& info);

// Ways of a 4-bit AMD associativity code; -1 is fully associative.
int DecodeAMDAssociativity(int encoded);

}  // namespace cpuid_internal
}  // namespace base

#endif  // BASE_CPUID_CPUID_DECODE_H_
