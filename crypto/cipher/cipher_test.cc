#include "crypto/cipher/cipher.h"

#include <string.h>

#include <string>
#include <vector>

#include "crypto/aes/aes.h"
#include "crypto/sha/sha.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::HasCapabilities;
using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::ScopedCapabilities;
using crypto_test::Unhex;

const std::string kKey = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
const std::string kIv = Unhex("000102030405060708090a0b0c0d0e0f");

std::string Pattern(size_t len) {
  std::string s(len, '\0');
  for (size_t i = 0; i < len; ++i) s[i] = static_cast<char>(i * 13 + 1);
  return s;
}

// The whole of in through update (in pieces of step bytes) and final;
// "error" with the error codes when a call fails.
std::string Run(EVP_CIPHER_CTX* ctx, const std::string& in, size_t step = 0) {
  std::string out(in.size() + 32, '\0');
  auto* o = reinterpret_cast<uint8_t*>(&out[0]);
  int total = 0;
  if (step == 0) step = in.empty() ? 1 : in.size();
  for (size_t at = 0; at < in.size(); at += step) {
    int n = 0;
    const int len = static_cast<int>(std::min(step, in.size() - at));
    if (!EVP_CipherUpdate(ctx, o + total, &n, Bytes(in) + at, len)) {
      return "error " + JoinedErrorCodes();
    }
    total += n;
  }
  int n = 0;
  if (!EVP_CipherFinal_ex(ctx, o + total, &n)) return "error " + JoinedErrorCodes();
  return out.substr(0, static_cast<size_t>(total + n));
}

std::string Crypt(const EVP_CIPHER* cipher, int enc, const std::string& key,
                  const std::string& iv, const std::string& in, bool padding = true,
                  size_t step = 0) {
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  REQUIRE(EVP_CipherInit_ex(&ctx, cipher, nullptr, Bytes(key),
                            iv.empty() ? nullptr : Bytes(iv), enc));
  EVP_CIPHER_CTX_set_padding(&ctx, padding);
  std::string out = Run(&ctx, in, step);
  EVP_CIPHER_CTX_cleanup(&ctx);
  return out;
}

// Runs body on the AES-NI records and on the portable ones, the latter
// with the SSSE3 kernels and with the table kernels (each where the
// processor has what it needs).
template <typename Body>
void ForEachAesPath(Body body) {
  SUBCASE("portable, tables") {
    ScopedCapabilities caps(TESSEL_ia32cap_P[0],
                            TESSEL_ia32cap_P[1] & ~(kTesselCap1Aesni | kTesselCap1Ssse3));
    body();
  }
  if (HasCapabilities(0, kTesselCap1Ssse3)) {
    SUBCASE("portable, SSSE3") {
      ScopedCapabilities caps(TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1] & ~kTesselCap1Aesni);
      body();
    }
  }
  if (HasCapabilities(0, kTesselCap1Aesni)) {
    SUBCASE("AES-NI") { body(); }
  }
}

TEST_CASE("AES-128-CBC of nothing is one block of 16s and decrypts to nothing") {
  ForEachAesPath([] {
    const std::string sealed = Crypt(EVP_aes_128_cbc(), 1, kKey, kIv, "");
    REQUIRE_EQ(sealed.size(), 16u);
    uint8_t block[16];
    AES_KEY dec;
    AES_set_decrypt_key(Bytes(kKey), 128, &dec);
    AES_decrypt(Bytes(sealed), block, &dec);
    for (int i = 0; i < 16; ++i) block[i] ^= static_cast<uint8_t>(kIv[i]);
    EXPECT_EQ(Hex(block, 16), "10101010101010101010101010101010");
    EXPECT_EQ(Crypt(EVP_aes_128_cbc(), 0, kKey, kIv, sealed), "");
  });
}

