#include <string.h>

#include <string>

#include "crypto/cipher/aead.h"
#include "crypto/cipher/cipher.h"
#include "crypto/cipher/tls_cbc.h"
#include "crypto/hmac/hmac.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

std::string Pattern(size_t len, int mul = 17) {
  std::string s(len, '\0');
  for (size_t i = 0; i < len; ++i) s[i] = static_cast<char>(i * mul + 3);
  return s;
}

struct Record {
  const char* name;
  const EVP_AEAD* (*getter)(void);
  bool ssl3;
};

const Record kRecords[] = {
    {"rc4_md5_tls", EVP_aead_rc4_md5_tls, false},
    {"rc4_sha1_tls", EVP_aead_rc4_sha1_tls, false},
    {"aes_128_cbc_sha1_tls", EVP_aead_aes_128_cbc_sha1_tls, false},
    {"aes_128_cbc_sha1_tls_implicit_iv", EVP_aead_aes_128_cbc_sha1_tls_implicit_iv, false},
    {"aes_128_cbc_sha256_tls", EVP_aead_aes_128_cbc_sha256_tls, false},
    {"aes_256_cbc_sha1_tls", EVP_aead_aes_256_cbc_sha1_tls, false},
    {"aes_256_cbc_sha1_tls_implicit_iv", EVP_aead_aes_256_cbc_sha1_tls_implicit_iv, false},
    {"aes_256_cbc_sha256_tls", EVP_aead_aes_256_cbc_sha256_tls, false},
    {"aes_256_cbc_sha384_tls", EVP_aead_aes_256_cbc_sha384_tls, false},
    {"des_ede3_cbc_sha1_tls", EVP_aead_des_ede3_cbc_sha1_tls, false},
    {"des_ede3_cbc_sha1_tls_implicit_iv", EVP_aead_des_ede3_cbc_sha1_tls_implicit_iv, false},
    {"null_sha1_tls", EVP_aead_null_sha1_tls, false},
    {"rc4_md5_ssl3", EVP_aead_rc4_md5_ssl3, true},
    {"rc4_sha1_ssl3", EVP_aead_rc4_sha1_ssl3, true},
    {"aes_128_cbc_sha1_ssl3", EVP_aead_aes_128_cbc_sha1_ssl3, true},
    {"aes_256_cbc_sha1_ssl3", EVP_aead_aes_256_cbc_sha1_ssl3, true},
    {"des_ede3_cbc_sha1_ssl3", EVP_aead_des_ede3_cbc_sha1_ssl3, true},
    {"null_sha1_ssl3", EVP_aead_null_sha1_ssl3, true},
};

// A pair of contexts, one per direction, under the same key.
struct Pair {
  Pair(const EVP_AEAD* aead, const std::string& key) {
    REQUIRE(EVP_AEAD_CTX_init_with_direction(&seal, aead, Bytes(key), key.size(), 0,
                                             evp_aead_seal));
    REQUIRE(EVP_AEAD_CTX_init_with_direction(&open, aead, Bytes(key), key.size(), 0,
                                             evp_aead_open));
  }
  ~Pair() {
    EVP_AEAD_CTX_cleanup(&seal);
    EVP_AEAD_CTX_cleanup(&open);
  }
  EVP_AEAD_CTX seal, open;
};

std::string SealWith(EVP_AEAD_CTX* ctx, const std::string& nonce, const std::string& in,
                     const std::string& ad) {
  std::string out(in.size() + EVP_AEAD_max_overhead(ctx->aead), '\0');
  size_t n = 0;
  if (!EVP_AEAD_CTX_seal(ctx, reinterpret_cast<uint8_t*>(&out[0]), &n, out.size(), Bytes(nonce),
                         nonce.size(), Bytes(in), in.size(), Bytes(ad), ad.size())) {
    return "error " + JoinedErrorCodes();
  }
  return out.substr(0, n);
}

std::string OpenWith(EVP_AEAD_CTX* ctx, const std::string& nonce, const std::string& in,
                     const std::string& ad) {
  std::string out(in.size(), '\0');
  size_t n = 0;
  if (!EVP_AEAD_CTX_open(ctx, reinterpret_cast<uint8_t*>(&out[0]), &n, out.size(), Bytes(nonce),
                         nonce.size(), Bytes(in), in.size(), Bytes(ad), ad.size())) {
    return "error " + JoinedErrorCodes();
  }
  return out.substr(0, n);
}

