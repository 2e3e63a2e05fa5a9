#include <memory>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "util/random/arc4_random.h"
#include "util/random/isaac_random.h"
#include "util/random/mini_secure_random.h"

namespace {

TEST_CASE("ISAAC reads each block from the last word down") {
  // A zero seed: the second block is the published zero-seed vector.
  ISAACRandom rng(SecureRandom::SeedString{}, StringPiece(""));
  for (int i = 0; i < 256; ++i) rng.Rand32();
  std::vector<uint32> block(256);
  for (int i = 255; i >= 0; --i) block[i] = rng.Rand32();
  EXPECT_EQ(block[0], 0xF650E4C8u);
  EXPECT_EQ(block[1], 0xE448E96Du);
  EXPECT_EQ(block[2], 0x98DB2FB4u);
  EXPECT_EQ(block[3], 0xF5FAD54Fu);
}

TEST_CASE("ARC4 drops 256 bytes after mixing and puts the first byte on top") {
  ARC4Random rng(SecureRandom::SeedString{}, StringPiece("Key"));
  std::unique_ptr<ARC4Random> twin(rng.Clone());
  EXPECT_EQ(rng.Rand32(), 0x704F37D2u);
  EXPECT_EQ(rng.Rand32(), 0x10ED54E5u);
  const uint32 b0 = twin->Rand8(), b1 = twin->Rand8(), b2 = twin->Rand8(),
               b3 = twin->Rand8();
  EXPECT_EQ(b0 << 24 | b1 << 16 | b2 << 8 | b3, 0x704F37D2u);
}

TEST_CASE("ISAAC bytes come from a word, least significant first") {
  ISAACRandom rng(SecureRandom::SeedString{}, StringPiece("bytes"));
  std::unique_ptr<ISAACRandom> twin(rng.Clone());
  const uint32 w = twin->Rand32();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rng.Rand8(), (w >> (8 * i)) & 0xFF);
  const uint64 hi = twin->Rand32(), lo = twin->Rand32();
  EXPECT_EQ(rng.Rand64(), hi << 32 | lo);
}

template <typename Generator>
void CheckStateRoundTrip(const char* seed) {
  Generator rng(SecureRandom::SeedString{}, StringPiece(seed));
  const uint64 size = rng.GetTraits()->state_size;
  for (int partial = 0; partial < 5; ++partial) {
    CAPTURE(partial);
    for (int i = 0; i < partial; ++i) rng.Rand8();  // leave bytes buffered
    std::vector<uint8> state(size);
    rng.GetState(state.data());
    Generator restored{SecureRandom::SeedNone{}};
    restored.SetState(state.data());
    std::unique_ptr<Generator> clone(rng.Clone());
    for (int i = 0; i < 1500; ++i) {
      const uint8 b = rng.Rand8();
      EXPECT_EQ(restored.Rand8(), b);
      EXPECT_EQ(clone->Rand8(), b);
    }
  }
}

TEST_CASE("saved states and clones continue the stream") {
  CheckStateRoundTrip<ISAACRandom>("isaac");
  CheckStateRoundTrip<ARC4Random>("arc4");
  EXPECT_EQ(ISAACRandom::kTraits.state_size, 2072u);
  EXPECT_EQ(ISAACRandom::kTraits.seed_size, 16u);
  EXPECT_EQ(ISAACRandom::kTraits.max_seed_size, 1024u);
  EXPECT_EQ(ARC4Random::kTraits.state_size, 258u);
  EXPECT_EQ(ARC4Random::kTraits.seed_size, 128u);
  EXPECT_EQ(ARC4Random::kTraits.max_seed_size, 256u);
}

TEST_CASE("kernel and weak seeding give distinct streams") {
  ISAACRandom a, b(SecureRandom::SeedWeakRandomSources{});
  ARC4Random c, d(SecureRandom::SeedURandom{});
  EXPECT_NE(a.Rand64(), b.Rand64());
  EXPECT_NE(c.Rand64(), d.Rand64());
  ARC4Random mixed(SecureRandom::SeedString{}, StringPiece("k"));
  ARC4Random plain(SecureRandom::SeedString{}, StringPiece("k"));
  const uint8 extra[] = {1, 2, 3};
  mixed.AddSeedToGenerator(extra, 3);
  EXPECT_NE(mixed.Rand64(), plain.Rand64());
}

TEST_CASE("stream generator misuse stops the process") {
  EXPECT_DEATH(ARC4Random(SecureRandom::SeedString{}, StringPiece("")),
               "seedlen > 0 : AddSeedToGenerator: seedlen must be greater than 0");
  EXPECT_DEATH(ISAACRandom(SecureRandom::SeedString{},
                           StringPiece(std::string(1025, 'a'))),
               "seedlength <= sizeof(context_.rsl32)");
  ISAACRandom full(SecureRandom::SeedString{}, StringPiece(std::string(1024, 'a')));
  full.Rand32();
  std::vector<uint8> state(258);
  for (int i = 0; i < 256; ++i) state[2 + i] = static_cast<uint8>(i);
  state[2 + 7] = 8;  // 8 twice
  EXPECT_DEATH(ARC4Random(SecureRandom::SeedNone{}).SetState(state.data()),
               "false == perm[s_[i]] : ARC4Random::SetState: encoded state is "
               "bad -- it is not a permutation");
}

TEST_CASE("MiniSecureRandom hands out bytes") {
  MiniSecureRandom rng(MiniSecureRandom::kDevUrandom);
  EXPECT(rng.IsGood());
  EXPECT_EQ(rng.RandString(0), "");
  EXPECT_EQ(rng.RandString(16).size(), 16u);
  char buf[8];
  EXPECT(rng.GetRandomBytes(buf, sizeof(buf)));
}

}  // namespace
