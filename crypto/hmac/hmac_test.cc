#include "crypto/hmac/hmac.h"

#include <string.h>

#include <string>

#include "crypto/err/err.h"
#include "crypto/hkdf/hkdf.h"
#include "crypto/sha/sha.h"
#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

std::string Mac(const EVP_MD* md, const std::string& key, const std::string& data) {
  uint8_t out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  REQUIRE(HMAC(md, key.data(), key.size(), Bytes(data), data.size(), out, &len) == out);
  REQUIRE_EQ(len, EVP_MD_size(md));
  return Hex(out, len);
}

const std::string kKey25 = Unhex("0102030405060708090a0b0c0d0e0f10111213141516171819");

TEST_CASE("HMAC-SHA1 gives the RFC 2202 results") {
  struct Case {
    std::string key, data;
    const char* mac;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {kKey25, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.data);
    EXPECT_EQ(Mac(EVP_sha1(), c.key, c.data), c.mac);
  }
}

TEST_CASE("HMAC-SHA256 and HMAC-SHA512 give the RFC 4231 results") {
  struct Case {
    std::string key, data;
    const char* sha256;
    const char* sha512;
  };
  const std::string long_key(131, '\xaa');
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
       "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274e"
       "aea3f4e4be9d914eeb61f1702e696c203a126854"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65"
       "f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
       "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a4"
       "7e67c807b946a337bee8942674278859e13292fb"},
      {kKey25, std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
       "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275c"
       "c5788063a5f19741120c4f2de2adebeb10a298dd"},
      {long_key, "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
       "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd221"
       "5d6a1e5295e64f73f63f0aec8b915a985d786598"},
      {long_key,
       "This is a test using a larger than block-size key and a larger than block-size data. The "
       "key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
       "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55"
       "c3e4de15134676fb6de0446065c97440fa8c6a58"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.data);
    EXPECT_EQ(Mac(EVP_sha256(), c.key, c.data), c.sha256);
    EXPECT_EQ(Mac(EVP_sha512(), c.key, c.data), c.sha512);
  }
  // RFC 4231 case 5 truncates to 128 bits.
  EXPECT_EQ(Mac(EVP_sha256(), std::string(20, '\x0c'), "Test With Truncation").substr(0, 32),
            "a3b6167473100ee06e0c796c2955552b");
}

// HMAC as RFC 2104 writes it, over the plain hash.
std::string Sha256Hmac(const std::string& key, const std::string& data) {
  std::string k = key;
  if (k.size() > 64) {
    uint8_t d[32];
    SHA256_CTX c;
    SHA256_Init(&c);
    SHA256_Update(&c, k.data(), k.size());
    SHA256_Final(d, &c);
    k.assign(reinterpret_cast<char*>(d), 32);
  }
  k.resize(64, 0);
  std::string ipad = k, opad = k;
  for (int i = 0; i < 64; i++) {
    ipad[i] = static_cast<char>(ipad[i] ^ 0x36);
    opad[i] = static_cast<char>(opad[i] ^ 0x5c);
  }
  uint8_t inner[32], outer[32];
  SHA256_CTX c;
  SHA256_Init(&c);
  SHA256_Update(&c, ipad.data(), 64);
  SHA256_Update(&c, data.data(), data.size());
  SHA256_Final(inner, &c);
  SHA256_Init(&c);
  SHA256_Update(&c, opad.data(), 64);
  SHA256_Update(&c, inner, 32);
  SHA256_Final(outer, &c);
  return Hex(outer, 32);
}

TEST_CASE("HMAC keys of the block size and around it") {
  for (size_t key_len : {0, 1, 63, 64, 65, 200}) {
    CAPTURE(key_len);
    const std::string key = testing::RandomBytes(key_len, static_cast<uint32_t>(key_len));
    const std::string data = testing::RandomBytes(100, 3);
    EXPECT_EQ(Mac(EVP_sha256(), key, data), Sha256Hmac(key, data));
  }
}

TEST_CASE("HMAC contexts restart under the same key and copy mid-message") {
  HMAC_CTX ctx;
  HMAC_CTX_init(&ctx);
  REQUIRE(HMAC_Init_ex(&ctx, "key", 3, EVP_sha256(), nullptr));
  EXPECT_EQ(HMAC_size(&ctx), 32u);
  uint8_t a[32], b[32], c[32];
  unsigned len;
  HMAC_Update(&ctx, Bytes(std::string("message")), 7);
  REQUIRE(HMAC_Final(&ctx, a, &len));
  REQUIRE(HMAC_Init_ex(&ctx, nullptr, 0, nullptr, nullptr));
  HMAC_Update(&ctx, Bytes(std::string("message")), 7);
  REQUIRE(HMAC_Final(&ctx, b, &len));
  EXPECT_EQ(Hex(a, 32), Hex(b, 32));
  EXPECT_EQ(Hex(a, 32), Sha256Hmac("key", "message"));

  // A new digest with no key sets the empty key.
  REQUIRE(HMAC_Init_ex(&ctx, nullptr, 0, EVP_sha1(), nullptr));
  HMAC_Update(&ctx, Bytes(std::string("m")), 1);
  REQUIRE(HMAC_Final(&ctx, c, &len));
  EXPECT_EQ(len, 20u);
  EXPECT_EQ(Hex(c, 20), Mac(EVP_sha1(), "", "m"));

  REQUIRE(HMAC_Init_ex(&ctx, "key", 3, EVP_sha256(), nullptr));
  HMAC_Update(&ctx, Bytes(std::string("mess")), 4);
  HMAC_CTX copy;
  REQUIRE(HMAC_CTX_copy(&copy, &ctx));
  HMAC_Update(&ctx, Bytes(std::string("age")), 3);
  HMAC_Update(&copy, Bytes(std::string("age")), 3);
  REQUIRE(HMAC_Final(&ctx, a, nullptr));
  REQUIRE(HMAC_Final(&copy, b, nullptr));
  EXPECT_EQ(Hex(a, 32), Hex(b, 32));
  EXPECT_EQ(Hex(a, 32), Sha256Hmac("key", "message"));
  HMAC_CTX_cleanup(&copy);
  HMAC_CTX_cleanup(&ctx);
  const HMAC_CTX zero = {};
  EXPECT_EQ(memcmp(&ctx, &zero, sizeof(ctx)), 0);  // wiped

  // HMAC_Init with key and digest initialises the context first.
  HMAC_CTX fresh;
  memset(&fresh, 0, sizeof(fresh));
  REQUIRE(HMAC_Init(&fresh, "key", 3, EVP_sha256()));
  HMAC_Update(&fresh, Bytes(std::string("message")), 7);
  REQUIRE(HMAC_Final(&fresh, a, nullptr));
  EXPECT_EQ(Hex(a, 32), Sha256Hmac("key", "message"));
  HMAC_CTX_cleanup(&fresh);
}

