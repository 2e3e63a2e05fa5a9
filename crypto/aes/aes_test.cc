#include "crypto/aes/aes.h"

#include <string.h>

#include <string>

#include "crypto/aes/aes_x86_64.h"
#include "crypto/aes/aesni.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::HasCapabilities;
using crypto_test::Hex;
using crypto_test::ScopedCapabilities;
using crypto_test::Unhex;

const std::string kFipsKey =
    Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const std::string kFipsPlain = Unhex("00112233445566778899aabbccddeeff");

// SP 800-38A, appendix F: the AES-128 key and the four plaintext blocks.
const std::string kSpKey = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
const std::string kSpPlain = Unhex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

std::string Pattern(size_t len) {
  std::string s(len, '\0');
  for (size_t i = 0; i < len; ++i) s[i] = static_cast<char>(i * 7 + 3);
  return s;
}

TEST_CASE("the AES tables hold the doubled columns, S-box copies, round constants and masks") {
  using crypto_internal::aes_decrypt_table;
  using crypto_internal::aes_encrypt_table;
  EXPECT_EQ(sizeof(aes_encrypt_table), 3136u);
  EXPECT_EQ(sizeof(aes_decrypt_table), 3200u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aes_encrypt_table.data()) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aes_decrypt_table.data()) % 64, 0u);
  // Entry x: (02.S[x], S[x], S[x], 03.S[x]) twice; S[0] = 63, S[1] = 7c.
  EXPECT_EQ(Hex(aes_encrypt_table.data(), 16), "c66363a5c66363a5f87c7c84f87c7c84");
  // Entry x of the inverse: (0e, 09, 0d, 0b) times S^-1[x]; S^-1[0] = 52.
  EXPECT_EQ(Hex(aes_decrypt_table.data(), 8), "51f4a75051f4a750");
  for (int copy = 0; copy < 4; ++copy) {
    CAPTURE(copy);
    const uint8_t* s = aes_encrypt_table.data() + 2048 + 256 * copy;
    EXPECT_EQ(Hex(s, 4), "637c777b");
    EXPECT_EQ(s[255], 0x16);
    const uint8_t* group = aes_decrypt_table.data() + 2048 + 288 * copy;
    EXPECT_EQ(Hex(group, 4), "52096ad5");
    EXPECT_EQ(group[255], 0x7d);
    EXPECT_EQ(Hex(group + 256, 32),
             "8080808080808080fefefefefefefefe1b1b1b1b1b1b1b1b0000000000000000");
  }
  EXPECT_EQ(Hex(aes_encrypt_table.data() + 3072, 40),
           "01000000020000000400000008000000100000002000000040000000800000001b00000036000000");
  EXPECT_EQ(Hex(aes_encrypt_table.data() + 3112, 24),
           "8080808080808080fefefefefefefefe1b1b1b1b1b1b1b1b");
}

