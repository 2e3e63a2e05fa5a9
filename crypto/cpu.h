// The processor capability vector of the crypto library: four words that
// the kernels test to choose between portable and accelerated code. It is
// filled once, when the library is loaded, from the project's CPUID source
// and XGETBV, and the environment variable TESSEL_ia32cap may override it
// (see TESSEL_cpuid_setup). Afterwards it is only read, from any thread;
// tests that force a variant write it and put it back.
//
//   if (TESSEL_ia32cap_P[1] & kTesselCapAesni) ... AES instructions ...
#ifndef CRYPTO_CPU_H_
#define CRYPTO_CPU_H_

#include <stdint.h>

#include "base/cpuid/cpuid_decode.h"

extern "C" {

// Word 0: CPUID leaf 1 EDX, bit 20 cleared, bit 30 marking an Intel
// processor, bit 28 (hyper-threading) kept only where it means something.
// Word 1: leaf 1 ECX with bit 11 marking AMD's XOP; AVX, FMA and XOP read
// as absent unless the operating system saves the YMM state. Word 2: leaf 7
// EBX (AVX2 under the same condition). Word 3: 0.
extern uint32_t TESSEL_ia32cap_P[4];

// Fills TESSEL_ia32cap_P. Runs once, from the library's load-time
// initialiser.
void TESSEL_cpuid_setup(void);

// CPUID with leaf in EAX and sub-leaf 0.
void TESSEL_cpuid(uint32_t* out_eax, uint32_t* out_ebx, uint32_t* out_ecx,
                  uint32_t* out_edx, uint32_t leaf);
// XGETBV of register index, as EDX:EAX.
uint64_t TESSEL_xgetbv(uint32_t index);

}  // extern "C"

// Bits of the vector that the kernels test, by word.
constexpr uint32_t kTesselCap0Fxsr = 1u << 24;
constexpr uint32_t kTesselCap0Intel = 1u << 30;
constexpr uint32_t kTesselCap1Pclmul = 1u << 1;
constexpr uint32_t kTesselCap1Ssse3 = 1u << 9;
constexpr uint32_t kTesselCap1Xop = 1u << 11;
constexpr uint32_t kTesselCap1Movbe = 1u << 22;
constexpr uint32_t kTesselCap1Aesni = 1u << 25;
constexpr uint32_t kTesselCap1Xsave = 1u << 26;
constexpr uint32_t kTesselCap1Avx = 1u << 28;
constexpr uint32_t kTesselCap1Rdrand = 1u << 30;
constexpr uint32_t kTesselCap2Avx2 = 1u << 5;
constexpr uint32_t kTesselCap2Bmi2 = 1u << 8;
constexpr uint32_t kTesselCap2Adx = 1u << 19;

namespace crypto_internal {

// The vector that TESSEL_cpuid_setup computes, from the given CPUID source
// and XGETBV and the override text (null when TESSEL_ia32cap is unset).
void ComputeIa32cap(base::cpuid_internal::CPUIDSource cpuid,
                    uint64_t (*xgetbv)(uint32_t index), const char* override_text,
                    uint32_t out[4]);

}  // namespace crypto_internal

#endif  // CRYPTO_CPU_H_
