// Secure generators on the processor's random-number instructions. Each
// draw is one instruction result, retried at once a few times when the
// processor reports failure; persistent failure stops the process. There is
// no state to seed, save or copy. IntelRdrand dies in its constructor on a
// processor without RDRAND; IntelRdseed is not supported and always dies.
#ifndef UTIL_RANDOM_INTEL_RDRAND_H_
#define UTIL_RANDOM_INTEL_RDRAND_H_

#include "util/random/secure_random.h"

class IntelRdrand : public SecureRandom {
 public:
  IntelRdrand();

  IntelRdrand* Clone() const override { return nullptr; }
  uint8 Rand8() override;
  uint16 Rand16() override;
  uint32 Rand32() override;
  uint64 Rand64() override;
  const Traits* GetTraits() const override;
  void SeedGenerator(const uint8*, int) override {}
  void GetState(uint8*) const override {}
  void SetState(const uint8*) override {}
};

class IntelRdseed : public SecureRandom {
 public:
  IntelRdseed();

  IntelRdseed* Clone() const override { return nullptr; }
  uint8 Rand8() override;
  uint16 Rand16() override;
  uint32 Rand32() override;
  uint64 Rand64() override;
  const Traits* GetTraits() const override;
  void SeedGenerator(const uint8*, int) override {}
  void GetState(uint8*) const override {}
  void SetState(const uint8*) override {}
};

#endif  // UTIL_RANDOM_INTEL_RDRAND_H_