TEST_CASE("the AES ciphers give the SP 800-38A and FIPS 197 vectors on every path") {
  const std::string plain = Unhex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string fips_key =
      Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const std::string fips_plain = Unhex("00112233445566778899aabbccddeeff");
  struct Case {
    const char* name;
    const EVP_CIPHER* (*getter)(void);
    std::string key, iv, in;
    const char* out;
  };
  const Case cases[] = {
      {"ECB-128", EVP_aes_128_ecb, kKey, "", plain,
       "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
       "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
      {"CBC-128", EVP_aes_128_cbc, kKey, kIv, plain,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"CTR-128", EVP_aes_128_ctr, kKey, Unhex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"), plain,
       "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
       "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"},
      {"OFB-128", EVP_aes_128_ofb, kKey, kIv, plain,
       "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
       "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
      {"ECB-128 FIPS", EVP_aes_128_ecb, fips_key.substr(0, 16), "", fips_plain,
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"ECB-192 FIPS", EVP_aes_192_ecb, fips_key.substr(0, 24), "", fips_plain,
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"ECB-256 FIPS", EVP_aes_256_ecb, fips_key, "", fips_plain,
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  ForEachAesPath([&] {
    for (const Case& c : cases) {
      CAPTURE(c.name);
      for (size_t step : {0, 1, 7, 16}) {
        CAPTURE(step);
        const std::string out = Crypt(c.getter(), 1, c.key, c.iv, c.in, false, step);
        EXPECT_EQ(Hex(out.data(), out.size()), c.out);
        EXPECT_EQ(Crypt(c.getter(), 0, c.key, c.iv, Unhex(c.out), false, step), c.in);
      }
    }
  });
}

TEST_CASE("192- and 256-bit CBC, CTR and OFB agree between the AES-NI and portable records") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;  // one path only here
  const std::string key = Pattern(32), in = Pattern(1000);
  const EVP_CIPHER* (*getters[])(void) = {EVP_aes_192_cbc, EVP_aes_192_ctr, EVP_aes_256_cbc,
                                          EVP_aes_256_ctr, EVP_aes_256_ofb, EVP_aes_192_ecb,
                                          EVP_aes_256_ecb};
  for (auto getter : getters) {
    CAPTURE(EVP_CIPHER_nid(getter()));
    const std::string ni = Crypt(getter(), 1, key, kIv, in, true, 100);
    std::string portable;
    {
      ScopedCapabilities caps(TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1] & ~kTesselCap1Aesni);
      portable = Crypt(getter(), 1, key, kIv, in, true, 100);
      EXPECT_EQ(Crypt(getter(), 0, key, kIv, ni, true, 33), in);
    }
    EXPECT_EQ(Hex(ni.data(), ni.size()), Hex(portable.data(), portable.size()));
  }
}

TEST_CASE("the getters return the AES-NI or portable record by the capability vector") {
  const EVP_CIPHER* portable;
  {
    ScopedCapabilities caps(TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1] & ~kTesselCap1Aesni);
    portable = EVP_aes_128_cbc();
    EXPECT_EQ(EVP_has_aes_hardware(), 0);
  }
  {
    ScopedCapabilities caps(TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1] | kTesselCap1Aesni);
    EXPECT_NE(EVP_aes_128_cbc(), portable);
  }
  struct Row {
    const EVP_CIPHER* (*getter)(void);
    int nid;
    unsigned block, key, iv;
    uint32_t mode, flags;
  };
  const Row rows[] = {
      {EVP_aes_128_ecb, 418, 16, 16, 0, 1, 0},   {EVP_aes_128_cbc, 419, 16, 16, 16, 2, 0},
      {EVP_aes_128_ofb, 420, 1, 16, 16, 4, 0},   {EVP_aes_128_ctr, 904, 1, 16, 16, 5, 0},
      {EVP_aes_128_gcm, 895, 1, 16, 12, 6, 0x1f80}, {EVP_aes_192_ecb, 422, 16, 24, 0, 1, 0},
      {EVP_aes_192_cbc, 423, 16, 24, 16, 2, 0},  {EVP_aes_192_ctr, 905, 1, 24, 16, 5, 0},
      {EVP_aes_192_gcm, 898, 1, 24, 12, 6, 0x1f80}, {EVP_aes_256_ecb, 426, 16, 32, 0, 1, 0},
      {EVP_aes_256_cbc, 427, 16, 32, 16, 2, 0},  {EVP_aes_256_ofb, 428, 1, 32, 16, 4, 0},
      {EVP_aes_256_ctr, 906, 1, 32, 16, 5, 0},   {EVP_aes_256_gcm, 901, 1, 32, 12, 6, 0x1f80},
  };
  for (const Row& r : rows) {
    CAPTURE(r.nid);
    for (bool aesni : {false, true}) {
      ScopedCapabilities caps(TESSEL_ia32cap_P[0],
                              aesni ? TESSEL_ia32cap_P[1] | kTesselCap1Aesni
                                    : TESSEL_ia32cap_P[1] & ~kTesselCap1Aesni);
      const EVP_CIPHER* c = r.getter();
      EXPECT_EQ(EVP_CIPHER_nid(c), r.nid);
      EXPECT_EQ(EVP_CIPHER_block_size(c), r.block);
      EXPECT_EQ(EVP_CIPHER_key_length(c), r.key);
      EXPECT_EQ(EVP_CIPHER_iv_length(c), r.iv);
      EXPECT_EQ(EVP_CIPHER_mode(c), r.mode);
      EXPECT_EQ(EVP_CIPHER_flags(c), r.flags);
    }
  }
}

