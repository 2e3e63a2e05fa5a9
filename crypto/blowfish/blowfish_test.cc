#include "crypto/blowfish/blowfish.h"

#include <string.h>

#include <string>

#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

BF_KEY Key(const std::string& bytes) {
  BF_KEY key;
  BF_set_key(&key, bytes.size(), Bytes(bytes));
  return key;
}

TEST_CASE("Blowfish gives the published known answers") {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
      {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
      {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
      {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
      {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
      {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.key);
    const BF_KEY key = Key(Unhex(c.key));
    uint8_t out[8];
    BF_ecb_encrypt(Bytes(Unhex(c.plain)), out, &key, BF_ENCRYPT);
    EXPECT_EQ(Hex(out, 8), std::string(c.cipher));
    BF_ecb_encrypt(out, out, &key, BF_DECRYPT);
    EXPECT_EQ(Hex(out, 8), std::string(c.plain));
  }
}

TEST_CASE("An empty Blowfish key leaves P unkeyed without reading the key") {
  BF_KEY a, b;
  BF_set_key(&a, 0, nullptr);
  BF_set_key(&b, 0, nullptr);
  EXPECT(memcmp(&a, &b, sizeof(a)) == 0);
  const BF_KEY keyed = Key("x");
  EXPECT(memcmp(&a, &keyed, sizeof(a)) != 0);
}

TEST_CASE("Blowfish keys beyond 72 bytes are cut and short keys repeat") {
  const std::string long_key = testing::RandomBytes(80, 1);
  const BF_KEY k73 = Key(long_key.substr(0, 73));
  const BF_KEY k72 = Key(long_key.substr(0, 72));
  const BF_KEY k80 = Key(long_key);
  EXPECT(memcmp(&k73, &k72, sizeof(k72)) == 0);
  EXPECT(memcmp(&k80, &k72, sizeof(k72)) == 0);
  const BF_KEY k71 = Key(long_key.substr(0, 71));
  EXPECT(memcmp(&k71, &k72, sizeof(k72)) != 0);
  const BF_KEY one = Key("\xab");
  const BF_KEY four = Key("\xab\xab\xab\xab");
  EXPECT(memcmp(&one, &four, sizeof(one)) == 0);
}

TEST_CASE("Blowfish CBC pads the last block and decrypts to the length asked") {
  const BF_KEY key = Key("a Blowfish key");
  const std::string plain = "0123456789";
  uint8_t iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t out[16];
  BF_cbc_encrypt(Bytes(plain), out, 10, &key, iv, BF_ENCRYPT);
  EXPECT_EQ(Hex(iv, 8), Hex(out + 8, 8));

  uint8_t iv16[8] = {1, 2, 3, 4, 5, 6, 7, 8}, iv10[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t back16[16], back10[16];
  memset(back10, 0x55, sizeof(back10));
  BF_cbc_encrypt(out, back16, 16, &key, iv16, BF_DECRYPT);
  BF_cbc_encrypt(out, back10, 10, &key, iv10, BF_DECRYPT);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back16), 16), plain + std::string(6, '\0'));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back10), 10), plain);
  EXPECT_EQ(Hex(back10 + 10, 6), "555555555555");
  EXPECT_EQ(Hex(iv16, 8), Hex(iv10, 8));

  // In place round trip of whole blocks.
  std::string buf = testing::RandomBytes(64, 2);
  const std::string original = buf;
  uint8_t e_iv[8] = {0}, d_iv[8] = {0};
  BF_cbc_encrypt(Bytes(buf), reinterpret_cast<uint8_t*>(buf.data()), 64, &key, e_iv, BF_ENCRYPT);
  EXPECT(buf != original);
  BF_cbc_encrypt(Bytes(buf), reinterpret_cast<uint8_t*>(buf.data()), 64, &key, d_iv, BF_DECRYPT);
  EXPECT(buf == original);
}

}  // namespace

namespace blowfish_tables {
#include "crypto/blowfish/blowfish_tables.inc"
}  // namespace blowfish_tables

namespace {

TEST_CASE("Generated Blowfish tables start and end with the digits of pi") {
  static_assert(sizeof(blowfish_tables::bf_init) == (18 + 4 * 256) * 4);
  EXPECT_EQ(blowfish_tables::bf_init.P[0], 0x243f6a88u);
  EXPECT_EQ(blowfish_tables::bf_init.P[17], 0x8979fb1bu);
  EXPECT_EQ(blowfish_tables::bf_init.S[0][0], 0xd1310ba6u);
  EXPECT_EQ(blowfish_tables::bf_init.S[3][255], 0x3ac372e6u);
}

}  // namespace