TEST_CASE("HMAC with a null output uses one static buffer") {
  uint8_t* first = HMAC(EVP_sha1(), "Jefe", 4, Bytes(std::string("what do ya want for nothing?")),
                        28, nullptr, nullptr);
  REQUIRE(first != nullptr);
  EXPECT_EQ(Hex(first, 20), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  EXPECT_EQ(HMAC(EVP_sha1(), "", 0, nullptr, 0, nullptr, nullptr), first);
}

TEST_CASE("HKDF gives the RFC 5869 results") {
  std::string ikm80, salt80, info80;
  for (int i = 0; i < 80; i++) {
    ikm80 += static_cast<char>(i);
    salt80 += static_cast<char>(0x60 + i);
    info80 += static_cast<char>(0xb0 + i);
  }
  const std::string salt13 = Unhex("000102030405060708090a0b0c");
  const std::string info10 = Unhex("f0f1f2f3f4f5f6f7f8f9");
  struct Case {
    const EVP_MD* md;
    std::string ikm, salt, info;
    size_t len;
    const char* okm;
  };
  const Case cases[] = {
      {EVP_sha256(), std::string(22, '\x0b'), salt13, info10, 42,
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {EVP_sha256(), ikm80, salt80, info80, 82,
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c6"
       "5e590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {EVP_sha256(), std::string(22, '\x0b'), "", "", 42,
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
      {EVP_sha1(), std::string(11, '\x0b'), salt13, info10, 42,
       "085a01ea1b10f36933068b56efa5ad81a4f14b822f5b091568a9cdd4f155fda2c22e422478d305f3f896"},
      {EVP_sha1(), ikm80, salt80, info80, 82,
       "0bd770a74d1160f7c9f12cd5912a06ebff6adcae899d92191fe4305673ba2ffe8fa3f1a4e5ad79f3f334b3b2"
       "02b2173c486ea37ce3d397ed034c7f9dfeb15c5e927336d0441f4c4300e2cff0d0900b52d3b4"},
      {EVP_sha1(), std::string(22, '\x0b'), "", "", 42,
       "0ac1af7002b3d761d1e55298da9d0506b9ae52057220a306e07b6b87e8df21d0ea00033de03984d34918"},
      {EVP_sha1(), std::string(22, '\x0c'), "", "", 42,
       "2c91117204d745f3500d636a62f64f0ab3bae548aa53d423b0d1f27ebba6f5e5673a081d70cce7acfc48"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.okm);
    std::string out(c.len, 0);
    REQUIRE(HKDF(reinterpret_cast<uint8_t*>(out.data()), c.len, c.md, Bytes(c.ikm), c.ikm.size(),
                 c.salt.empty() ? nullptr : Bytes(c.salt), c.salt.size(), Bytes(c.info),
                 c.info.size()));
    EXPECT_EQ(Hex(out.data(), c.len), c.okm);
  }
}

TEST_CASE("HKDF output limits: 255 digest lengths, nothing for 0") {
  ERR_clear_error();
  std::string out(8161, 'x');
  uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
  EXPECT_EQ(HKDF(o, 8160, EVP_sha256(), Bytes(out), 10, nullptr, 0, nullptr, 0), 1);
  EXPECT_EQ(out[8160], 'x');
  EXPECT_EQ(HKDF(o, 8161, EVP_sha256(), Bytes(out), 10, nullptr, 0, nullptr, 0), 0);
  char line[256];
  ERR_error_string_n(ERR_get_error(), line, sizeof(line));
  EXPECT_EQ(std::string(line), "error:1f000064:HKDF functions:TESSEL_internal:OUTPUT_TOO_LARGE");
  EXPECT_EQ(HKDF(o, SIZE_MAX - 5, EVP_sha256(), Bytes(out), 10, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_HKDF, HKDF_R_OUTPUT_TOO_LARGE));
  std::string untouched(4, 'u');
  EXPECT_EQ(HKDF(reinterpret_cast<uint8_t*>(untouched.data()), 0, EVP_sha256(), Bytes(out), 10,
                 nullptr, 0, nullptr, 0),
            1);
  EXPECT_EQ(untouched, "uuuu");
  EXPECT_EQ(ERR_get_error(), 0u);
}

}  // namespace
