#include "base/cpuid/cpuid.h"

#include <cpuid.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/test.h"

namespace {

TEST_CASE("a fresh record describes an unknown processor") {
  const base::CPUIDInfo info;
  EXPECT_EQ(info.name, "Non-x86 Processor");
  EXPECT(info.vendor_id.empty());
  EXPECT_EQ(info.vendor, 0);
  EXPECT_EQ(info.family, -1);
  EXPECT_EQ(info.model, -1);
  EXPECT_EQ(info.stepping, -1);
  EXPECT_EQ(info.num_cores, 1);
  EXPECT_EQ(info.contexts_per_core, 1);
  EXPECT_EQ(info.l1_size_kb, -1);
  EXPECT_EQ(info.l2_size_kb, -1);
  EXPECT_EQ(info.l3_size_kb, -1);
  EXPECT_EQ(info.leaf7_ebx, 0u);
  EXPECT(info.brand.empty());
}

TEST_CASE("the process-wide record is filled once, from CPUID") {
  std::vector<const base::CPUIDInfo*> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&seen, i] { seen[i] = base::GetCPUIDInfo(); });
  }
  for (std::thread& t : threads) t.join();
  const base::CPUIDInfo* info = base::GetCPUIDInfo();
  for (const base::CPUIDInfo* p : seen) EXPECT_EQ(p, info);

  unsigned int eax, ebx, ecx, edx;
  __cpuid(0, eax, ebx, ecx, edx);
  EXPECT_EQ(info->highest_eax, static_cast<int>(eax));
  EXPECT_EQ(info->vendor_id.size(), 12u);
  // The vendor's display name, then the model suffixes of its decoder.
  EXPECT_EQ(info->name.rfind(base::kVendorStrs[info->vendor], 0), 0u);
  if (info->vendor_id == "GenuineIntel") EXPECT_EQ(info->vendor, 1);
  if (info->vendor_id == "AuthenticAMD") EXPECT_EQ(info->vendor, 2);
  __cpuid(1, eax, ebx, ecx, edx);
  EXPECT_EQ(info->stepping, static_cast<int>(eax & 0xF));
  EXPECT_EQ(info->leaf1_edx, edx);
  EXPECT_GT(info->family, 0);
  EXPECT_EQ(info->brand.size(), 48u);
  EXPECT_GE(info->physical_bits, 32);
  EXPECT_GE(info->virtual_bits, 48);
}

TEST_CASE("CPULogicalId reads the APIC id byte") {
  const int id = base::CPULogicalId();
  EXPECT_GE(id, 0);
  EXPECT_LE(id, 255);
}

TEST_CASE("feature tests read the CPUID bits unless the test mask hides them") {
  unsigned int eax, ebx, ecx, edx;
  __cpuid(1, eax, ebx, ecx, edx);
  EXPECT_EQ(base::TestCPUFeature(base::SSE2), ((edx >> 26) & 1) != 0);
  EXPECT_EQ(base::TestCPUFeature(base::SSE4_2), ((ecx >> 20) & 1) != 0);
  EXPECT_FALSE(base::TestCPUFeature(static_cast<base::CPUFeature>(24)));
  const uint64 before = base::SetCPUFeatureMaskForTesting(uint64{1} << base::SSE2);
  EXPECT_FALSE(base::TestCPUFeature(base::SSE2));
  EXPECT_EQ(base::TestCPUFeature(base::SSE4_2), ((ecx >> 20) & 1) != 0);
  base::SetCPUFeatureMaskForTesting(~uint64{0});
  EXPECT_FALSE(base::TestCPUFeature(base::SSE));
  base::SetCPUFeatureMaskForTesting(before);
}

}  // namespace
