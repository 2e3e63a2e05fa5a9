#include "crypto/cmac/cmac.h"

#include <string>

#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::HasCapabilities;
using crypto_test::Hex;
using crypto_test::ScopedCapabilities;
using crypto_test::Unhex;

const std::string kMessage = Unhex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

TEST_CASE("CMAC gives the RFC 4493 and SP 800-38B examples, in one call and streamed") {
  const std::string k128 = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string k256 =
      Unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  struct Case {
    const std::string* key;
    size_t len;
    const char* tag;
  };
  const Case cases[] = {
      {&k128, 0, "bb1d6929e95937287fa37d129b756746"},
      {&k128, 16, "070a16b46b4d4144f79bdd9dd04a287c"},
      {&k128, 40, "dfa66747de9ae63030ca32611497c827"},
      {&k128, 64, "51f0bebf7e3b9d92fc49741779363cfe"},
      {&k256, 0, "028962f61b7bf89efc6b551f4667d983"},
      {&k256, 16, "28a7023f452e8f82bd4bf28d8c37c35c"},
      {&k256, 40, "aaf3d8f1de5640c232f5b169b9c911e6"},
      {&k256, 64, "e1992190549f6ed5696a2c056c315410"},
  };
  auto body = [&] {
    for (const Case& c : cases) {
      CAPTURE(c.key->size());
      CAPTURE(c.len);
      uint8_t tag[16];
      REQUIRE(AES_CMAC(tag, Bytes(*c.key), c.key->size(), Bytes(kMessage), c.len));
      EXPECT_EQ(Hex(tag, 16), c.tag);
      // Streamed in pieces of 1, 7 and 16 bytes, with empty updates between.
      for (size_t piece : {1, 7, 16}) {
        CAPTURE(piece);
        CMAC_CTX* ctx = CMAC_CTX_new();
        REQUIRE(ctx != nullptr);
        REQUIRE(CMAC_Init(ctx, Bytes(*c.key), c.key->size(),
                          c.key->size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(),
                          nullptr));
        for (size_t at = 0; at < c.len; at += piece) {
          REQUIRE(CMAC_Update(ctx, Bytes(kMessage) + at, std::min(piece, c.len - at)));
          REQUIRE(CMAC_Update(ctx, nullptr, 0));
        }
        size_t len = 0;
        REQUIRE(CMAC_Final(ctx, tag, &len));
        EXPECT_EQ(len, 16u);
        EXPECT_EQ(Hex(tag, 16), c.tag);
        // Reset keeps the key: the same message gives the same tag.
        REQUIRE(CMAC_Reset(ctx));
        REQUIRE(CMAC_Update(ctx, Bytes(kMessage), c.len));
        REQUIRE(CMAC_Final(ctx, tag, &len));
        EXPECT_EQ(Hex(tag, 16), c.tag);
        CMAC_CTX_free(ctx);
      }
    }
  };
  SUBCASE("portable") {
    ScopedCapabilities caps(TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1] & ~kTesselCap1Aesni);
    body();
  }
  if (HasCapabilities(0, kTesselCap1Aesni)) {
    SUBCASE("AES-NI") { body(); }
  }
}

TEST_CASE("CMAC refuses mismatched keys and ciphers, and a null output only asks the length") {
  uint8_t tag[16];
  const std::string key(32, 'k');
  EXPECT_EQ(AES_CMAC(tag, Bytes(key), 24, Bytes(kMessage), 16), 0);
  EXPECT_EQ(AES_CMAC(tag, Bytes(key), 0, Bytes(kMessage), 16), 0);
  CMAC_CTX* ctx = CMAC_CTX_new();
  EXPECT_EQ(CMAC_Init(ctx, Bytes(key), 32, EVP_aes_128_cbc(), nullptr), 0);
  EXPECT_EQ(CMAC_Init(ctx, Bytes(key), 16, EVP_aes_128_ctr(), nullptr), 0);  // 1-byte blocks
  REQUIRE(CMAC_Init(ctx, Bytes(key), 16, EVP_aes_128_cbc(), nullptr));
  REQUIRE(CMAC_Update(ctx, Bytes(kMessage), 16));
  size_t len = 0;
  REQUIRE(CMAC_Final(ctx, nullptr, &len));
  EXPECT_EQ(len, 16u);
  REQUIRE(CMAC_Final(ctx, tag, &len));  // the null call changed nothing
  uint8_t one_shot[16];
  REQUIRE(AES_CMAC(one_shot, Bytes(key), 16, Bytes(kMessage), 16));
  EXPECT_EQ(Hex(tag, 16), Hex(one_shot, 16));
  CMAC_CTX_free(ctx);
  CMAC_CTX_free(nullptr);
}

}  // namespace
