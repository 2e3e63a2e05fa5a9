#include <string.h>

#include <string>

#include "crypto/cipher/cipher.h"
#include "crypto/cipher/rc2.h"
#include "crypto/des/des.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

std::string Pattern(size_t len) {
  std::string s(len, '\0');
  for (size_t i = 0; i < len; ++i) s[i] = static_cast<char>(i * 29 + 5);
  return s;
}

// The cipher over in without padding; key_len and rc2_bits (when not 0)
// are set between attaching and keying.
std::string Run(const EVP_CIPHER* cipher, int enc, const std::string& key,
                const std::string& iv, const std::string& in, int rc2_bits = 0) {
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  REQUIRE(EVP_CipherInit_ex(&ctx, cipher, nullptr, nullptr, nullptr, enc));
  REQUIRE(EVP_CIPHER_CTX_set_key_length(&ctx, static_cast<unsigned>(key.size())));
  if (rc2_bits != 0) REQUIRE(EVP_CIPHER_CTX_ctrl(&ctx, EVP_CTRL_SET_RC2_KEY_BITS, rc2_bits, nullptr));
  REQUIRE(EVP_CipherInit_ex(&ctx, nullptr, nullptr, Bytes(key), iv.empty() ? nullptr : Bytes(iv),
                            -1));
  EVP_CIPHER_CTX_set_padding(&ctx, 0);
  std::string out(in.size() + 8, '\0');
  int n = 0, m = 0;
  REQUIRE(EVP_CipherUpdate(&ctx, reinterpret_cast<uint8_t*>(&out[0]), &n, Bytes(in),
                           static_cast<int>(in.size())));
  REQUIRE(EVP_CipherFinal_ex(&ctx, reinterpret_cast<uint8_t*>(&out[n]), &m));
  EVP_CIPHER_CTX_cleanup(&ctx);
  return out.substr(0, static_cast<size_t>(n + m));
}

std::string HexOf(const std::string& s) { return Hex(s.data(), s.size()); }

TEST_CASE("RC2 gives the RFC 2268 vectors, effective bits set by command 3 before the key") {
  struct Case {
    const char* key;
    int bits;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"0000000000000000", 63, "0000000000000000", "ebb773f993278eff"},
      {"ffffffffffffffff", 64, "ffffffffffffffff", "278b27e42e2f0d49"},
      {"3000000000000000", 64, "1000000000000001", "30649edf9be7d2c2"},
      {"88", 64, "0000000000000000", "61a8a244adacccf0"},
      {"88bca90e90875a", 64, "0000000000000000", "6ccf4308974c267f"},
      {"88bca90e90875a7f0f79c384627bafb2", 64, "0000000000000000", "1a807d272bbe5db1"},
      {"88bca90e90875a7f0f79c384627bafb2", 128, "0000000000000000", "2269552ab0f85ca6"},
      {"88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e", 129,
       "0000000000000000", "5b78d3a43dfff1f1"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.key);
    CAPTURE(c.bits);
    const std::string key = Unhex(c.key), plain = Unhex(c.plain);
    RC2_KEY k;
    RC2_set_key(&k, static_cast<int>(key.size()), Bytes(key), c.bits);
    uint32_t block[2];
    memcpy(block, plain.data(), 8);
    RC2_encrypt(block, &k);
    EXPECT_EQ(Hex(block, 8), c.cipher);
    RC2_decrypt(block, &k);
    EXPECT_EQ(Hex(block, 8), c.plain);
    // Through the cipher layer: a zero IV makes the first CBC block ECB.
    const std::string iv(8, '\0');
    EXPECT_EQ(HexOf(Run(EVP_rc2_cbc(), 1, key, iv, plain, c.bits)), c.cipher);
    EXPECT_EQ(HexOf(Run(EVP_rc2_cbc(), 0, key, iv, Unhex(c.cipher), c.bits)), c.plain);
  }
}

TEST_CASE("RC2 records default to 128 and 40 effective bits; long inputs go in 64 KiB chunks") {
  const std::string key16 = Pattern(16), key5 = Pattern(5), iv = Pattern(8);
  const std::string in = Pattern(65536 + 8);
  for (int bits : {128, 40}) {
    CAPTURE(bits);
    const std::string key = bits == 128 ? key16 : key5;
    const EVP_CIPHER* cipher = bits == 128 ? EVP_rc2_cbc() : EVP_rc2_40_cbc();
    RC2_KEY k;
    RC2_set_key(&k, static_cast<int>(key.size()), Bytes(key), bits);
    std::string expect(in.size(), '\0');
    uint8_t chain[8];
    memcpy(chain, iv.data(), 8);
    RC2_cbc_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(&expect[0]), in.size(), &k, chain, 1);
    EXPECT_EQ(Run(cipher, 1, key, iv, in), expect);
    EXPECT_EQ(Run(cipher, 0, key, iv, expect), in);
  }
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  REQUIRE(EVP_EncryptInit_ex(&ctx, EVP_rc2_cbc(), nullptr, nullptr, nullptr));
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&ctx, 0x10, 0, nullptr), 0);
  EXPECT_EQ(JoinedErrorCodes(), "30:105");
  EVP_CIPHER_CTX_cleanup(&ctx);
}