TEST_CASE("every record AEAD opens what it seals, record after record, and needs a direction") {
  for (const Record& r : kRecords) {
    CAPTURE(r.name);
    const EVP_AEAD* aead = r.getter();
    const std::string key = Pattern(EVP_AEAD_key_length(aead));
    const std::string ad = Pattern(r.ssl3 ? 9 : 11, 5);
    const std::string nonce = Pattern(EVP_AEAD_nonce_length(aead), 7);
    Pair pair(aead, key);
    for (size_t len : {0, 1, 15, 16, 100, 1000}) {
      CAPTURE(len);
      const std::string plain = Pattern(len, 3);
      const std::string sealed = SealWith(&pair.seal, nonce, plain, ad);
      REQUIRE(sealed.rfind("error", 0) == std::string::npos);
      EXPECT_LE(sealed.size(), len + EVP_AEAD_max_overhead(aead));
      EXPECT_EQ(OpenWith(&pair.open, nonce, sealed, ad), plain);
    }
    EXPECT_EQ(SealWith(&pair.open, nonce, "x", ad), "error 30:112");
    EXPECT_EQ(OpenWith(&pair.seal, nonce, std::string(64, 'x'), ad), "error 30:112");
    EXPECT_EQ(SealWith(&pair.seal, nonce, "x", ad + "!"), "error 30:109");
    EVP_AEAD_CTX ctx;
    EXPECT_EQ(EVP_AEAD_CTX_init(&ctx, aead, Bytes(key), key.size(), 0), 0);
    EXPECT_EQ(JoinedErrorCodes(), "30:124");
  }
}

// The AES-128-CBC-SHA1 TLS key: MAC key, cipher key.
const std::string kMacKey = Pattern(20, 11);
const std::string kAesKey = Pattern(16, 13);
const std::string kIv = Pattern(16, 19);
const std::string kAd = Pattern(11, 23);

// Raw AES-128-CBC without padding.
std::string Cbc(int enc, const std::string& in, const std::string& key = kAesKey,
                const std::string& iv = kIv) {
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  REQUIRE(EVP_CipherInit_ex(&ctx, EVP_aes_128_cbc(), nullptr, Bytes(key), Bytes(iv), enc));
  EVP_CIPHER_CTX_set_padding(&ctx, 0);
  std::string out(in.size(), '\0');
  int n = 0;
  REQUIRE(EVP_CipherUpdate(&ctx, reinterpret_cast<uint8_t*>(&out[0]), &n, Bytes(in),
                           static_cast<int>(in.size())));
  EVP_CIPHER_CTX_cleanup(&ctx);
  return out;
}

std::string TlsMac(const std::string& ad, const std::string& data) {
  std::string input = ad;
  input += static_cast<char>(data.size() >> 8);
  input += static_cast<char>(data.size());
  input += data;
  uint8_t mac[20];
  unsigned len;
  HMAC(EVP_sha1(), kMacKey.data(), kMacKey.size(), Bytes(input), input.size(), mac, &len);
  return std::string(reinterpret_cast<char*>(mac), 20);
}

TEST_CASE("a TLS CBC seal of nothing is the MAC and 12 bytes of 11") {
  EVP_AEAD_CTX ctx;
  const std::string key = kMacKey + kAesKey;
  REQUIRE(EVP_AEAD_CTX_init_with_direction(&ctx, EVP_aead_aes_128_cbc_sha1_tls(), Bytes(key),
                                           key.size(), 0, evp_aead_seal));
  const std::string sealed = SealWith(&ctx, kIv, "", kAd);
  REQUIRE_EQ(sealed.size(), 32u);
  const std::string plain = Cbc(0, sealed);
  EXPECT_EQ(Hex(plain.data(), 20), Hex(TlsMac(kAd, "").data(), 20));
  EXPECT_EQ(plain.substr(20), std::string(12, '\x0b'));
  EVP_AEAD_CTX_cleanup(&ctx);
}

