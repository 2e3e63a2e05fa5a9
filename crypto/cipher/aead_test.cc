#include "crypto/cipher/aead.h"

#include <sodium.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "crypto/aes/aes.h"
#include "crypto/cipher/cipher.h"
#include "crypto/hmac/hmac.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::HasCapabilities;
using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::ScopedCapabilities;
using crypto_test::Unhex;

std::string Pattern(size_t len, int mul = 13) {
  std::string s(len, '\0');
  for (size_t i = 0; i < len; ++i) s[i] = static_cast<char>(i * mul + 1);
  return s;
}

struct Aead {
  const char* name;
  const EVP_AEAD* (*getter)(void);
};

const Aead kAeads[] = {
    {"aes-128-gcm", EVP_aead_aes_128_gcm},
    {"aes-256-gcm", EVP_aead_aes_256_gcm},
    {"aes-128-key-wrap", EVP_aead_aes_128_key_wrap},
    {"aes-256-key-wrap", EVP_aead_aes_256_key_wrap},
    {"aes-128-ctr-hmac-sha256", EVP_aead_aes_128_ctr_hmac_sha256},
    {"aes-256-ctr-hmac-sha256", EVP_aead_aes_256_ctr_hmac_sha256},
    {"chacha20-poly1305", EVP_aead_chacha20_poly1305},
    {"chacha20-poly1305-old", EVP_aead_chacha20_poly1305_old},
};

// Seals in under a fresh context; "error ..." with the codes on failure.
std::string Seal(const EVP_AEAD* aead, const std::string& key, const std::string& nonce,
                 const std::string& in, const std::string& ad, size_t tag_len = 0) {
  EVP_AEAD_CTX ctx;
  REQUIRE(EVP_AEAD_CTX_init(&ctx, aead, Bytes(key), key.size(), tag_len));
  std::string out(in.size() + EVP_AEAD_max_overhead(aead), '\0');
  size_t n = 0;
  const int ok = EVP_AEAD_CTX_seal(&ctx, reinterpret_cast<uint8_t*>(&out[0]), &n, out.size(),
                                   Bytes(nonce), nonce.size(), Bytes(in), in.size(), Bytes(ad),
                                   ad.size());
  EVP_AEAD_CTX_cleanup(&ctx);
  if (!ok) return "error " + JoinedErrorCodes();
  return out.substr(0, n);
}

std::string Open(const EVP_AEAD* aead, const std::string& key, const std::string& nonce,
                 const std::string& in, const std::string& ad, size_t tag_len = 0) {
  EVP_AEAD_CTX ctx;
  REQUIRE(EVP_AEAD_CTX_init(&ctx, aead, Bytes(key), key.size(), tag_len));
  std::string out(in.size() + 1, 'x');
  size_t n = 7;
  const int ok = EVP_AEAD_CTX_open(&ctx, reinterpret_cast<uint8_t*>(&out[0]), &n, out.size(),
                                   Bytes(nonce), nonce.size(), Bytes(in), in.size(), Bytes(ad),
                                   ad.size());
  EVP_AEAD_CTX_cleanup(&ctx);
  if (!ok) {
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(out, std::string(out.size(), '\0'));
    return "error " + JoinedErrorCodes();
  }
  return out.substr(0, n);
}

// A nonce and additional data the AEAD accepts.
std::string NonceFor(const EVP_AEAD* aead) { return Pattern(EVP_AEAD_nonce_length(aead), 7); }
bool TakesAd(const EVP_AEAD* aead) { return aead->overhead != 8; }  // key wrap takes none

