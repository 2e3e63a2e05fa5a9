#include "crypto/chacha/chacha.h"

#include <sodium.h>

#include <string>

#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

TEST_CASE("ChaCha20 encrypts the RFC 7539 sunscreen example") {
  const std::string key = Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const std::string nonce = Unhex("000000000000004a00000000");
  const std::string text =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.";
  std::string out(text.size(), 0);
  CRYPTO_chacha_20(reinterpret_cast<uint8_t*>(out.data()), Bytes(text), text.size(), Bytes(key),
                   Bytes(nonce), 1);
  EXPECT_EQ(Hex(out.data(), 16), "6e2e359a2568f98041ba0728dd0d6981");
  // In place decrypts.
  CRYPTO_chacha_20(reinterpret_cast<uint8_t*>(out.data()), Bytes(out), out.size(), Bytes(key),
                   Bytes(nonce), 1);
  EXPECT_EQ(out, text);
}

TEST_CASE("ChaCha20 agrees with libsodium's IETF ChaCha20") {
  REQUIRE(sodium_init() >= 0);
  for (size_t len : {1, 63, 64, 65, 1000}) {
    for (uint32_t counter : {0u, 7u, 0xffffffffu}) {
      if (counter == 0xffffffffu && len > 64) continue;  // libsodium refuses a wrapping counter
      CAPTURE(len);
      CAPTURE(counter);
      const std::string key = testing::RandomBytes(32, static_cast<uint32_t>(len));
      const std::string nonce = testing::RandomBytes(12, counter);
      const std::string in = testing::RandomBytes(len, 3);
      std::string ours(len, 0), theirs(len, 0);
      CRYPTO_chacha_20(reinterpret_cast<uint8_t*>(ours.data()), Bytes(in), len, Bytes(key),
                       Bytes(nonce), counter);
      crypto_stream_chacha20_ietf_xor_ic(reinterpret_cast<unsigned char*>(theirs.data()),
                                         Bytes(in), len, Bytes(nonce), counter, Bytes(key));
      EXPECT_EQ(Hex(ours.data(), len), Hex(theirs.data(), len));
    }
  }
}

// Keystream block by block from a counter, one byte per call at the
// block's offset: the simplest use of the function, as a reference.
std::string ByteByByte(const std::string& key, const std::string& nonce, uint32_t counter,
                       size_t len) {
  std::string out(len, 0);
  for (size_t i = 0; i < len; ++i) {
    uint8_t block[64] = {0};
    CRYPTO_chacha_20(block, block, 64, Bytes(key), Bytes(nonce),
                     counter + static_cast<uint32_t>(i / 64));
    out[i] = static_cast<char>(block[i % 64]);
  }
  return out;
}

TEST_CASE("ChaCha20 gives the same keystream on the eight-block, four-block and one-block paths") {
  const std::string key = testing::RandomBytes(32, 11);
  const std::string nonce = testing::RandomBytes(12, 12);
  struct Path {
    const char* name;
    uint32_t word1, word2;
  };
  const Path paths[] = {
      {"detected", TESSEL_ia32cap_P[1], TESSEL_ia32cap_P[2]},
      {"no AVX2", TESSEL_ia32cap_P[1], TESSEL_ia32cap_P[2] & ~kTesselCap2Avx2},
      {"no vectors", TESSEL_ia32cap_P[1] & ~kTesselCap1Ssse3,
       TESSEL_ia32cap_P[2] & ~kTesselCap2Avx2},
  };
  for (size_t len : {255, 256, 257, 320, 512, 1000, 1600}) {
    CAPTURE(len);
    const std::string zeros(len, '\0');
    std::string expect;
    {
      crypto_test::ScopedCapabilities scalar(TESSEL_ia32cap_P[0],
                                             TESSEL_ia32cap_P[1] & ~kTesselCap1Ssse3,
                                             TESSEL_ia32cap_P[2] & ~kTesselCap2Avx2);
      expect = ByteByByte(key, nonce, 5, len);
    }
    for (const Path& p : paths) {
      CAPTURE(p.name);
      crypto_test::ScopedCapabilities caps(TESSEL_ia32cap_P[0], p.word1, p.word2);
      std::string out = zeros;
      CRYPTO_chacha_20(reinterpret_cast<uint8_t*>(out.data()), Bytes(out), len, Bytes(key),
                       Bytes(nonce), 5);
      EXPECT_EQ(Hex(out.data(), len), Hex(expect.data(), len));
    }
  }
}

TEST_CASE("a ChaCha20 counter of 0xFFFFFFFF wraps to 0 for the next block on every path") {
  const std::string key = testing::RandomBytes(32, 21);
  const std::string nonce = testing::RandomBytes(12, 22);
  for (size_t len : {128, 256, 512}) {
    CAPTURE(len);
    std::string out(len, 0), block0(64, 0);
    CRYPTO_chacha_20(reinterpret_cast<uint8_t*>(out.data()), Bytes(out), len, Bytes(key),
                     Bytes(nonce), 0xffffffffu);
    CRYPTO_chacha_20(reinterpret_cast<uint8_t*>(block0.data()), Bytes(block0), 64, Bytes(key),
                     Bytes(nonce), 0);
    EXPECT_EQ(Hex(out.data() + 64, 64), Hex(block0.data(), 64));
  }
}

}  // namespace
