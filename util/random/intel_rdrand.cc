#include "util/random/intel_rdrand.h"

#include "base/cpuid/cpuid.h"
#include "base/dynamic_annotations.h"
#include "base/logging.h"

namespace {

const SecureRandom::Traits kTraits = {0, 0, 0, 0};

// The instructions are emitted directly so that the library needs no
// target flags; each returns the carry flag as success.
__attribute__((always_inline)) inline bool Rdrand32(uint32* v) {
  unsigned char ok;
  asm volatile("rdrand %0; setc %1" : "=r"(*v), "=qm"(ok) : : "cc");
  return ok != 0;
}

__attribute__((always_inline)) inline bool Rdrand64(uint64* v) {
  unsigned char ok;
  asm volatile("rdrand %0; setc %1" : "=r"(*v), "=qm"(ok) : : "cc");
  return ok != 0;
}

__attribute__((always_inline)) inline bool Rdseed32(uint32* v) {
  unsigned char ok;
  asm volatile("rdseed %0; setc %1" : "=r"(*v), "=qm"(ok) : : "cc");
  return ok != 0;
}

__attribute__((always_inline)) inline bool Rdseed64(uint64* v) {
  unsigned char ok;
  asm volatile("rdseed %0; setc %1" : "=r"(*v), "=qm"(ok) : : "cc");
  return ok != 0;
}

template <typename T, bool (*Step)(T*)>
bool Draw(T* value, int attempts) {
  for (int i = 0; i < attempts; ++i) {
    bool ok = Step(value);
    AnnotateMemoryIsInitialized(__FILE__, __LINE__, value, sizeof(*value));
    AnnotateMemoryIsInitialized(__FILE__, __LINE__, &ok, sizeof(ok));
    if (ok) return true;
  }
  return false;
}

}  // namespace

IntelRdrand::IntelRdrand() {
  CHECK(base::TestCPUFeature(base::RDRAND))
      << "RDRAND instruction is not available.";
}

const SecureRandom::Traits* IntelRdrand::GetTraits() const { return &kTraits; }

uint32 IntelRdrand::Rand32() {
  uint32 v = 0;
  if (!Draw<uint32, Rdrand32>(&v, 11)) {
    LOG(FATAL) << "CPU error detected during 32-bit RDRAND execution.";
  }
  return v;
}

uint64 IntelRdrand::Rand64() {
  uint64 v = 0;
  if (!Draw<uint64, Rdrand64>(&v, 11)) {
    LOG(FATAL) << "CPU error detected during 64-bit RDRAND execution.";
  }
  return v;
}

uint8 IntelRdrand::Rand8() { return static_cast<uint8>(Rand32()); }
uint16 IntelRdrand::Rand16() { return static_cast<uint16>(Rand32()); }

IntelRdseed::IntelRdseed() {
  LOG(FATAL) << "RDSEED instruction is not supported yet.";
}

const SecureRandom::Traits* IntelRdseed::GetTraits() const { return &kTraits; }

uint32 IntelRdseed::Rand32() {
  uint32 v = 0;
  if (!Draw<uint32, Rdseed32>(&v, 513)) {
    LOG(FATAL) << "32-bit RDSEED instruction failed to fetch entropy.";
  }
  return v;
}

uint64 IntelRdseed::Rand64() {
  uint64 v = 0;
  if (!Draw<uint64, Rdseed64>(&v, 513)) {
    LOG(FATAL) << "64-bit RDSEED instruction failed to fetch entropy.";
  }
  return v;
}

uint8 IntelRdseed::Rand8() { return static_cast<uint8>(Rand32()); }
uint16 IntelRdseed::Rand16() { return static_cast<uint16>(Rand32()); }
