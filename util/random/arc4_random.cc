#include "util/random/arc4_random.h"

#include <string.h>

#include "base/logging.h"
#include "util/random/memory_wipe.h"

const SecureRandom::Traits ARC4Random::kTraits = {sizeof(ARC4Random), 128, 256,
                                                  258};

ARC4Random::ARC4Random() : ARC4Random(SeedURandom()) {}

ARC4Random::ARC4Random(SeedNone) { Init(); }

ARC4Random::ARC4Random(SeedURandom) {
  const bool succeed = SeedWithURandom();
  CHECK(succeed) << "seeding from /dev/urandom failed!";
}

ARC4Random::ARC4Random(SeedRandom) {
  const bool succeed = SeedWithRandom();
  CHECK(succeed) << "seeding from /dev/random failed!";
}

ARC4Random::ARC4Random(SeedString, StringPiece seed) {
  SeedGenerator(reinterpret_cast<const uint8*>(seed.data()),
                static_cast<int>(seed.size()));
}

ARC4Random::ARC4Random(SeedWeakRandomSources) { SeedWithWeakRandomSources(); }

ARC4Random::~ARC4Random() {
  random_internal::memory_wipe(s_, sizeof(s_));
  i_ = 0;
  j_ = 0;
}

ARC4Random* ARC4Random::Clone() const {
  ARC4Random* clone = new ARC4Random(SeedNone());
  clone->i_ = i_;
  clone->j_ = j_;
  memcpy(clone->s_, s_, sizeof(s_));
  return clone;
}

void ARC4Random::Init() {
  for (int k = 0; k < 256; ++k) s_[k] = static_cast<uint8>(k);
  i_ = 0;
  j_ = 0;
}

void ARC4Random::AddSeedToGenerator(const uint8* seed, int len) {
  const int seedlen = len;
  CHECK(seedlen > 0) << ": AddSeedToGenerator: seedlen must be greater than 0";
  --i_;
  for (int n = 0; n < 256; ++n) {
    ++i_;
    const uint8 t = s_[i_];
    j_ = static_cast<uint8>(j_ + t + seed[n % seedlen]);
    s_[i_] = s_[j_];
    s_[j_] = t;
  }
  j_ = i_;
}

void ARC4Random::SeedGenerator(const uint8* seed, int len) {
  Init();
  AddSeedToGenerator(seed, len);
  for (int n = 0; n < 256; ++n) Rand8();
}

uint8 ARC4Random::Rand8() {
  ++i_;
  const uint8 t = s_[i_];
  j_ = static_cast<uint8>(j_ + t);
  const uint8 u = s_[j_];
  s_[i_] = u;
  s_[j_] = t;
  return s_[static_cast<uint8>(t + u)];
}

uint16 ARC4Random::Rand16() {
  const uint16 high = Rand8();
  return static_cast<uint16>((high << 8) | Rand8());
}

uint32 ARC4Random::Rand32() {
  uint32 v = 0;
  for (int k = 0; k < 4; ++k) v = (v << 8) | Rand8();
  return v;
}

uint64 ARC4Random::Rand64() {
  uint64 v = 0;
  for (int k = 0; k < 8; ++k) v = (v << 8) | Rand8();
  return v;
}

void ARC4Random::GetState(uint8* out) const {
  out[0] = i_;
  out[1] = j_;
  memcpy(out + 2, s_, sizeof(s_));
}

void ARC4Random::SetState(const uint8* in) {
  i_ = in[0];
  j_ = in[1];
  memcpy(s_, in + 2, sizeof(s_));
  bool perm[256] = {};
  for (int i = 0; i < 256; ++i) {
    CHECK(false == perm[s_[i]])
        << ": ARC4Random::SetState: encoded state is bad -- it is not a "
           "permutation";
    perm[s_[i]] = true;
  }
}