TEST_CASE("an SSL 3.0 CBC seal of nothing pads with 11 zero bytes and 11") {
  EVP_AEAD_CTX ctx;
  const std::string key = kMacKey + kAesKey + kIv;
  REQUIRE(EVP_AEAD_CTX_init_with_direction(&ctx, EVP_aead_aes_128_cbc_sha1_ssl3(), Bytes(key),
                                           key.size(), 0, evp_aead_seal));
  const std::string sealed = SealWith(&ctx, "", "", kAd.substr(0, 9));
  REQUIRE_EQ(sealed.size(), 32u);
  EXPECT_EQ(Cbc(0, sealed).substr(20), std::string(11, '\0') + "\x0b");
  // The next record chains from the last ciphertext block.
  const uint8_t* iv;
  size_t iv_len;
  REQUIRE(EVP_AEAD_CTX_get_iv(&ctx, &iv, &iv_len));
  EXPECT_EQ(Hex(iv, iv_len), Hex(sealed.data() + 16, 16));
  EXPECT_EQ(SealWith(&ctx, "x", "", kAd.substr(0, 9)), "error 30:113");
  EVP_AEAD_CTX_cleanup(&ctx);
}

TEST_CASE("255 padding bytes open under TLS and fail under SSL 3.0; bad padding and MAC look alike") {
  // 12 bytes of data and a 20-byte MAC leave room for whole blocks.
  const std::string data = "record data!";
  // TLS: data, MAC, 256 bytes of 255, in one CBC run.
  std::string plain = data + TlsMac(kAd, data);
  plain += std::string(256, '\xff');
  REQUIRE_EQ(plain.size() % 16, 0u);
  {
    EVP_AEAD_CTX ctx;
    const std::string key = kMacKey + kAesKey;
    REQUIRE(EVP_AEAD_CTX_init_with_direction(&ctx, EVP_aead_aes_128_cbc_sha1_tls(), Bytes(key),
                                             key.size(), 0, evp_aead_open));
    EXPECT_EQ(OpenWith(&ctx, kIv, Cbc(1, plain), kAd), data);
    std::string bad_pad = plain;
    bad_pad[plain.size() - 100] = '\xfe';
    EXPECT_EQ(OpenWith(&ctx, kIv, Cbc(1, bad_pad), kAd), "error 30:101");
    std::string bad_mac = plain;
    bad_mac[data.size() + 3] ^= 1;
    EXPECT_EQ(OpenWith(&ctx, kIv, Cbc(1, bad_mac), kAd), "error 30:101");
    EXPECT_EQ(OpenWith(&ctx, kIv, Cbc(1, std::string(16, '\x0f')), kAd), "error 30:101");
    EVP_AEAD_CTX_cleanup(&ctx);
  }
  // SSL 3.0: the MAC from the null-cipher record under the same MAC key.
  const std::string ad9 = kAd.substr(0, 9);
  EVP_AEAD_CTX null_ctx;
  REQUIRE(EVP_AEAD_CTX_init_with_direction(&null_ctx, EVP_aead_null_sha1_ssl3(), Bytes(kMacKey),
                                           20, 0, evp_aead_seal));
  const std::string with_mac = SealWith(&null_ctx, "", data, ad9);
  EVP_AEAD_CTX_cleanup(&null_ctx);
  const std::string key = kMacKey + kAesKey + kIv;
  for (size_t pad_len : {size_t{1}, size_t{255}}) {  // minimal, and the longest
    CAPTURE(pad_len);
    // 32 bytes of data and MAC: 15 zeros and 15 fill one block (minimal);
    // 255 zeros and 255 fill sixteen.
    const size_t fill = pad_len == 1 ? 15 : 255;
    const std::string ssl_plain =
        with_mac + std::string(fill, '\0') + static_cast<char>(fill);
    REQUIRE_EQ(ssl_plain.size() % 16, 0u);
    EVP_AEAD_CTX ctx;
    REQUIRE(EVP_AEAD_CTX_init_with_direction(&ctx, EVP_aead_aes_128_cbc_sha1_ssl3(), Bytes(key),
                                             key.size(), 0, evp_aead_open));
    EXPECT_EQ(OpenWith(&ctx, "", Cbc(1, ssl_plain), ad9), pad_len == 1 ? data : "error 30:101");
    EVP_AEAD_CTX_cleanup(&ctx);
  }
}

