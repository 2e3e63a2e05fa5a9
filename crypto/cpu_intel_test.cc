#include "crypto/cpu.h"

#include <stdlib.h>

#include <array>
#include <map>
#include <utility>

#include "testing/fresh_process.h"
#include "testing/test.h"

namespace {

// A processor described by its CPUID leaves and XCR0.
struct FakeCpu {
  std::map<uint32_t, std::array<uint32_t, 4>> leaves;
  uint64_t xcr0 = 6;
};
const FakeCpu* g_cpu;

void FakeCpuid(uint32_t leaf, uint32_t, uint32_t regs[4]) {
  auto it = g_cpu->leaves.find(leaf);
  for (int i = 0; i < 4; i++) regs[i] = it == g_cpu->leaves.end() ? 0 : it->second[i];
}

uint64_t FakeXgetbv(uint32_t) { return g_cpu->xcr0; }

constexpr uint32_t kOsxsave = 1u << 27;
constexpr uint32_t kHt = 1u << 28;

FakeCpu Intel(uint32_t ecx, uint32_t edx, uint32_t leaf7_ebx) {
  FakeCpu cpu;
  cpu.leaves[0] = {13, 0x756e6547, 0x6c65746e, 0x49656e69};
  cpu.leaves[1] = {0, 8u << 16, ecx, edx};
  cpu.leaves[4] = {3u << 14, 0, 0, 0};
  cpu.leaves[7] = {0, leaf7_ebx, 0, 0};
  return cpu;
}

FakeCpu Amd(uint32_t ecx, uint32_t edx, bool xop) {
  FakeCpu cpu;
  cpu.leaves[0] = {13, 0x68747541, 0x444d4163, 0x69746e65};
  cpu.leaves[1] = {0, 8u << 16, ecx, edx};
  cpu.leaves[7] = {0, 0x20, 0, 0};
  cpu.leaves[0x80000000] = {0x80000008, 0, 0, 0};
  cpu.leaves[0x80000001] = {0, 0, xop ? 1u << 11 : 0, 0};
  return cpu;
}

std::array<uint32_t, 4> Compute(const FakeCpu& cpu, const char* override_text = nullptr) {
  g_cpu = &cpu;
  std::array<uint32_t, 4> out;
  crypto_internal::ComputeIa32cap(FakeCpuid, FakeXgetbv, override_text, out.data());
  return out;
}

TEST_CASE("capability vector from CPUID: vendor mark, XOP, hyper-threading, OS-saved AVX") {
  const uint32_t ecx = kOsxsave | kTesselCap1Avx | kTesselCap1Aesni | (1u << 12) |
                       kTesselCap1Pclmul | kTesselCap1Ssse3 | (1u << 11);
  const uint32_t edx = kHt | kTesselCap0Fxsr | (1u << 20) | (1u << 30);

  std::array<uint32_t, 4> v = Compute(Intel(ecx, edx, 0x20));
  EXPECT_EQ(v[0], kHt | kTesselCap0Fxsr | kTesselCap0Intel);  // bit 20 cleared
  EXPECT_EQ(v[1], ecx & ~(1u << 11));                         // no XOP on Intel
  EXPECT_EQ(v[2], 0x20u);
  EXPECT_EQ(v[3], 0u);

  // AMD: no Intel mark, XOP from the extended leaf, hyper-threading dropped
  // (one core per cache).
  v = Compute(Amd(ecx & ~(1u << 11), edx, true));
  EXPECT_EQ(v[0], kTesselCap0Fxsr);
  EXPECT_EQ(v[1], ecx);
  v = Compute(Amd(ecx, edx, false));
  EXPECT_EQ(v[1] & kTesselCap1Xop, 0u);

  // The operating system does not save YMM state: AVX, FMA, XOP, AVX2 go.
  FakeCpu no_ymm = Amd(ecx, edx, true);
  no_ymm.xcr0 = 2;
  v = Compute(no_ymm);
  EXPECT_EQ(v[1], ecx & ~(kTesselCap1Avx | (1u << 12) | kTesselCap1Xop));
  EXPECT_EQ(v[2], 0u);
  v = Compute(Intel(ecx & ~kOsxsave, edx, 0x20));
  EXPECT_EQ(v[1] & kTesselCap1Avx, 0u);
  EXPECT_EQ(v[2], 0u);

  // A single logical processor has no hyper-threading.
  FakeCpu single = Intel(ecx, edx, 0);
  single.leaves[1][1] = 1u << 16;
  EXPECT_EQ(Compute(single)[0] & kHt, 0u);
  // Below leaf 7 there are no extended features.
  FakeCpu old = Intel(ecx, edx, 0x20);
  old.leaves[0][0] = 5;
  EXPECT_EQ(Compute(old)[2], 0u);
}

TEST_CASE("TESSEL_ia32cap overrides the detected vector") {
  const uint32_t ecx = kOsxsave | kTesselCap1Avx | kTesselCap1Aesni | kTesselCap1Ssse3;
  const FakeCpu cpu = Intel(ecx, kTesselCap0Fxsr, 0x20);
  const std::array<uint32_t, 4> detected = Compute(cpu);
  struct Case {
    const char* text;
    std::array<uint32_t, 4> expected;
  };
  const Case cases[] = {
      {"~0x200000000000000", {detected[0], detected[1] & ~kTesselCap1Aesni, 0x20, 0}},
      {"~0x200:~0x20", {detected[0] & ~0x200u, detected[1], 0, 0}},
      {"~0x20000000000:~0x20", {detected[0], detected[1] & ~kTesselCap1Ssse3, 0, 0}},
      {"0", {0, 0, 0x20, 0}},
      {"0x100000003:5", {3, 1, 5, 0}},
      {"012", {10, 0, 0x20, 0}},
      {"junk", detected},
      {"~junk:7", {detected[0], detected[1], 7, 0}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(Compute(cpu, c.text), c.expected);
  }
}

TEST_CASE("TESSEL_ia32cap in the environment applies when the library loads") {
  const char kName[] = "TESSEL_ia32cap in the environment applies when the library loads";
  if (!testing::InFreshProcess()) {
    // The child inherits the variable; AES and AVX2 read as absent there.
    setenv("TESSEL_ia32cap", "~0x200000000000000:~0x20", 1);
    const testing::ChildResult r = testing::RunTestCaseInFreshProcess(kName);
    unsetenv("TESSEL_ia32cap");
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
    return;
  }
  EXPECT_EQ(TESSEL_ia32cap_P[1] & kTesselCap1Aesni, 0u);
  EXPECT_EQ(TESSEL_ia32cap_P[2] & 0x20u, 0u);
  EXPECT_NE(TESSEL_ia32cap_P[0] & kTesselCap0Fxsr, 0u);  // the rest as detected
}

TEST_CASE("the library vector is filled at load time") {
  // Every x86-64 processor has FXSR and SSE2; this machine's vector was set
  // up before any test ran.
  EXPECT_NE(TESSEL_ia32cap_P[0] & kTesselCap0Fxsr, 0u);
  EXPECT_EQ(TESSEL_ia32cap_P[3], 0u);
  uint32_t eax, ebx, ecx, edx;
  TESSEL_cpuid(&eax, &ebx, &ecx, &edx, 0);
  EXPECT_GE(eax, 1u);
}

}  // namespace
