// ARC4Random: a secure stream generator on the ARC4 byte permutation. Its
// output is a pure function of the seed; the 258-byte state (i, j and the
// permutation) can be saved, restored and cloned, and more seed material
// can be folded in. Multi-byte draws put the first byte drawn on top. The
// state is zeroed on destruction. Not thread-safe.
#ifndef UTIL_RANDOM_ARC4_RANDOM_H_
#define UTIL_RANDOM_ARC4_RANDOM_H_

#include "strings/stringpiece.h"
#include "util/random/secure_random.h"

class ARC4Random : public SecureRandomMixable {
 public:
  static const Traits kTraits;

  // Seeds from /dev/urandom; dies when that yields too little.
  ARC4Random();
  explicit ARC4Random(SeedNone);
  explicit ARC4Random(SeedURandom);
  explicit ARC4Random(SeedRandom);
  ARC4Random(SeedString, StringPiece seed);
  explicit ARC4Random(SeedWeakRandomSources);
  ~ARC4Random() override;

  ARC4Random* Clone() const override;
  uint8 Rand8() override;
  uint16 Rand16() override;
  uint32 Rand32() override;
  uint64 Rand64() override;
  const Traits* GetTraits() const override { return &kTraits; }
  // len > 0; drops the first 256 bytes of the new stream.
  void SeedGenerator(const uint8* seed, int len) override;
  void GetState(uint8* out) const override;
  // Dies unless the permutation part is a permutation.
  void SetState(const uint8* in) override;
  // len > 0; only the first 256 bytes can matter.
  void AddSeedToGenerator(const uint8* seed, int len) override;

 private:
  void Init();

  uint8 i_;
  uint8 j_;
  uint8 s_[256];
};

#endif  // UTIL_RANDOM_ARC4_RANDOM_H_
