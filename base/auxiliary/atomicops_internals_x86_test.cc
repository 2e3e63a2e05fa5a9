#include "base/auxiliary/atomicops_internals_x86.h"

#include <string.h>

#include "testing/death.h"

namespace {

using base::subtle::ConfigureFromCpuId;
using base::subtle::CpuIdRegisters;

// The processor the fake CPUID describes.
const char* fake_vendor;
uint32_t fake_leaf1_eax;

CpuIdRegisters FakeCpuId(uint32_t leaf) {
  CpuIdRegisters r;
  if (leaf == 0) {
    memcpy(&r.ebx, fake_vendor, 4);
    memcpy(&r.edx, fake_vendor + 4, 4);
    memcpy(&r.ecx, fake_vendor + 8, 4);
  } else if (leaf == 1) {
    r.eax = fake_leaf1_eax;
    r.edx = 1u << 26;
    r.ecx = 1u << 13;
  }
  return r;
}

// Leaf-1 EAX for base family 15 with the given extended model and model.
uint32_t Family15(uint32_t extended_model, uint32_t model) {
  return (extended_model << 16) | (0xfu << 8) | (model << 4);
}

TEST_CASE("the load-time check has recorded this processor's features") {
  AtomicOps_x86CPUFeatureStruct native =
      ConfigureFromCpuId(base::subtle::NativeCpuId);
  EXPECT(native.has_sse2);  // every x86-64 processor has SSE2
  EXPECT_EQ(AtomicOps_Internalx86CPUFeatures.has_sse2, native.has_sse2);
  EXPECT_EQ(AtomicOps_Internalx86CPUFeatures.has_cmpxchg16b,
            native.has_cmpxchg16b);
}

TEST_CASE("processors outside the faulty family pass the check") {
  struct Case {
    const char* vendor;
    uint32_t eax;
  } cases[] = {
      {"AuthenticAMD", Family15(1, 15)},  // model 31
      {"AuthenticAMD", Family15(4, 0)},   // model 64
      {"GenuineIntel", Family15(2, 0)},   // model 32, other vendor
      {"AuthenticAMD", (0x6u << 8) | (2u << 16)},  // family 6
  };
  for (const Case& c : cases) {
    CAPTURE(c.vendor);
    CAPTURE(c.eax);
    fake_vendor = c.vendor;
    fake_leaf1_eax = c.eax;
    AtomicOps_x86CPUFeatureStruct f = ConfigureFromCpuId(FakeCpuId);
    EXPECT(f.has_sse2);
    EXPECT(f.has_cmpxchg16b);
  }
}

TEST_CASE("a processor with faulty atomics ends the process") {
  struct Case {
    uint32_t eax;
    const char* text;
  } cases[] = {
      {Family15(2, 0), "(AuthenticAMD 15 32) - this binary is not safe!"},
      {Family15(3, 15), "(AuthenticAMD 15 63) - this binary is not safe!"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    fake_vendor = "AuthenticAMD";
    fake_leaf1_eax = c.eax;
    testing::ChildResult r =
        testing::RunInChild([] { ConfigureFromCpuId(FakeCpuId); });
    EXPECT(testing::DiedWith(r, std::string("atomicops-internals-x86:89] RAW: "
                                            "Detected a processor with faulty "
                                            "atomics ") +
                                    c.text));
  }
}

}  // namespace
