#include "base/auxiliary/atomicops_internals_x86.h"

#include <cpuid.h>
#include <string.h>

#include "base/log_severity.h"
#include "base/raw_logging.h"

AtomicOps_x86CPUFeatureStruct AtomicOps_Internalx86CPUFeatures;

namespace base {
namespace subtle {

CpuIdRegisters NativeCpuId(uint32_t leaf) {
  CpuIdRegisters r;
  __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

AtomicOps_x86CPUFeatureStruct ConfigureFromCpuId(CpuIdFunction cpuid) {
  const CpuIdRegisters leaf0 = cpuid(0);
  char vendor[13];
  memcpy(vendor, &leaf0.ebx, 4);
  memcpy(vendor + 4, &leaf0.edx, 4);
  memcpy(vendor + 8, &leaf0.ecx, 4);
  vendor[12] = '\0';

  const CpuIdRegisters leaf1 = cpuid(1);
  int family = (leaf1.eax >> 8) & 0xf;
  int model = (leaf1.eax >> 4) & 0xf;
  if (family == 0xf) {
    family += (leaf1.eax >> 20) & 0xff;
    model += ((leaf1.eax >> 16) & 0xf) << 4;
  }

  // These parts can let a locked read-modify-write be reordered with a
  // neighbouring access, which breaks every lock in the process.
  if (strcmp(vendor, "AuthenticAMD") == 0 && family == 15 && model >= 32 &&
      model <= 63) {
    base_raw_logging::RawLog(
        base_logging::FATAL, "base/auxiliary/atomicops-internals-x86", 89,
        "Detected a processor with faulty atomics (%s %d %d) - this binary "
        "is not safe! Report the processor and the program to the team that "
        "runs this binary.",
        vendor, family, model);
  }

  AtomicOps_x86CPUFeatureStruct features;
  features.has_sse2 = (leaf1.edx >> 26) & 1;
  features.has_cmpxchg16b = (leaf1.ecx >> 13) & 1;
  return features;
}

namespace {

struct AtomicOpsConfigurer {
  AtomicOpsConfigurer() {
    AtomicOps_Internalx86CPUFeatures = ConfigureFromCpuId(NativeCpuId);
  }
};
AtomicOpsConfigurer atomic_ops_configurer;

}  // namespace

}  // namespace subtle
}  // namespace base
