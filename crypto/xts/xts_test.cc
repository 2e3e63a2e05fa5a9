#include "crypto/xts/xts.h"

#include <ctype.h>

#include <string>
#include <vector>

#include "crypto/aes/aesni.h"
#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

// XTS-AES over AES-NI with a key twice the AES key size (data key first).
struct XtsAes {
  XtsAes(const std::string& key, int enc) {
    const int bits = static_cast<int>(key.size() / 2 * 8);
    if (enc) {
      aesni_set_encrypt_key(Bytes(key), bits, &data);
    } else {
      aesni_set_decrypt_key(Bytes(key), bits, &data);
    }
    aesni_set_encrypt_key(Bytes(key) + key.size() / 2, bits, &tweak);
    ctx = {&data, &tweak,
           reinterpret_cast<block128_f>(enc ? aesni_encrypt : aesni_decrypt),
           reinterpret_cast<block128_f>(aesni_encrypt)};
  }
  AES_KEY data, tweak;
  XTS128_CONTEXT ctx;
};

std::string Run(const std::string& key, const std::string& iv, const std::string& in, int enc,
                int* ok = nullptr) {
  XtsAes xts(key, enc);
  std::string out(in.size(), '\x55');
  const int r = CRYPTO_xts128_encrypt(&xts.ctx, Bytes(iv), Bytes(in),
                                      reinterpret_cast<uint8_t*>(out.data()), in.size(), enc);
  if (ok != nullptr) *ok = r;
  return out;
}

TEST_CASE("XTS-AES gives the IEEE 1619 first vector") {
  if (!crypto_test::HasCapabilities(0, kTesselCap1Aesni)) return;
  const std::string key(32, '\0'), iv(16, '\0'), plain(32, '\0');
  const std::string c = Run(key, iv, plain, 1);
  EXPECT_EQ(Hex(c.data(), 32), "917cf69ebd68b2ec9b9fe9a3eadda692cd43d2f59598ed858c02c2652fbf922e");
  EXPECT_EQ(Run(key, iv, c, 0), plain);
}

