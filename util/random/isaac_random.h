// ISAACRandom: a secure stream generator on the ISAAC algorithm with
// 256-word blocks. Its output is a pure function of the seed, so the whole
// state can be saved (2072 bytes), restored and cloned. Blocks are read
// from the last word down; bytes come from a buffered word, least
// significant first. The state is zeroed on destruction. Not thread-safe.
#ifndef UTIL_RANDOM_ISAAC_RANDOM_H_
#define UTIL_RANDOM_ISAAC_RANDOM_H_

#include "strings/stringpiece.h"
#include "util/random/secure_random.h"

class ISAACRandom : public SecureRandom {
 public:
  static const Traits kTraits;

  // Seeds from /dev/urandom; dies when that yields too little.
  ISAACRandom();
  explicit ISAACRandom(SeedNone);
  explicit ISAACRandom(SeedURandom);
  explicit ISAACRandom(SeedRandom);
  ISAACRandom(SeedString, StringPiece seed);
  explicit ISAACRandom(SeedWeakRandomSources);
  ~ISAACRandom() override;

  ISAACRandom* Clone() const override;
  uint8 Rand8() override;
  uint16 Rand16() override;
  uint32 Rand32() override;
  uint64 Rand64() override;
  const Traits* GetTraits() const override { return &kTraits; }
  // len in [0, 1024].
  void SeedGenerator(const uint8* seed, int len) override;
  void GetState(uint8* out) const override;
  void SetState(const uint8* in) override;

 private:
  struct Context {
    uint32 count;  // results left in rsl32
    uint32 rsl32[256];
    uint32 mem32[256];
    uint32 a, b, c;
    uint32 byte_buffer;
    uint8 bytes_left;
  };

  void Init();
  void Cycle();

  Context context_;
};

#endif  // UTIL_RANDOM_ISAAC_RANDOM_H_