TEST_CASE("implicit-IV records chain from the previous record's last block") {
  const EVP_AEAD* aead = EVP_aead_aes_128_cbc_sha1_tls_implicit_iv();
  const std::string key = kMacKey + kAesKey + kIv;
  Pair pair(aead, key);
  const std::string first = SealWith(&pair.seal, "", "one", kAd);
  const uint8_t* iv;
  size_t iv_len;
  REQUIRE(EVP_AEAD_CTX_get_iv(&pair.seal, &iv, &iv_len));
  EXPECT_EQ(Hex(iv, iv_len), Hex(first.data() + first.size() - 16, 16));
  const std::string second = SealWith(&pair.seal, "", "two", kAd);
  // The second record is CBC from the first's last block.
  EXPECT_EQ(Cbc(0, second, kAesKey, first.substr(first.size() - 16)).substr(0, 3), "two");
  EXPECT_EQ(OpenWith(&pair.open, "", first, kAd), "one");
  EXPECT_EQ(OpenWith(&pair.open, "", second, kAd), "two");
  const RC4_KEY* rc4;
  EXPECT_EQ(EVP_AEAD_CTX_get_rc4_state(&pair.seal, &rc4), 0);
  Pair rc4_pair(EVP_aead_rc4_sha1_tls(), Pattern(36));
  EXPECT_EQ(EVP_AEAD_CTX_get_rc4_state(&rc4_pair.seal, &rc4), 1);
  EXPECT_EQ(EVP_AEAD_CTX_get_iv(&rc4_pair.seal, &iv, &iv_len), 0);
}

TEST_CASE("padding removal: publicly short records, bad padding keeps the length") {
  struct Case {
    std::string record;
    size_t mac_size;
    int result;
    size_t len;
  } cases[] = {
      {std::string(20, '\0'), 20, 0, 0},
      {std::string(21, '\0'), 20, 1, 20},
      {std::string(20, 'a') + std::string(4, '\x03'), 20, 1, 20},
      {std::string(20, 'a') + std::string(4, '\x04'), 20, -1, 24},
      {std::string(20, 'a') + "\x01\x02\x03\x03", 20, -1, 24},
      {std::string(20, 'a') + "\x07\x03\x03\x03\x03", 20, 1, 21},
  };
  for (const Case& c : cases) {
    CAPTURE(Hex(c.record.data(), c.record.size()));
    size_t len = 999;
    EXPECT_EQ(EVP_tls_cbc_remove_padding(&len, Bytes(c.record), c.record.size(), 16, c.mac_size),
              c.result);
    if (c.result != 0) EXPECT_EQ(len, c.len);
  }
}

TEST_CASE("the constant-time record digest equals HMAC, and the MAC copy finds the MAC") {
  struct Md {
    const EVP_MD* (*getter)(void);
  } mds[] = {{EVP_sha1}, {EVP_sha256}, {EVP_sha384}};
  const std::string header = Pattern(13, 29);
  for (const Md& m : mds) {
    const EVP_MD* md = m.getter();
    CAPTURE(EVP_MD_type(md));
    EXPECT_EQ(EVP_tls_cbc_record_digest_supported(md), 1);
    const size_t md_size = EVP_MD_size(md);
    const std::string secret = Pattern(md_size, 31);
    for (size_t data_len : {0, 1, 50, 55, 56, 64, 119, 120, 300, 1000}) {
      for (size_t padding : {1, 16, 256}) {
        CAPTURE(data_len);
        CAPTURE(padding);
        const std::string data = Pattern(data_len + md_size + padding, 37);
        uint8_t expect[64], ours[64];
        unsigned expect_len;
        const std::string input = header + data.substr(0, data_len);
        HMAC(md, secret.data(), secret.size(), Bytes(input), input.size(), expect, &expect_len);
        size_t ours_len = 0;
        REQUIRE(EVP_tls_cbc_digest_record(md, ours, &ours_len, Bytes(header), Bytes(data),
                                          data_len + md_size, data.size(), Bytes(secret),
                                          static_cast<unsigned>(secret.size())));
        EXPECT_EQ(Hex(ours, ours_len), Hex(expect, expect_len));
        uint8_t mac[64];
        EVP_tls_cbc_copy_mac(mac, md_size, Bytes(data), data_len + md_size, data.size());
        EXPECT_EQ(Hex(mac, md_size), Hex(data.data() + data_len, md_size));
      }
    }
  }
  EXPECT_EQ(EVP_tls_cbc_record_digest_supported(EVP_md5()), 0);
  EXPECT_EQ(EVP_tls_cbc_record_digest_supported(EVP_sha512()), 0);
}

}  // namespace