TEST_CASE("every AEAD seals and opens in place and refuses wrong keys and outputs inside the input") {
  for (const Aead& a : kAeads) {
    CAPTURE(a.name);
    const EVP_AEAD* aead = a.getter();
    const std::string key = Pattern(EVP_AEAD_key_length(aead), 3);
    const std::string nonce = NonceFor(aead);
    const std::string ad = TakesAd(aead) ? "header" : "";
    const std::string plain = Pattern(64);
    const std::string sealed = Seal(aead, key, nonce, plain, ad);
    REQUIRE_EQ(sealed.size(), plain.size() + EVP_AEAD_max_overhead(aead));
    EXPECT_EQ(Open(aead, key, nonce, sealed, ad), plain);
    std::string bad = sealed;
    bad[3] ^= 1;
    EXPECT_EQ(Open(aead, key, nonce, bad, ad), "error 30:101");

    EVP_AEAD_CTX ctx;
    REQUIRE(EVP_AEAD_CTX_init(&ctx, aead, Bytes(key), key.size(), 0));
    std::string buf = plain + std::string(EVP_AEAD_max_overhead(aead) + 1, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&buf[0]);
    size_t n = 0;
    REQUIRE(EVP_AEAD_CTX_seal(&ctx, p, &n, buf.size(), Bytes(nonce), nonce.size(), p,
                              plain.size(), Bytes(ad), ad.size()));
    EXPECT_EQ(buf.substr(0, n), sealed);
    REQUIRE(EVP_AEAD_CTX_open(&ctx, p, &n, buf.size(), Bytes(nonce), nonce.size(), p, n,
                              Bytes(ad), ad.size()));
    EXPECT_EQ(buf.substr(0, n), plain);

    // An output starting one byte into the input is refused and zeroed.
    buf = plain + std::string(EVP_AEAD_max_overhead(aead) + 1, 'y');
    p = reinterpret_cast<uint8_t*>(&buf[0]);
    n = 5;
    EXPECT_EQ(EVP_AEAD_CTX_seal(&ctx, p + 1, &n, buf.size() - 1, Bytes(nonce), nonce.size(), p,
                                plain.size(), Bytes(ad), ad.size()),
              0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf.substr(1), std::string(buf.size() - 1, '\0'));
    EXPECT_EQ(EVP_AEAD_CTX_open(&ctx, p + 1, &n, 8, Bytes(nonce), nonce.size(), p, 64,
                                Bytes(ad), ad.size()),
              0);
    EXPECT_EQ(JoinedErrorCodes(), "30:115 30:115");
    EVP_AEAD_CTX_cleanup(&ctx);
    EVP_AEAD_CTX_cleanup(&ctx);  // empty now: nothing happens

    EXPECT_EQ(EVP_AEAD_CTX_init(&ctx, aead, Bytes(key), key.size() - 1, 0), 0);
    EXPECT_EQ(ctx.aead, nullptr);
    EXPECT_EQ(JoinedErrorCodes(), "30:120");
  }
}

TEST_CASE("the AES-GCM AEAD gives the published vectors, short tags and hashed nonces") {
  const std::string key = Unhex("feffe9928665731c6d6a8f9467308308");
  const std::string ad = Unhex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  const std::string plain = Unhex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
      "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
  const std::string expect =
      "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
      "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091"
      "5bc94fbc3221a5db94fae95ae7121a47";
  const std::string nonce = Unhex("cafebabefacedbaddecaf888");
  auto body = [&] {
    std::string sealed = Seal(EVP_aead_aes_128_gcm(), key, nonce, plain, ad);
    EXPECT_EQ(Hex(sealed.data(), sealed.size()), expect);
    sealed = Seal(EVP_aead_aes_128_gcm(), key, nonce, plain, ad, 12);
    EXPECT_EQ(Hex(sealed.data(), sealed.size()), expect.substr(0, expect.size() - 8));
    EXPECT_EQ(Open(EVP_aead_aes_128_gcm(), key, nonce, sealed, ad, 12), plain);
    EXPECT_EQ(Open(EVP_aead_aes_128_gcm(), key, nonce, sealed.substr(0, 11), ad, 12),
              "error 30:101");
    const std::string long_nonce = Pattern(16);
    sealed = Seal(EVP_aead_aes_128_gcm(), key, long_nonce, plain, ad);
    EXPECT_EQ(Open(EVP_aead_aes_128_gcm(), key, long_nonce, sealed, ad), plain);
  };
  SUBCASE("portable") {
    ScopedCapabilities caps(TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1] & ~kTesselCap1Aesni);
    body();
  }
  if (HasCapabilities(0, kTesselCap1Aesni)) {
    SUBCASE("AES-NI") { body(); }
  }
  EVP_AEAD_CTX ctx;
  EXPECT_EQ(EVP_AEAD_CTX_init(&ctx, EVP_aead_aes_128_gcm(), Bytes(key), 16, 17), 0);
  EXPECT_EQ(JoinedErrorCodes(), "30:116");
}

