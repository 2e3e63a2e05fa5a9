#include "util/hash/string_hash.h"

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("Hash32StringWithSeed gives the fixed values") {
  struct Case {
    std::string bytes;
    uint32 seed;
    uint32 hash;
  } cases[] = {
      {"", 0, 0xbd49d10d},
      {"abc", 0, 0x251e4793},
      {"", 102072, 0x10cbee50},
      {"abc", 102072, 0xc1e0c8d4},
      {"", 314159265, 0x5bc18cc0},
      {"abcdefgh", 314159265, 0x9b5b035f},
  };
  for (const Case& c : cases) {
    CAPTURE(c.bytes);
    CAPTURE(c.seed);
    EXPECT_EQ(Hash32StringWithSeed(c.bytes.data(), c.bytes.size(), c.seed),
              c.hash);
  }
}

TEST_CASE("Hash32StringWithSeed reads only the given bytes, at any alignment") {
  // Every length across two 12-byte blocks and every tail size, read from an
  // odd offset inside a larger buffer whose other bytes must not matter.
  std::string data;
  for (int i = 0; i < 64; ++i) data.push_back(static_cast<char>(i * 37 + 128));
  for (size_t len = 0; len <= 30; ++len) {
    CAPTURE(len);
    std::string copy = data;
    const uint32 h = Hash32StringWithSeed(data.data() + 3, len, 7);
    copy[2] ^= 1;
    copy[3 + len] ^= 1;
    EXPECT_EQ(Hash32StringWithSeed(copy.data() + 3, len, 7), h);
    std::string aligned(data.data() + 3, len);
    EXPECT_EQ(Hash32StringWithSeed(aligned.data(), len, 7), h);
    if (len > 0) {
      copy = data;
      copy[3 + len - 1] ^= 0x80;
      EXPECT_NE(Hash32StringWithSeed(copy.data() + 3, len, 7), h);
    }
  }
}

}  // namespace

namespace {

TEST_CASE("the string fingerprint gives the fixed values") {
  EXPECT_EQ(FingerprintReferenceImplementation("abc", 3), 0x251e4793c1e0c8d4u);
  EXPECT_EQ(FingerprintReferenceImplementation("", 0), 0xbd49d10d10cbee50u);
  EXPECT_EQ(FingerprintInterleavedImplementation("abc", 3),
            0x251e4793c1e0c8d4u);
  EXPECT_EQ(FingerprintInterleavedImplementation(nullptr, 0),
            0xbd49d10d10cbee50u);
}

TEST_CASE("the interleaved fingerprint equals the reference at every length") {
  std::string data;
  for (int i = 0; i < 160; ++i) data.push_back(static_cast<char>(i * 151 + 7));
  for (size_t len = 0; len <= 150; ++len) {
    CAPTURE(len);
    EXPECT_EQ(FingerprintInterleavedImplementation(data.data() + 1, len),
              FingerprintReferenceImplementation(data.data() + 1, len));
  }
}

TEST_CASE("CombineFingerprintHalves never gives 0 or 1") {
  struct Case {
    uint64 hi;
    uint32 lo;
    uint64 fp;
  } cases[] = {
      {0, 0, 0x130f9bef94a0a928},
      {0, 1, 0x130f9bef94a0a929},
      {0, 2, 2},
      {1, 0, 0x100000000},
      {0xbd49d10d, 0x10cbee50, 0xbd49d10d10cbee50},
      // Only the low 32 bits of hi count.
      {0x1200000000, 5, 5},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hi);
    CAPTURE(c.lo);
    EXPECT_EQ(CombineFingerprintHalves(c.hi, c.lo), c.fp);
  }
}

}  // namespace

namespace {

TEST_CASE("Hasher32 fed in pieces gives the one-shot hash") {
  {
    Hasher32 h(0);
    h.AddString("ab", 2);
    h.AddString("c", 1);
    EXPECT_EQ(h.Result(), 0x251e4793u);
  }
  std::string data;
  for (int i = 0; i < 40; ++i) data.push_back(static_cast<char>(i * 53 + 7));
  const uint32 seeds[] = {0, 102072, 314159265};
  for (uint32 seed : seeds) {
    // Every two-cut split of every prefix: tails of every size land in the
    // buffer, groups straddle pieces, and empty pieces change nothing.
    for (size_t len = 0; len <= data.size(); ++len) {
      const uint32 want = Hash32StringWithSeed(data.data(), len, seed);
      for (size_t i = 0; i <= len; ++i) {
        for (size_t j = i; j <= len; j += 3) {
          Hasher32 h(seed);
          h.AddString(data.data(), static_cast<uint32>(i));
          h.AddString(data.data() + i, static_cast<uint32>(j - i));
          h.AddString(data.data() + j, static_cast<uint32>(len - j));
          const uint32 got = h.Result();
          if (got != want) {
            CAPTURE(seed);
            CAPTURE(len);
            CAPTURE(i);
            CAPTURE(j);
            EXPECT_EQ(got, want);
          }
        }
      }
    }
  }
}

TEST_CASE("Hasher32 gives the same result again, and Reset starts over") {
  Hasher32 h(7);
  h.AddString("hello world!!", 13);
  const uint32 first = h.Result();
  EXPECT_EQ(h.Result(), first);
  EXPECT_EQ(h.ResultNonReserved(), first);  // not the reserved value
  EXPECT_EQ(first, Hash32StringWithSeed("hello world!!", 13, 7));
  h.Reset(0);
  h.AddString("abc", 3);
  EXPECT_EQ(h.Result(), 0x251e4793u);
}

TEST_CASE("Hasher32 refuses bytes after its result") {
  EXPECT_DEATH(
      {
        Hasher32 h(0);
        h.Result();
        h.AddString("x", 1);
      },
      "Check failed: !done_ ");
}

}  // namespace

