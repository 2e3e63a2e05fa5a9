// The load-time check of the processor's atomic instructions. A static
// initialiser runs ConfigureFromCpuId with the real CPUID instruction: it
// ends the process on a processor family known to execute locked
// instructions incorrectly, and records whether SSE2 and CMPXCHG16B exist.
// Tests pass their own CPUID function to ConfigureFromCpuId.
#ifndef BASE_AUXILIARY_ATOMICOPS_INTERNALS_X86_H_
#define BASE_AUXILIARY_ATOMICOPS_INTERNALS_X86_H_

#include <cstdint>

// What the processor offers, filled at load time; nothing reads it.
struct AtomicOps_x86CPUFeatureStruct {
  bool has_sse2 = false;        // CPUID leaf 1, EDX bit 26
  bool has_cmpxchg16b = false;  // CPUID leaf 1, ECX bit 13
};
extern AtomicOps_x86CPUFeatureStruct AtomicOps_Internalx86CPUFeatures;

namespace base {
namespace subtle {

// The four registers one CPUID leaf returns.
struct CpuIdRegisters {
  uint32_t eax = 0;
  uint32_t ebx = 0;
  uint32_t ecx = 0;
  uint32_t edx = 0;
};

// Runs CPUID for a leaf (sub-leaf 0).
typedef CpuIdRegisters (*CpuIdFunction)(uint32_t leaf);

// The processor's own CPUID instruction.
CpuIdRegisters NativeCpuId(uint32_t leaf);

// Reads leaves 0 and 1 through cpuid. A processor with faulty atomics is a
// FATAL raw line ("Detected a processor with faulty atomics ...") that ends
// the process; otherwise returns the feature bits.
AtomicOps_x86CPUFeatureStruct ConfigureFromCpuId(CpuIdFunction cpuid);

}  // namespace subtle
}  // namespace base

#endif  // BASE_AUXILIARY_ATOMICOPS_INTERNALS_X86_H_