TEST_CASE("AES-256-GCM and both ChaCha20-Poly1305 forms agree with libsodium") {
  REQUIRE(sodium_init() >= 0);
  const std::string key = Pattern(32, 5);
  for (size_t len : {0, 1, 63, 64, 65, 1000}) {
    CAPTURE(len);
    const std::string plain = Pattern(len), ad = Pattern(len % 37, 11);
    std::string expect(len + 16, '\0');
    unsigned long long n = 0;
    const std::string n12 = Pattern(12, 9), n8 = Pattern(8, 9);
    crypto_aead_chacha20poly1305_ietf_encrypt(
        reinterpret_cast<uint8_t*>(&expect[0]), &n, Bytes(plain), len, Bytes(ad), ad.size(),
        nullptr, Bytes(n12), Bytes(key));
    EXPECT_EQ(Seal(EVP_aead_chacha20_poly1305(), key, n12, plain, ad), expect);
    crypto_aead_chacha20poly1305_encrypt(reinterpret_cast<uint8_t*>(&expect[0]), &n,
                                         Bytes(plain), len, Bytes(ad), ad.size(), nullptr,
                                         Bytes(n8), Bytes(key));
    EXPECT_EQ(Seal(EVP_aead_chacha20_poly1305_old(), key, n8, plain, ad), expect);
    if (crypto_aead_aes256gcm_is_available()) {
      crypto_aead_aes256gcm_encrypt(reinterpret_cast<uint8_t*>(&expect[0]), &n, Bytes(plain),
                                    len, Bytes(ad), ad.size(), nullptr, Bytes(n12), Bytes(key));
      EXPECT_EQ(Seal(EVP_aead_aes_256_gcm(), key, n12, plain, ad), expect);
    }
  }
}