TEST_CASE("XTS refuses 15 bytes and steals for partial blocks") {
  if (!crypto_test::HasCapabilities(0, kTesselCap1Aesni)) return;
  const std::string key = testing::RandomBytes(64, 1);
  const std::string iv = testing::RandomBytes(16, 2);
  int ok = 1;
  const std::string short_out = Run(key, iv, std::string(15, 'a'), 1, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(short_out, std::string(15, '\x55'));

  for (size_t len : {16, 17, 31, 32, 33, 129, 255, 256}) {
    CAPTURE(len);
    const std::string plain = testing::RandomBytes(len, static_cast<uint32_t>(len));
    const std::string c = Run(key, iv, plain, 1, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT(c != plain);
    EXPECT_EQ(Run(key, iv, c, 0, &ok), plain);
    EXPECT_EQ(ok, 1);
    const size_t whole = len / 16 * 16;
    if (len % 16 != 0) {
      // The partial block's output is the head of what the last whole
      // block alone encrypts to; the whole blocks before it are unchanged.
      const std::string alone = Run(key, iv, plain.substr(0, whole), 1);
      EXPECT_EQ(c.substr(whole), alone.substr(whole - 16, len - whole));
      EXPECT_EQ(c.substr(0, whole - 16), alone.substr(0, whole - 16));
    }
    // In place.
    std::string buf = plain;
    XtsAes enc(key, 1);
    CRYPTO_xts128_encrypt(&enc.ctx, Bytes(iv), Bytes(buf), reinterpret_cast<uint8_t*>(buf.data()),
                          len, 1);
    EXPECT(buf == c);
  }
}

}  // namespace

namespace {

// One data unit through the cipher layer; "<fail>" when refused.
std::string Through(EVP_CIPHER_CTX* ctx, const std::string& in) {
  std::string out(in.size(), 0);
  int n = 0;
  if (!EVP_EncryptUpdate(ctx, reinterpret_cast<uint8_t*>(out.data()), &n, Bytes(in),
                         static_cast<int>(in.size()))) {
    return "<fail>";
  }
  return out.substr(0, static_cast<size_t>(n));
}

TEST_CASE("AES-256-XTS through the cipher layer is the XTS mode over AES-256") {
  const std::string key = testing::RandomBytes(64, 11);
  const std::string iv = testing::RandomBytes(16, 12);
  const std::string plain = testing::RandomBytes(100, 13);

  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  REQUIRE(EVP_EncryptInit_ex(&ctx, EVP_aes_256_xts(), nullptr, Bytes(key), Bytes(iv)) == 1);
  const std::string c = Through(&ctx, plain);
  if (crypto_test::HasCapabilities(0, kTesselCap1Aesni)) EXPECT(c == Run(key, iv, plain, 1));
  // The tweak does not advance: each update is its own data unit.
  EXPECT(Through(&ctx, plain) == c);
  EXPECT_EQ(Through(&ctx, plain.substr(0, 15)), "<fail>");

  // A copy encrypts with its own schedules, also once the original is gone.
  EVP_CIPHER_CTX copy;
  EVP_CIPHER_CTX_init(&copy);
  REQUIRE(EVP_CIPHER_CTX_copy(&copy, &ctx) == 1);
  EVP_CIPHER_CTX_cleanup(&ctx);
  EXPECT(Through(&copy, plain) == c);
  EVP_CIPHER_CTX_cleanup(&copy);

  // Key and IV in separate calls; the key alone is not enough.
  EVP_CIPHER_CTX split;
  EVP_CIPHER_CTX_init(&split);
  REQUIRE(EVP_EncryptInit_ex(&split, EVP_aes_256_xts(), nullptr, Bytes(key), nullptr) == 1);
  EXPECT_EQ(Through(&split, plain), "<fail>");
  REQUIRE(EVP_EncryptInit_ex(&split, nullptr, nullptr, nullptr, Bytes(iv)) == 1);
  EXPECT(Through(&split, plain) == c);
  EVP_CIPHER_CTX_cleanup(&split);

  EVP_CIPHER_CTX dec;
  EVP_CIPHER_CTX_init(&dec);
  REQUIRE(EVP_DecryptInit_ex(&dec, EVP_aes_256_xts(), nullptr, Bytes(key), Bytes(iv)) == 1);
  std::string back(c.size(), 0);
  int n = 0;
  REQUIRE(EVP_DecryptUpdate(&dec, reinterpret_cast<uint8_t*>(back.data()), &n, Bytes(c),
                            static_cast<int>(c.size())) == 1);
  EXPECT(back == plain);
  EVP_CIPHER_CTX_cleanup(&dec);
}

struct CipherListing {
  std::vector<std::string> names;
  std::vector<const EVP_CIPHER*> ciphers;
  void* arg_seen = nullptr;
  bool alias_null = true;
};

TEST_CASE("The cipher list names 16 ciphers in upper then lower case") {
  CipherListing listing;
  EVP_CIPHER_do_all_sorted(
      [](const EVP_CIPHER* cipher, const char* name, const char* alias, void* arg) {
        CipherListing* l = static_cast<CipherListing*>(arg);
        l->names.push_back(name);
        l->ciphers.push_back(cipher);
        l->arg_seen = arg;
        l->alias_null = l->alias_null && alias == nullptr;
      },
      &listing);
  REQUIRE(listing.names.size() == 32);
  EXPECT(listing.alias_null);
  EXPECT(listing.arg_seen == &listing);
  EXPECT_EQ(listing.names[0], "AES-128-CBC");
  EXPECT_EQ(listing.names[8], "AES-256-XTS");
  EXPECT_EQ(listing.names[15], "RC4");
  EXPECT_EQ(listing.names[16], "aes-128-cbc");
  EXPECT_EQ(listing.names[31], "rc4");
  EXPECT(listing.ciphers[8] == EVP_aes_256_xts());
  EXPECT(listing.ciphers[15] == EVP_rc4());
  for (size_t i = 0; i < 16; i++) {
    CAPTURE(i);
    EXPECT(listing.ciphers[i] == listing.ciphers[i + 16]);
    std::string lower = listing.names[i];
    for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(listing.names[i + 16], lower);
  }
}

}  // namespace