TEST_CASE("padding errors: bad pad bytes, a ragged final block, padding off") {
  ERR_clear_error();
  // Encrypt without padding blocks whose last bytes make bad padding.
  struct Case {
    const char* name;
    std::string last_block;
  };
  std::string zero_end(16, 'a');
  zero_end[15] = 0;
  std::string too_big(16, 'a');
  too_big[15] = 17;
  std::string mismatch(16, 3);
  mismatch[13] = 4;
  const Case cases[] = {{"ends in 0", zero_end}, {"above block size", too_big},
                        {"pad bytes differ", mismatch}};
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const std::string sealed = Crypt(EVP_aes_128_cbc(), 1, kKey, kIv, c.last_block, false);
    EXPECT_EQ(Crypt(EVP_aes_128_cbc(), 0, kKey, kIv, sealed), "error 30:101");
  }
  const std::string sealed = Crypt(EVP_aes_128_cbc(), 1, kKey, kIv, "hello");
  EXPECT_EQ(Crypt(EVP_aes_128_cbc(), 0, kKey, kIv, sealed.substr(0, 15)), "error 30:123");
  EXPECT_EQ(Crypt(EVP_aes_128_cbc(), 0, kKey, kIv, ""), "error 30:123");
  EXPECT_EQ(Crypt(EVP_aes_128_cbc(), 0, kKey, kIv, sealed.substr(0, 15), false),
            "error 30:106");
  EXPECT_EQ(Crypt(EVP_aes_128_cbc(), 1, kKey, kIv, "hello", false), "error 30:106");
  // Padding with a full block of 16 is accepted.
  EXPECT_EQ(Crypt(EVP_aes_128_cbc(), 0, kKey, kIv, Crypt(EVP_aes_128_cbc(), 1, kKey, kIv,
                                                             Pattern(32))),
            Pattern(32));
}

