#include "util/random/mtrandom.h"

#include <memory>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// Reaches the protected array initialisation.
class ArraySeeded : public MTRandom {
 public:
  ArraySeeded(const uint32* key, int n) : MTRandom(0u) { InitArray(key, n); }
};

TEST_CASE("MTRandom array seeding gives the published outputs") {
  const uint32 key[] = {0x123, 0x234, 0x345, 0x456};
  ArraySeeded rng(key, 4);
  const uint32 expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u,
                             4228976476u};
  for (uint32 e : expected) EXPECT_EQ(rng.Rand32(), e);

  // The same words as little-endian bytes.
  const char bytes[] = "\x23\x01\0\0\x34\x02\0\0\x45\x03\0\0\x56\x04\0\0";
  MTRandom from_string(StringPiece(bytes, 16));
  EXPECT_EQ(from_string.Rand32(), 1067595299u);
}

TEST_CASE("MTRandom 32-bit seeding uses the multiplier 1664525") {
  std::vector<uint32> words(MTRandom::kMTNumWords);
  words[0] = 5489;
  for (int i = 1; i < MTRandom::kMTNumWords; ++i) {
    words[i] = 1664525u * (words[i - 1] ^ (words[i - 1] >> 30)) + i;
  }
  MTRandom seeded(5489u), raw(words.data(), MTRandom::kMTNumWords);
  const uint32 first = seeded.Rand32();
  EXPECT_NE(first, 3499211612u);  // the reference seeding's first output
  EXPECT_EQ(first, raw.Rand32());
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(seeded.Rand32(), raw.Rand32());
}

TEST_CASE("MTRandom byte strings become little-endian words, the last padded") {
  const uint32 key[] = {0x64636261, 0x65};
  ArraySeeded words(key, 2);
  MTRandom bytes(StringPiece("abcde"));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bytes.Rand32(), words.Rand32());
}

TEST_CASE("MTRandom byte, 16- and 64-bit draws") {
  MTRandom a(77u);
  std::unique_ptr<MTRandom> b(a.Clone());
  const uint32 w = b->Rand32();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.Rand8(), (w >> (8 * i)) & 0xFF);
  const uint32 w2 = b->Rand32();
  EXPECT_EQ(a.Rand16(), ((w2 & 0xFF) << 8) | ((w2 >> 8) & 0xFF));
  // Rand16 left two bytes of w2 buffered.
  EXPECT_EQ(a.Rand8(), (w2 >> 16) & 0xFF);
  EXPECT_EQ(a.Rand8(), w2 >> 24);
  const uint64 hi = b->Rand32(), lo = b->Rand32();
  EXPECT_EQ(a.Rand64(), (hi << 32) | lo);

  std::unique_ptr<MTRandom> c(a.Clone());
  a.Rand8();
  std::unique_ptr<MTRandom> d(a.Clone());  // mid-word
  c->Rand8();
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(c->Rand8(), d->Rand8());

  MTRandom weak1, weak2;
  EXPECT_NE(weak1.Rand64(), weak2.Rand64());
  a.Reset(5489u);
  EXPECT_EQ(a.Rand32(), MTRandom(5489u).Rand32());
}

TEST_CASE("MTRandom misuse stops the process") {
  EXPECT_DEATH(MTRandom(StringPiece("")),
               "seed_str.length() > 0 : MTRandom can not be initialized with "
               "an empty string");
  uint32 words[10] = {};
  EXPECT_DEATH(MTRandom(words, 10),
               "num_words == kMTNumWords : MTRandom must be initialized with a "
               "buffer of size 624");
  EXPECT_DEATH(ArraySeeded(words, 0), "seed_length > 0");
}

}  // namespace
