#include "crypto/cpu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

alignas(16) uint32_t TESSEL_ia32cap_P[4];

namespace crypto_internal {
namespace {

// Applies one part of the override text to a pair of words: a number
// replaces them (low half first), "~" and a number clears its bits; a text
// without a number leaves them.
void ApplyOverride(const char* text, uint32_t* first, uint32_t* second) {
  const bool clear = text[0] == '~';
  if (clear) ++text;
  long value = 0;
  // "%li" reads decimal, 0x-hexadecimal and 0-octal and stops at ':'.
  if (sscanf(text, "%li", &value) != 1) return;
  const uint64_t v = static_cast<uint64_t>(value);
  const uint32_t low = static_cast<uint32_t>(v);
  const uint32_t high = static_cast<uint32_t>(v >> 32);
  if (clear) {
    *first &= ~low;
    *second &= ~high;
  } else {
    *first = low;
    *second = high;
  }
}

}  // namespace

void ComputeIa32cap(base::cpuid_internal::CPUIDSource cpuid,
                    uint64_t (*xgetbv)(uint32_t index), const char* override_text,
                    uint32_t out[4]) {
  uint32_t r[4];  // eax, ebx, ecx, edx
  cpuid(0, 0, r);
  const uint32_t max_leaf = r[0];
  const bool intel = r[1] == 0x756e6547 && r[3] == 0x49656e69 && r[2] == 0x6c65746e;
  const bool amd = r[1] == 0x68747541 && r[3] == 0x69746e65 && r[2] == 0x444d4163;

  bool xop = false;
  if (amd) {
    cpuid(0x80000000, 0, r);
    if (r[0] >= 0x80000001) {
      cpuid(0x80000001, 0, r);
      xop = (r[2] & (1u << 11)) != 0;
    }
  }

  uint32_t extended = 0;
  if (max_leaf >= 7) {
    cpuid(7, 0, r);
    extended = r[1];
  }

  uint32_t cores_per_cache = 0;
  if (amd) {
    cores_per_cache = 1;
  } else if (max_leaf >= 4) {
    cpuid(4, 0, r);
    cores_per_cache = 1 + ((r[0] >> 14) & 0xfff);
  }

  cpuid(1, 0, r);
  uint32_t edx = r[3];
  uint32_t ecx = r[2];
  const uint32_t logical = (r[1] >> 16) & 0xff;
  if ((edx & (1u << 28)) != 0 && (cores_per_cache == 1 || logical <= 1)) {
    edx &= ~(1u << 28);
  }
  edx &= ~(1u << 20);
  if (intel) {
    edx |= 1u << 30;
  } else {
    edx &= ~(1u << 30);
  }
  if (xop) {
    ecx |= 1u << 11;
  } else {
    ecx &= ~(1u << 11);
  }

  // AVX state must be enabled by the operating system (XCR0 bits 1 and 2).
  bool ymm_saved = false;
  if ((ecx & (1u << 27)) != 0) ymm_saved = (xgetbv(0) & 6) == 6;
  if (!ymm_saved) {
    ecx &= ~((1u << 28) | (1u << 12) | (1u << 11));
    extended &= ~(1u << 5);
  }

  out[0] = edx;
  out[1] = ecx;
  out[2] = extended;
  out[3] = 0;

  if (override_text != nullptr) {
    ApplyOverride(override_text, &out[0], &out[1]);
    const char* colon = strchr(override_text, ':');
    if (colon != nullptr) ApplyOverride(colon + 1, &out[2], &out[3]);
  }
}

}  // namespace crypto_internal

extern "C" {

void TESSEL_cpuid(uint32_t* out_eax, uint32_t* out_ebx, uint32_t* out_ecx,
                  uint32_t* out_edx, uint32_t leaf) {
  uint32_t r[4];
  base::cpuid_internal::HardwareCPUID(leaf, 0, r);
  *out_eax = r[0];
  *out_ebx = r[1];
  *out_ecx = r[2];
  *out_edx = r[3];
}

uint64_t TESSEL_xgetbv(uint32_t index) {
  uint32_t eax, edx;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(index));
  return (static_cast<uint64_t>(edx) << 32) | eax;
}

void TESSEL_cpuid_setup(void) {
  crypto_internal::ComputeIa32cap(&base::cpuid_internal::HardwareCPUID, &TESSEL_xgetbv,
                                  getenv("TESSEL_ia32cap"), TESSEL_ia32cap_P);
}

}  // extern "C"

namespace {
// Before any static initialiser of the tree can reach a kernel.
__attribute__((constructor(101))) void TesselCpuidInit() { TESSEL_cpuid_setup(); }
}  // namespace