TEST_CASE("byte-at-a-time updates give output only when blocks complete, decryption a block late") {
  EVP_CIPHER_CTX enc, dec;
  EVP_CIPHER_CTX_init(&enc);
  EVP_CIPHER_CTX_init(&dec);
  REQUIRE(EVP_EncryptInit_ex(&enc, EVP_aes_128_cbc(), nullptr, Bytes(kKey), Bytes(kIv)));
  REQUIRE(EVP_DecryptInit_ex(&dec, EVP_aes_128_cbc(), nullptr, Bytes(kKey), Bytes(kIv)));
  const std::string in = Pattern(40);
  std::string sealed;
  for (size_t i = 0; i < in.size(); ++i) {
    uint8_t out[32];
    int n = -1;
    REQUIRE(EVP_EncryptUpdate(&enc, out, &n, Bytes(in) + i, 1));
    EXPECT_EQ(n, (i % 16 == 15) ? 16 : 0);
    sealed.append(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  }
  uint8_t out[48];
  int n;
  REQUIRE(EVP_EncryptFinal_ex(&enc, out, &n));
  EXPECT_EQ(n, 16);
  sealed.append(reinterpret_cast<char*>(out), 16);
  REQUIRE_EQ(sealed.size(), 48u);
  std::string opened;
  for (size_t i = 0; i < sealed.size(); ++i) {
    n = -1;
    REQUIRE(EVP_DecryptUpdate(&dec, out, &n, Bytes(sealed) + i, 1));
    // Block k comes out when the first byte of block k + 1 arrives.
    EXPECT_EQ(n, (i == 16 || i == 32) ? 16 : 0);
    opened.append(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  }
  REQUIRE(EVP_DecryptFinal_ex(&dec, out, &n));
  EXPECT_EQ(n, 8);
  opened.append(reinterpret_cast<char*>(out), 8);
  EXPECT_EQ(opened, in);
  // Negative and zero lengths.
  n = 5;
  EXPECT_EQ(EVP_EncryptUpdate(&enc, out, &n, Bytes(in), -1), 0);
  EXPECT_EQ(n, 0);
  n = 5;
  EXPECT_EQ(EVP_DecryptUpdate(&dec, out, &n, Bytes(in), 0), 1);
  EXPECT_EQ(n, 0);
  EVP_CIPHER_CTX_cleanup(&enc);
  EVP_CIPHER_CTX_cleanup(&dec);
}

TEST_CASE("re-init restarts CBC from the saved IV and continues the CTR counter") {
  for (bool cbc : {true, false}) {
    CAPTURE(cbc);
    const EVP_CIPHER* cipher = cbc ? EVP_aes_128_cbc() : EVP_aes_128_ctr();
    EVP_CIPHER_CTX ctx;
    EVP_CIPHER_CTX_init(&ctx);
    REQUIRE(EVP_EncryptInit_ex(&ctx, cipher, nullptr, Bytes(kKey), Bytes(kIv)));
    EVP_CIPHER_CTX_set_padding(&ctx, 0);
    const std::string zeros(32, '\0');
    const std::string first = Run(&ctx, zeros);
    REQUIRE(EVP_EncryptInit_ex(&ctx, nullptr, nullptr, nullptr, nullptr));
    const std::string second = Run(&ctx, zeros);
    const std::string both = Crypt(cipher, 1, kKey, kIv, zeros + zeros, false);
    if (cbc) {
      EXPECT_EQ(Hex(second.data(), 32), Hex(first.data(), 32));
    } else {
      EXPECT_EQ(Hex(second.data(), 32), Hex(both.data() + 32, 32));
    }
    EVP_CIPHER_CTX_cleanup(&ctx);
  }
}

TEST_CASE("CTR with a counter ending FF FF FF FF carries into byte 11 on every path") {
  const std::string iv = Unhex("000102030405060708090a0bffffffff");
  ForEachAesPath([&] {
    const std::string ks = Crypt(EVP_aes_128_ctr(), 1, kKey, iv, std::string(48, '\0'));
    // Block 1 is E(counter with byte 11 incremented, low word zero).
    uint8_t expect[16];
    AES_KEY key;
    AES_set_encrypt_key(Bytes(kKey), 128, &key);
    const std::string next = Unhex("000102030405060708090a0c00000000");
    AES_encrypt(Bytes(next), expect, &key);
    EXPECT_EQ(Hex(ks.data() + 16, 16), Hex(expect, 16));
  });
}

TEST_CASE("cipher lookups by name and identifier") {
  EXPECT_EQ(EVP_get_cipherbyname("AES-128-CBC"), EVP_aes_128_cbc());
  EXPECT_EQ(EVP_get_cipherbyname("aes-256-ctr"), EVP_aes_256_ctr());
  EXPECT_EQ(EVP_get_cipherbyname("Aes-128-Ecb"), EVP_aes_128_ecb());
  EXPECT_EQ(EVP_get_cipherbyname("aes-192-cbc"), nullptr);
  EXPECT_EQ(EVP_get_cipherbyname("aes-128-gcm"), nullptr);
  EXPECT_EQ(EVP_get_cipherbyname("aes-128-ofb"), nullptr);
  EXPECT_EQ(EVP_get_cipherbynid(419), EVP_aes_128_cbc());
  EXPECT_EQ(EVP_get_cipherbynid(423), EVP_aes_192_cbc());
  EXPECT_EQ(EVP_get_cipherbynid(427), EVP_aes_256_cbc());
  EXPECT_EQ(EVP_get_cipherbynid(418), nullptr);
  EXPECT_EQ(EVP_get_cipherbynid(895), nullptr);
  EXPECT_EQ(EVP_add_cipher_alias("a", "b"), 1);
}

TEST_CASE("context errors: no cipher, no ctrl, unknown command, copy of an empty context") {
  ERR_clear_error();
  EVP_CIPHER_CTX ctx, other;
  EVP_CIPHER_CTX_init(&ctx);
  EVP_CIPHER_CTX_init(&other);
  EXPECT_EQ(EVP_EncryptInit_ex(&ctx, nullptr, nullptr, Bytes(kKey), nullptr), 0);
  EXPECT_EQ(JoinedErrorCodes(), "30:114");
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&ctx, 0x10, 16, nullptr), 0);
  EXPECT_EQ(JoinedErrorCodes(), "30:114");
  EXPECT_EQ(EVP_CIPHER_CTX_copy(&other, &ctx), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_copy(&other, nullptr), 0);
  EXPECT_EQ(JoinedErrorCodes(), "30:108 30:108");
  REQUIRE(EVP_EncryptInit_ex(&ctx, EVP_aes_128_cbc(), nullptr, Bytes(kKey), Bytes(kIv)));
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&ctx, 0x10, 16, nullptr), 0);
  EXPECT_EQ(JoinedErrorCodes(), "30:104");
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(&ctx, 16), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(&ctx, 24), 0);
  EXPECT_EQ(JoinedErrorCodes(), "30:110");
  REQUIRE(EVP_EncryptInit_ex(&ctx, EVP_aes_128_gcm(), nullptr, Bytes(kKey), nullptr));
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&ctx, 0x55, 0, nullptr), 0);
  EXPECT_EQ(JoinedErrorCodes(), "30:105");
  EVP_CIPHER_CTX_cleanup(&ctx);
}