TEST_CASE("ChaCha20-Poly1305 gives the RFC 7539 AEAD example; the older form shares its keystream") {
  const std::string key = Unhex(
      "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const std::string nonce = Unhex("070000004041424344454647");
  const std::string ad = Unhex("50515253c0c1c2c3c4c5c6c7");
  const std::string plain =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.";
  const std::string sealed = Seal(EVP_aead_chacha20_poly1305(), key, nonce, plain, ad);
  EXPECT_EQ(Hex(sealed.data(), 16), "d31a8d34648e60db7b86afbc53ef7ec2");
  EXPECT_EQ(Hex(sealed.data() + plain.size(), 16), "1ae10b594f09e26a7e902ecbd0600691");
  const std::string n8 = Pattern(8, 3);
  const std::string rfc =
      Seal(EVP_aead_chacha20_poly1305(), key, std::string(4, '\0') + n8, plain, ad);
  const std::string old = Seal(EVP_aead_chacha20_poly1305_old(), key, n8, plain, ad);
  EXPECT_EQ(old.substr(0, plain.size()), rfc.substr(0, plain.size()));
  EXPECT_NE(old.substr(plain.size()), rfc.substr(plain.size()));
  EXPECT_EQ(Seal(EVP_aead_chacha20_poly1305(), key, n8, plain, ad), "error 30:121");
  EXPECT_EQ(Seal(EVP_aead_chacha20_poly1305_old(), key, nonce, plain, ad), "error 30:121");
}

TEST_CASE("AES key wrap gives the RFC 3394 examples with the default initial value") {
  struct Case {
    const char* kek;
    const char* data;
    const char* wrapped;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff000102030405060708090a0b0c0d0e0f",
       "28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.kek);
    const std::string kek = Unhex(c.kek);
    const EVP_AEAD* aead =
        kek.size() == 16 ? EVP_aead_aes_128_key_wrap() : EVP_aead_aes_256_key_wrap();
    const std::string wrapped = Seal(aead, kek, "", Unhex(c.data), "");
    EXPECT_EQ(Hex(wrapped.data(), wrapped.size()), c.wrapped);
    EXPECT_EQ(Hex(Open(aead, kek, "", wrapped, "").data(), wrapped.size() - 8), c.data);
    // The default value written out is the same nonce.
    EXPECT_EQ(Seal(aead, kek, std::string(8, '\xa6'), Unhex(c.data), ""), wrapped);
    EXPECT_EQ(Open(aead, kek, Pattern(8), wrapped, ""), "error 30:101");
  }
  const std::string kek = Pattern(16);
  const EVP_AEAD* aead = EVP_aead_aes_128_key_wrap();
  EXPECT_EQ(Seal(aead, kek, "", Pattern(8), ""), "error 30:119");
  EXPECT_EQ(Seal(aead, kek, "", Pattern(20), ""), "error 30:119");
  EXPECT_EQ(Seal(aead, kek, "", Pattern(16), "ad"), "error 30:118");
  EXPECT_EQ(Seal(aead, kek, "1234567", Pattern(16), ""), "error 30:121");
  EXPECT_EQ(Open(aead, kek, "", Pattern(16), ""), "error 30:101");
  EXPECT_EQ(Open(aead, kek, "", Pattern(25), ""), "error 30:119");
  EVP_AEAD_CTX ctx;
  EXPECT_EQ(EVP_AEAD_CTX_init(&ctx, aead, Bytes(kek), 16, 16), 0);
  EXPECT_EQ(JoinedErrorCodes(), "30:122");
}

TEST_CASE("AES-CTR-HMAC-SHA256 tags lengths, nonce, padded additional data and ciphertext") {
  const std::string aes_key = Pattern(16, 3), hmac_key = Pattern(32, 5);
  const std::string nonce = Pattern(12, 7), plain = Pattern(100);
  struct Case {
    size_t ad_len;
    size_t zeros;  // padding after the additional data
  } cases[] = {{0, 36}, {36, 0}, {1, 35}, {37, 63}};
  for (const Case& c : cases) {
    CAPTURE(c.ad_len);
    const std::string ad = Pattern(c.ad_len, 11);
    // Ciphertext: AES-CTR from nonce || 00000000.
    AES_KEY ks;
    AES_set_encrypt_key(Bytes(aes_key), 128, &ks);
    uint8_t counter[16] = {}, ecount[16];
    memcpy(counter, nonce.data(), 12);
    unsigned num = 0;
    std::string cipher(plain.size(), '\0');
    AES_ctr128_encrypt(Bytes(plain), reinterpret_cast<uint8_t*>(&cipher[0]), plain.size(), &ks,
                       counter, ecount, &num);
    std::string mac_input(16, '\0');
    mac_input[0] = static_cast<char>(c.ad_len);
    mac_input[8] = static_cast<char>(plain.size());
    mac_input += nonce + ad + std::string(c.zeros, '\0') + cipher;
    uint8_t tag[32];
    unsigned tag_len;
    HMAC(EVP_sha256(), hmac_key.data(), 32, Bytes(mac_input), mac_input.size(), tag, &tag_len);
    const std::string sealed =
        Seal(EVP_aead_aes_128_ctr_hmac_sha256(), aes_key + hmac_key, nonce, plain, ad);
    EXPECT_EQ(Hex(sealed.data(), sealed.size()), Hex(cipher.data(), cipher.size()) + Hex(tag, 32));
  }
  EXPECT_EQ(Seal(EVP_aead_aes_128_ctr_hmac_sha256(), aes_key + hmac_key, Pattern(8), plain, ""),
            "error 30:121");
}

TEST_CASE("one AEAD context seals and opens from several threads at once") {
  for (const Aead& a : kAeads) {
    CAPTURE(a.name);
    const EVP_AEAD* aead = a.getter();
    const std::string key = Pattern(EVP_AEAD_key_length(aead), 3);
    EVP_AEAD_CTX ctx;
    REQUIRE(EVP_AEAD_CTX_init(&ctx, aead, Bytes(key), key.size(), 0));
    const std::string nonce = NonceFor(aead);
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        const std::string plain = Pattern(64 + 8 * t, t + 1);
        for (int round = 0; round < 50; ++round) {
          std::string out(plain.size() + 64, '\0'), back(plain.size() + 64, '\0');
          size_t n = 0, m = 0;
          if (!EVP_AEAD_CTX_seal(&ctx, reinterpret_cast<uint8_t*>(&out[0]), &n, out.size(),
                                 Bytes(nonce), nonce.size(), Bytes(plain), plain.size(),
                                 nullptr, 0) ||
              !EVP_AEAD_CTX_open(&ctx, reinterpret_cast<uint8_t*>(&back[0]), &m, back.size(),
                                 Bytes(nonce), nonce.size(), Bytes(out), n, nullptr, 0) ||
              back.substr(0, m) != plain) {
            return;
          }
        }
        ok[t] = 1;
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
    EVP_AEAD_CTX_cleanup(&ctx);
  }
}

}  // namespace