TEST_CASE("DES records give the known answer; equal triple keys and two-key EDE reduce as expected") {
  const std::string k1 = Unhex("133457799bbcdff1"), k2 = Pattern(8);
  const std::string plain = Unhex("0123456789abcdef");
  EXPECT_EQ(HexOf(Run(EVP_des_ecb(), 1, k1, "", plain)), "85e813540f0ab405");
  EXPECT_EQ(HexOf(Run(EVP_des_ecb(), 0, k1, "", Unhex("85e813540f0ab405"))), HexOf(plain));
  const std::string iv = Pattern(8), in = Pattern(40);
  EXPECT_EQ(Run(EVP_des_ede3_cbc(), 1, k1 + k1 + k1, iv, in), Run(EVP_des_cbc(), 1, k1, iv, in));
  EXPECT_EQ(Run(EVP_des_ede_cbc(), 1, k1 + k2, iv, in),
            Run(EVP_des_ede3_cbc(), 1, k1 + k2 + k1, iv, in));
  DES_key_schedule s1, s2;
  DES_set_key(reinterpret_cast<const DES_cblock*>(k1.data()), &s1);
  DES_set_key(reinterpret_cast<const DES_cblock*>(k2.data()), &s2);
  DES_cblock expect;
  DES_ecb3_encrypt(reinterpret_cast<const DES_cblock*>(plain.data()), &expect, &s1, &s2, &s1, 1);
  EXPECT_EQ(HexOf(Run(EVP_des_ede(), 1, k1 + k2, "", plain)), Hex(expect, 8));
  EXPECT_EQ(Run(EVP_des_ede3_cbc(), 0, k1 + k2 + Pattern(8),  iv,
                Run(EVP_des_ede3_cbc(), 1, k1 + k2 + Pattern(8), iv, in)),
            in);
}

TEST_CASE("RC4 honours a key length set before the key; the null cipher copies") {
  // RFC 6229: the 40-bit key 0102030405, keystream from offset 0.
  const std::string key = Unhex("0102030405");
  EXPECT_EQ(HexOf(Run(EVP_rc4(), 1, key, "", std::string(16, '\0'))),
            "b2396305f03dc027ccc3524a0a1118a8");
  const std::string in = Pattern(33);
  EXPECT_EQ(Run(EVP_enc_null(), 1, "", "", in), in);
  uint8_t buf[4] = {1, 2, 3, 4};
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  REQUIRE(EVP_EncryptInit_ex(&ctx, EVP_enc_null(), nullptr, nullptr, nullptr));
  EXPECT_EQ(EVP_Cipher(&ctx, buf, buf, 4), 1);
  EXPECT_EQ(Hex(buf, 4), "01020304");
  EVP_CIPHER_CTX_cleanup(&ctx);
}

TEST_CASE("the older ciphers' records and lookups") {
  struct Row {
    const EVP_CIPHER* (*getter)(void);
    int nid;
    unsigned block, key, iv;
    uint32_t mode, flags;
  } rows[] = {
      {EVP_des_ecb, 29, 8, 8, 0, 1, 0},         {EVP_des_cbc, 31, 8, 8, 8, 2, 0},
      {EVP_des_ede, 32, 8, 16, 0, 1, 0},        {EVP_des_ede_cbc, 43, 8, 16, 8, 2, 0},
      {EVP_des_ede3_cbc, 44, 8, 24, 8, 2, 0},   {EVP_rc2_cbc, 37, 8, 16, 8, 2, 0x240},
      {EVP_rc2_40_cbc, 98, 8, 5, 8, 2, 0x240},  {EVP_rc4, 5, 1, 16, 0, 0, 0x40},
      {EVP_enc_null, 0, 1, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    CAPTURE(r.nid);
    const EVP_CIPHER* c = r.getter();
    EXPECT_EQ(EVP_CIPHER_nid(c), r.nid);
    EXPECT_EQ(EVP_CIPHER_block_size(c), r.block);
    EXPECT_EQ(EVP_CIPHER_key_length(c), r.key);
    EXPECT_EQ(EVP_CIPHER_iv_length(c), r.iv);
    EXPECT_EQ(EVP_CIPHER_mode(c), r.mode);
    EXPECT_EQ(EVP_CIPHER_flags(c), r.flags);
  }
  EXPECT_EQ(EVP_get_cipherbynid(37), EVP_rc2_cbc());
  EXPECT_EQ(EVP_get_cipherbynid(98), EVP_rc2_40_cbc());
  EXPECT_EQ(EVP_get_cipherbynid(44), EVP_des_ede3_cbc());
  EXPECT_EQ(EVP_get_cipherbynid(43), EVP_des_ede_cbc());
  EXPECT_EQ(EVP_get_cipherbynid(31), EVP_des_cbc());
  EXPECT_EQ(EVP_get_cipherbynid(5), nullptr);
  EXPECT_EQ(EVP_get_cipherbyname("RC4"), EVP_rc4());
  EXPECT_EQ(EVP_get_cipherbyname("des-cbc"), EVP_des_cbc());
  EXPECT_EQ(EVP_get_cipherbyname("DES-EDE3-CBC"), EVP_des_ede3_cbc());
  EXPECT_EQ(EVP_get_cipherbyname("3des"), EVP_des_ede3_cbc());
  EXPECT_EQ(EVP_get_cipherbyname("des-ecb"), nullptr);
}

}  // namespace