TEST_CASE("AES_encrypt and AES_decrypt give FIPS 197 appendix C for every key size") {
  struct Case {
    unsigned bits;
    const char* ciphertext;
  };
  const Case cases[] = {
      {128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {256, "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.bits);
    AES_KEY enc, dec;
    REQUIRE_EQ(AES_set_encrypt_key(Bytes(kFipsKey), c.bits, &enc), 0);
    REQUIRE_EQ(AES_set_decrypt_key(Bytes(kFipsKey), c.bits, &dec), 0);
    EXPECT_EQ(enc.rounds, c.bits / 32 + 6);
    EXPECT_EQ(dec.rounds, c.bits / 32 + 6);
    uint8_t block[16];
    AES_encrypt(Bytes(kFipsPlain), block, &enc);
    EXPECT_EQ(Hex(block, 16), c.ciphertext);
    AES_decrypt(block, block, &dec);  // in place
    EXPECT_EQ(Hex(block, 16), Hex(kFipsPlain.data(), 16));
    AES_ecb_encrypt(Bytes(kFipsPlain), block, &enc, AES_ENCRYPT);
    EXPECT_EQ(Hex(block, 16), c.ciphertext);
  }
}

TEST_CASE("a bad key size or null pointer is refused and leaves the schedule untouched") {
  AES_KEY key;
  memset(&key, 0xab, sizeof(key));
  const AES_KEY before = key;
  EXPECT_EQ(AES_set_encrypt_key(Bytes(kFipsKey), 100, &key), -2);
  EXPECT_EQ(AES_set_encrypt_key(Bytes(kFipsKey), 64, &key), -2);
  EXPECT_EQ(AES_set_decrypt_key(Bytes(kFipsKey), 64, &key), -2);
  EXPECT_EQ(AES_set_encrypt_key(nullptr, 128, &key), -1);
  EXPECT_EQ(AES_set_decrypt_key(nullptr, 128, &key), -1);
  EXPECT_EQ(AES_set_encrypt_key(Bytes(kFipsKey), 128, nullptr), -1);
  EXPECT_EQ(memcmp(&key, &before, sizeof(key)), 0);
}

TEST_CASE("the table schedule holds the same round keys as the AES-NI schedule") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;  // no AES instructions here
  for (int bits : {128, 192, 256}) {
    CAPTURE(bits);
    AES_KEY table, ni;
    memset(&table, 0, sizeof(table));
    memset(&ni, 0, sizeof(ni));
    REQUIRE_EQ(AES_set_encrypt_key(Bytes(kFipsKey), static_cast<unsigned>(bits), &table), 0);
    REQUIRE_EQ(aesni_set_encrypt_key(Bytes(kFipsKey), bits, &ni), 0);
    const size_t used = 16 * (table.rounds + 1);
    EXPECT_EQ(Hex(table.round_keys, used), Hex(ni.round_keys, used));
    EXPECT_EQ(ni.rounds + 1, table.rounds);
  }
}

TEST_CASE("the block API modes give the SP 800-38A vectors") {
  AES_KEY key;
  REQUIRE_EQ(AES_set_encrypt_key(Bytes(kSpKey), 128, &key), 0);
  uint8_t out[64];
  SUBCASE("ECB") {
    for (int i = 0; i < 4; ++i) AES_ecb_encrypt(Bytes(kSpPlain) + 16 * i, out + 16 * i, &key, 1);
    EXPECT_EQ(Hex(out, 64),
             "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
             "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4");
  }
  SUBCASE("CBC both directions") {
    const std::string iv = Unhex("000102030405060708090a0b0c0d0e0f");
    uint8_t ivec[16];
    memcpy(ivec, iv.data(), 16);
    AES_cbc_encrypt(Bytes(kSpPlain), out, 64, &key, ivec, AES_ENCRYPT);
    EXPECT_EQ(Hex(out, 64),
             "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
             "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
    EXPECT_EQ(Hex(ivec, 16), "3ff1caa1681fac09120eca307586e1a7");
    AES_KEY dec;
    REQUIRE_EQ(AES_set_decrypt_key(Bytes(kSpKey), 128, &dec), 0);
    memcpy(ivec, iv.data(), 16);
    AES_cbc_encrypt(out, out, 64, &dec, ivec, AES_DECRYPT);
    EXPECT_EQ(Hex(out, 64), Hex(kSpPlain.data(), 64));
  }
  SUBCASE("CTR") {
    uint8_t ivec[16], ecount[16];
    memcpy(ivec, Unhex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff").data(), 16);
    unsigned num = 0;
    AES_ctr128_encrypt(Bytes(kSpPlain), out, 64, &key, ivec, ecount, &num);
    EXPECT_EQ(Hex(out, 64),
             "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
             "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee");
  }
  SUBCASE("OFB") {
    uint8_t ivec[16];
    memcpy(ivec, Unhex("000102030405060708090a0b0c0d0e0f").data(), 16);
    int num = 0;
    AES_ofb128_encrypt(Bytes(kSpPlain), out, 64, &key, ivec, &num);
    EXPECT_EQ(Hex(out, 64),
             "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
             "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e");
  }
  SUBCASE("CFB-128 both directions") {
    uint8_t ivec[16];
    memcpy(ivec, Unhex("000102030405060708090a0b0c0d0e0f").data(), 16);
    int num = 0;
    AES_cfb128_encrypt(Bytes(kSpPlain), out, 64, &key, ivec, &num, AES_ENCRYPT);
    EXPECT_EQ(Hex(out, 64),
             "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
             "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6");
    memcpy(ivec, Unhex("000102030405060708090a0b0c0d0e0f").data(), 16);
    num = 0;
    AES_cfb128_encrypt(out, out, 64, &key, ivec, &num, AES_DECRYPT);
    EXPECT_EQ(Hex(out, 64), Hex(kSpPlain.data(), 64));
  }
}

TEST_CASE("CTR in pieces of 7, 9 and 24 bytes equals one call, and its counter wraps") {
  AES_KEY key;
  REQUIRE_EQ(AES_set_encrypt_key(Bytes(kSpKey), 128, &key), 0);
  const std::string in = Pattern(40);
  uint8_t whole[40], pieces[40], iv1[16] = {}, iv2[16] = {}, ec1[16], ec2[16];
  unsigned n1 = 0, n2 = 0;
  AES_ctr128_encrypt(Bytes(in), whole, 40, &key, iv1, ec1, &n1);
  size_t at = 0;
  for (size_t piece : {7, 9, 24}) {
    AES_ctr128_encrypt(Bytes(in) + at, pieces + at, piece, &key, iv2, ec2, &n2);
    at += piece;
  }
  EXPECT_EQ(Hex(pieces, 40), Hex(whole, 40));
  EXPECT_EQ(n2, 8u);

  uint8_t ff[16], ecount[16], zero_block[16] = {}, ks[16], out[17];
  memset(ff, 0xff, 16);
  unsigned num = 0;
  AES_ctr128_encrypt(zero_block, out, 16, &key, ff, ecount, &num);
  EXPECT_EQ(Hex(ff, 16), "00000000000000000000000000000000");
  memset(ff, 0xff, 16);
  AES_encrypt(ff, ks, &key);
  EXPECT_EQ(Hex(out, 16), Hex(ks, 16));
}

TEST_CASE("CBC on the full-table and compact paths agrees with block-at-a-time CBC") {
  struct Case {
    size_t len;
    bool hyper_threading;
    bool full;
  };
  const Case cases[] = {
      {512, false, true}, {1024, false, true}, {496, false, false},
      {512, true, false}, {520, false, false}, {16, false, false},
  };
  AES_KEY enc, dec;
  REQUIRE_EQ(AES_set_encrypt_key(Bytes(kFipsKey), 256, &enc), 0);
  REQUIRE_EQ(AES_set_decrypt_key(Bytes(kFipsKey), 256, &dec), 0);
  for (const Case& c : cases) {
    CAPTURE(c.len);
    CAPTURE(c.hyper_threading);
    const uint32_t ht = 1u << 28;
    ScopedCapabilities caps(c.hyper_threading ? TESSEL_ia32cap_P[0] | ht
                                              : TESSEL_ia32cap_P[0] & ~ht,
                            TESSEL_ia32cap_P[1]);
    EXPECT_EQ(crypto_internal::AesCbcUsesFullTables(c.len), c.full);
    const std::string in = Pattern(c.len);
    const size_t padded = (c.len + 15) / 16 * 16;
    // Block at a time: the last partial block zero-padded.
    std::string expect(padded, '\0');
    uint8_t chain[16] = {1, 2, 3};
    for (size_t at = 0; at < padded; at += 16) {
      uint8_t block[16] = {};
      memcpy(block, in.data() + at, std::min<size_t>(16, c.len - at));
      for (int i = 0; i < 16; ++i) block[i] ^= chain[i];
      AES_encrypt(block, chain, &enc);
      memcpy(&expect[at], chain, 16);
    }
    std::string out(padded, '\0');
    uint8_t iv[16] = {1, 2, 3};
    AES_cbc_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(&out[0]), c.len, &enc, iv, 1);
    EXPECT_EQ(Hex(out.data(), padded), Hex(expect.data(), padded));
    EXPECT_EQ(Hex(iv, 16), Hex(chain, 16));
    // Decryption out of place and in place.
    std::string back(padded, '\0');
    uint8_t iv2[16] = {1, 2, 3};
    AES_cbc_encrypt(Bytes(out), reinterpret_cast<uint8_t*>(&back[0]), padded, &dec, iv2, 0);
    EXPECT_EQ(back.substr(0, c.len), in);
    EXPECT_EQ(Hex(iv2, 16), Hex(chain, 16));
    uint8_t iv3[16] = {1, 2, 3};
    AES_cbc_encrypt(Bytes(out), reinterpret_cast<uint8_t*>(&out[0]), padded, &dec, iv3, 0);
    EXPECT_EQ(out, back);
  }
}

TEST_CASE("CBC encryption of 5 bytes writes one zero-padded block; two calls chain like one") {
  AES_KEY key;
  REQUIRE_EQ(AES_set_encrypt_key(Bytes(kSpKey), 128, &key), 0);
  uint8_t iv[16] = {9}, out[16], expect[16] = {'h', 'e', 'l', 'l', 'o'};
  expect[0] ^= 9;
  AES_encrypt(expect, expect, &key);
  AES_cbc_encrypt(reinterpret_cast<const uint8_t*>("hello"), out, 5, &key, iv, 1);
  EXPECT_EQ(Hex(out, 16), Hex(expect, 16));
  EXPECT_EQ(Hex(iv, 16), Hex(expect, 16));

  const std::string in = Pattern(32);
  uint8_t one[32], two[32], iv1[16] = {}, iv2[16] = {};
  AES_cbc_encrypt(Bytes(in), one, 32, &key, iv1, 1);
  AES_cbc_encrypt(Bytes(in), two, 16, &key, iv2, 1);
  AES_cbc_encrypt(Bytes(in) + 16, two + 16, 16, &key, iv2, 1);
  EXPECT_EQ(Hex(two, 32), Hex(one, 32));
}

TEST_CASE("CFB-128 decryption restores the input for any length") {
  AES_KEY key;
  REQUIRE_EQ(AES_set_encrypt_key(Bytes(kFipsKey), 192, &key), 0);
  for (size_t len : {0, 1, 15, 16, 17, 100}) {
    CAPTURE(len);
    const std::string in = Pattern(len);
    std::string out(len, '\0'), back(len, '\0');
    uint8_t iv[16] = {5}, iv2[16] = {5};
    int num = 0, num2 = 0;
    AES_cfb128_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(&out[0]), len, &key, iv, &num, 1);
    AES_cfb128_encrypt(Bytes(out), reinterpret_cast<uint8_t*>(&back[0]), len, &key, iv2, &num2,
                       0);
    EXPECT_EQ(back, in);
    EXPECT_EQ(num, static_cast<int>(len % 16));
  }
}

}  // namespace
