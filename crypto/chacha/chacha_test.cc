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

}  // namespace