TEST_CASE("Hash64StringWithSeed gives the fixed values, and every tail length counts") {
  EXPECT_EQ(Hash64StringWithSeed("", 0, 0), 0x089fb68f96649407ull);
  EXPECT_EQ(Hash64StringWithSeed("abc", 3, 0), 0x7fdd80629c57fd61ull);
  EXPECT_EQ(Hash64StringWithSeed(nullptr, 0, 0), 0x089fb68f96649407ull);

  // Every length up to two whole groups and a tail reads exactly its own
  // bytes: a copy at another alignment, followed by other bytes, hashes
  // the same, and lengths differing by one byte differ.
  const std::string text = "The quick brown fox jumps over the lazy dog 0123456789";
  uint64 previous = 0;
  for (size_t n = 0; n <= 50; n++) {
    CAPTURE(n);
    const uint64 h = Hash64StringWithSeed(text.data(), n, 7);
    std::string shifted = "x" + text.substr(0, n) + "yyyyyyyyyyyyyyyyyyyyyyyy";
    EXPECT_EQ(Hash64StringWithSeed(shifted.data() + 1, n, 7), h);
    EXPECT_NE(h, previous);
    EXPECT_NE(Hash64StringWithSeed(text.data(), n, 8), h);
    previous = h;
  }
}

namespace {

TEST_CASE("a high byte counts signed in a whole word and unsigned in a partial one") {
  // The length goes into c, so a seed smaller by the extra length makes
  // two strings start their tails alike.
  struct Case {
    std::string partial;  // tail with the 0xff byte in a partial word
    std::string whole;    // the same word value written as signed bytes
    std::string plain;    // the same bytes as the partial, in a whole word
  };
  const Case cases[] = {
      {std::string("\xff\0\0", 3), std::string("\xff\x01\0\0", 4), std::string("\xff\0\0\0", 4)},
      {std::string("\0\0\0\0\xff", 5), std::string("\0\0\0\0\xff\x01\0\0", 8),
       std::string("\0\0\0\0\xff\0\0\0", 8)},
  };
  for (const Case& k : cases) {
    const uint32 seed = 1000;
    const uint32 shifted = seed - static_cast<uint32>(k.whole.size() - k.partial.size());
    const uint32 h = Hash32StringWithSeed(k.partial.data(), k.partial.size(), seed);
    EXPECT_EQ(Hash32StringWithSeed(k.whole.data(), k.whole.size(), shifted), h);
    EXPECT_NE(Hash32StringWithSeed(k.plain.data(), k.plain.size(), shifted), h);
  }
}

TEST_CASE("Hasher64 fed in pieces gives the one-shot hash") {
  {
    Hasher64 h(0);
    h.AddString("ab", 2);
    h.AddString("c", 1);
    EXPECT_EQ(h.Result(), 0x7fdd80629c57fd61ull);
    EXPECT_EQ(h.Result(), 0x7fdd80629c57fd61ull);
    h.Reset(0);
    EXPECT_EQ(h.Result(), 0x089fb68f96649407ull);
  }
  std::string data;
  for (int i = 0; i < 75; ++i) data.push_back(static_cast<char>(i * 53 + 7));
  for (uint64 seed : {uint64{0}, uint64{0x1234567890abcdefull}}) {
    for (size_t len = 0; len <= data.size(); ++len) {
      const uint64 want = Hash64StringWithSeed(data.data(), len, seed);
      for (size_t i = 0; i <= len; ++i) {
        for (size_t j = i; j <= len; j += 5) {
          Hasher64 h(seed);
          h.AddString(data.data(), static_cast<uint32>(i));
          h.AddString(data.data() + i, static_cast<uint32>(j - i));
          h.AddString(data.data() + j, static_cast<uint32>(len - j));
          if (h.Result() != want) {
            CAPTURE(len);
            CAPTURE(i);
            CAPTURE(j);
            EXPECT_EQ(h.Result(), want);
          }
        }
      }
    }
  }
  EXPECT_DEATH(
      {
        Hasher64 h(0);
        h.Result();
        h.AddString("x", 1);
      },
      "Check failed: !done_ ");
}

}  // namespace