TEST_CASE("attaching a new cipher clears app data and turns padding back on") {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  REQUIRE(ctx != nullptr);
  REQUIRE(EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, Bytes(kKey), Bytes(kIv)));
  int marker;
  EVP_CIPHER_CTX_set_app_data(ctx, &marker);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  REQUIRE(EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, Bytes(kIv)));
  EXPECT_EQ(EVP_CIPHER_CTX_get_app_data(ctx), &marker);
  REQUIRE(EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, Bytes(Pattern(32)), Bytes(kIv)));
  EXPECT_EQ(EVP_CIPHER_CTX_get_app_data(ctx), nullptr);
  EXPECT_EQ(EVP_CIPHER_CTX_key_length(ctx), 32u);
  EXPECT_EQ(EVP_CIPHER_CTX_nid(ctx), 427);
  EXPECT_EQ(EVP_CIPHER_CTX_mode(ctx), 2u);
  EXPECT_EQ(Run(ctx, "").size(), 16u);  // padded again
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_CTX_free(nullptr);
}

TEST_CASE("EVP_BytesToKey takes key and IV from successive digests") {
  const std::string password = "secret";
  uint8_t d1[20], d2[20], d3[20];
  SHA1(Bytes(password), password.size(), d1);
  std::string chained = std::string(reinterpret_cast<char*>(d1), 20) + password;
  SHA1(Bytes(chained), chained.size(), d2);
  chained = std::string(reinterpret_cast<char*>(d2), 20) + password;
  SHA1(Bytes(chained), chained.size(), d3);
  uint8_t key[32], iv[16];
  EXPECT_EQ(EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), nullptr, Bytes(password),
                           password.size(), 1, key, iv),
            32);
  EXPECT_EQ(Hex(key, 32), Hex(d1, 20) + Hex(d2, 12));
  EXPECT_EQ(Hex(iv, 16), Hex(d2 + 12, 8) + Hex(d3, 8));
  EXPECT_EQ(EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), nullptr, nullptr, 0, 1, key, iv), 32);

  // A salt and count 3: D1 = H(H(H(password || salt))).
  const std::string salt = "saltsalt";
  uint8_t h[20];
  const std::string first = password + salt;
  SHA1(Bytes(first), first.size(), h);
  SHA1(h, 20, h);
  SHA1(h, 20, h);
  uint8_t key16[16];
  EXPECT_EQ(EVP_BytesToKey(EVP_aes_128_ecb(), EVP_sha1(), Bytes(salt), Bytes(password),
                           password.size(), 3, key16, nullptr),
            16);
  EXPECT_EQ(Hex(key16, 16), Hex(h, 16));
}

// A cipher whose command 0 refuses: attaching it fails.
int RefusingCtrl(EVP_CIPHER_CTX*, int, int, void*) { return 0; }

TEST_CASE("a cipher refusing command 0 is not attached and leaves nothing behind") {
  EVP_CIPHER refusing{};
  refusing.nid = 1;
  refusing.block_size = 16;
  refusing.state_size = 64;
  refusing.flags = EVP_CIPH_ECB_MODE | EVP_CIPH_CTRL_INIT;
  refusing.ctrl = RefusingCtrl;
  ERR_clear_error();
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  EXPECT_EQ(EVP_EncryptInit_ex(&ctx, &refusing, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(JoinedErrorCodes(), "30:107");
  EXPECT_EQ(ctx.cipher, nullptr);
  EXPECT_EQ(ctx.cipher_state, nullptr);
  // The context takes another cipher afterwards (the sanitizer run checks
  // that nothing leaked).
  REQUIRE(EVP_EncryptInit_ex(&ctx, EVP_aes_128_cbc(), nullptr, Bytes(kKey), Bytes(kIv)));
  EVP_CIPHER_CTX_cleanup(&ctx);
}

}  // namespace
