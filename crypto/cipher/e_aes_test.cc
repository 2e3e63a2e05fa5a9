#include <string.h>

#include <string>

#include "crypto/cipher/cipher.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::HasCapabilities;
using crypto_test::Hex;
using crypto_test::ScopedCapabilities;
using crypto_test::Unhex;

const std::string kKey = Unhex("feffe9928665731c6d6a8f9467308308");
const std::string kAad = Unhex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
const std::string kPlain = Unhex(
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
    "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
const std::string kLongIv = Unhex(
    "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728"
    "c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57a637b39b");

template <typename Body>
void ForEachAesPath(Body body) {
  SUBCASE("portable") {
    ScopedCapabilities caps(TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1] & ~kTesselCap1Aesni);
    body();
  }
  if (HasCapabilities(0, kTesselCap1Aesni)) {
    SUBCASE("AES-NI") { body(); }
  }
}

// Seals plain under the context (key and IV already set): additional data,
// data, final; returns ciphertext followed by the 16-byte tag.
std::string Seal(EVP_CIPHER_CTX* ctx, const std::string& aad, const std::string& plain) {
  int n = 0;
  if (!aad.empty()) REQUIRE(EVP_EncryptUpdate(ctx, nullptr, &n, Bytes(aad), (int)aad.size()));
  std::string out(plain.size(), '\0');
  REQUIRE(EVP_EncryptUpdate(ctx, reinterpret_cast<uint8_t*>(&out[0]), &n, Bytes(plain),
                            static_cast<int>(plain.size())));
  REQUIRE_EQ(n, static_cast<int>(plain.size()));
  REQUIRE(EVP_EncryptFinal_ex(ctx, nullptr, &n));
  EXPECT_EQ(n, 0);
  uint8_t tag[16];
  REQUIRE(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag));
  return out + std::string(reinterpret_cast<char*>(tag), 16);
}

// Opens sealed (ciphertext and tag); "fail" when the final call refuses.
std::string Open(EVP_CIPHER_CTX* ctx, const std::string& aad, const std::string& sealed) {
  const std::string body = sealed.substr(0, sealed.size() - 16);
  std::string tag = sealed.substr(sealed.size() - 16);
  REQUIRE(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, &tag[0]));
  int n = 0;
  if (!aad.empty()) REQUIRE(EVP_DecryptUpdate(ctx, nullptr, &n, Bytes(aad), (int)aad.size()));
  std::string out(body.size(), '\0');
  REQUIRE(EVP_DecryptUpdate(ctx, reinterpret_cast<uint8_t*>(&out[0]), &n, Bytes(body),
                            static_cast<int>(body.size())));
  if (!EVP_DecryptFinal_ex(ctx, nullptr, &n)) return "fail";
  return out;
}

TEST_CASE("AES-GCM through the cipher layer gives the published tags for 12-, 8- and 60-byte IVs") {
  struct Case {
    const char* name;
    std::string iv;
    const char* sealed;
  };
  const Case cases[] = {
      {"12-byte IV", Unhex("cafebabefacedbaddecaf888"),
       "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
       "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091"
       "5bc94fbc3221a5db94fae95ae7121a47"},
      {"8-byte IV", Unhex("cafebabefacedbad"),
       "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c7423"
       "73806900e49f24b22b097544d4896b424989b5e1ebac0f07c23f4598"
       "3612d2e79e3b0785561be14aaca2fccb"},
      {"60-byte IV", kLongIv,
       "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca7"
       "01e4a9a4fba43c90ccdcb281d48c7c6fd62875d2aca417034c34aee5"
       "619cc5aefffe0bfa462af43c1699d050"},
  };
  ForEachAesPath([&] {
    for (const Case& c : cases) {
      CAPTURE(c.name);
      EVP_CIPHER_CTX ctx;
      EVP_CIPHER_CTX_init(&ctx);
      REQUIRE(EVP_EncryptInit_ex(&ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr));
      REQUIRE(EVP_CIPHER_CTX_ctrl(&ctx, EVP_CTRL_GCM_SET_IVLEN, (int)c.iv.size(), nullptr));
      uint8_t early[16];
      REQUIRE(EVP_EncryptInit_ex(&ctx, nullptr, nullptr, Bytes(kKey), Bytes(c.iv)));
      EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&ctx, EVP_CTRL_GCM_GET_TAG, 16, early), 0);
      const std::string sealed = Seal(&ctx, kAad, kPlain);
      EXPECT_EQ(Hex(sealed.data(), sealed.size()), c.sealed);
      EVP_CIPHER_CTX_cleanup(&ctx);

      REQUIRE(EVP_DecryptInit_ex(&ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr));
      REQUIRE(EVP_CIPHER_CTX_ctrl(&ctx, EVP_CTRL_GCM_SET_IVLEN, (int)c.iv.size(), nullptr));
      // IV before key: stored until the key arrives.
      REQUIRE(EVP_DecryptInit_ex(&ctx, nullptr, nullptr, nullptr, Bytes(c.iv)));
      REQUIRE(EVP_DecryptInit_ex(&ctx, nullptr, nullptr, Bytes(kKey), nullptr));
      EXPECT_EQ(Open(&ctx, kAad, sealed), kPlain);
      EVP_CIPHER_CTX_cleanup(&ctx);
    }
  });
}

TEST_CASE("AES-GCM refuses a wrong or missing tag and a second message without a new IV") {
  const std::string iv = Unhex("cafebabefacedbaddecaf888");
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  REQUIRE(EVP_EncryptInit_ex(&ctx, EVP_aes_128_gcm(), nullptr, Bytes(kKey), Bytes(iv)));
  std::string sealed = Seal(&ctx, kAad, kPlain);
  int n = 0;
  uint8_t out[64];
  EXPECT_EQ(EVP_EncryptUpdate(&ctx, out, &n, Bytes(kPlain), 16), 0);
  EXPECT_EQ(EVP_EncryptFinal_ex(&ctx, out, &n), 0);
  REQUIRE(EVP_EncryptInit_ex(&ctx, nullptr, nullptr, nullptr, Bytes(iv)));
  EXPECT_EQ(Seal(&ctx, kAad, kPlain), sealed);
  EVP_CIPHER_CTX_cleanup(&ctx);

  REQUIRE(EVP_DecryptInit_ex(&ctx, EVP_aes_128_gcm(), nullptr, Bytes(kKey), Bytes(iv)));
  std::string bad = sealed;
  bad[bad.size() - 1] ^= 1;
  EXPECT_EQ(Open(&ctx, kAad, bad), "fail");
  REQUIRE(EVP_DecryptInit_ex(&ctx, nullptr, nullptr, nullptr, Bytes(iv)));
  EXPECT_EQ(Open(&ctx, kAad, sealed), kPlain);
  EVP_CIPHER_CTX_cleanup(&ctx);

  // No tag set at all.
  REQUIRE(EVP_DecryptInit_ex(&ctx, EVP_aes_128_gcm(), nullptr, Bytes(kKey), Bytes(iv)));
  REQUIRE(EVP_DecryptUpdate(&ctx, out, &n, Bytes(sealed), 16));
  EXPECT_EQ(EVP_DecryptFinal_ex(&ctx, out, &n), 0);
  // Tag commands in the wrong direction or with bad lengths.
  uint8_t tag[17] = {};
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&ctx, EVP_CTRL_GCM_GET_TAG, 16, tag), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&ctx, EVP_CTRL_GCM_SET_TAG, 17, tag), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&ctx, EVP_CTRL_GCM_SET_TAG, 0, tag), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&ctx, EVP_CTRL_GCM_SET_IVLEN, 0, nullptr), 0);
  EVP_CIPHER_CTX_cleanup(&ctx);
  ERR_clear_error();
}

TEST_CASE("the GCM IV generator: fixed field, invocation field advanced by one, wrapping") {
  EVP_CIPHER_CTX seal, open;
  EVP_CIPHER_CTX_init(&seal);
  EVP_CIPHER_CTX_init(&open);
  REQUIRE(EVP_EncryptInit_ex(&seal, EVP_aes_128_gcm(), nullptr, Bytes(kKey), nullptr));
  REQUIRE(EVP_DecryptInit_ex(&open, EVP_aes_128_gcm(), nullptr, Bytes(kKey), nullptr));
  uint8_t fixed[4] = {1, 2, 3, 4};
  uint8_t inv[8];
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&seal, EVP_CTRL_GCM_IV_GEN, 8, inv), 0);  // not armed
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&seal, EVP_CTRL_GCM_SET_IV_FIXED, 3, fixed), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&seal, EVP_CTRL_GCM_SET_IV_FIXED, 5, fixed), 0);
  REQUIRE_EQ(EVP_CIPHER_CTX_ctrl(&seal, EVP_CTRL_GCM_SET_IV_FIXED, 4, fixed), 1);
  REQUIRE_EQ(EVP_CIPHER_CTX_ctrl(&open, EVP_CTRL_GCM_SET_IV_FIXED, 4, fixed), 1);
  REQUIRE_EQ(EVP_CIPHER_CTX_ctrl(&seal, EVP_CTRL_GCM_IV_GEN, 8, inv), 1);
  uint8_t inv2[8];
  for (int message = 0; message < 2; ++message) {
    CAPTURE(message);
    const std::string sealed = Seal(&seal, kAad, kPlain);
    // The opener completes its IV with the invocation field it was sent.
    REQUIRE_EQ(EVP_CIPHER_CTX_ctrl(&open, EVP_CTRL_GCM_SET_IV_INV, 8, inv), 1);
    EXPECT_EQ(Open(&open, kAad, sealed), kPlain);
    REQUIRE_EQ(EVP_CIPHER_CTX_ctrl(&seal, EVP_CTRL_GCM_IV_GEN, 8, inv2), 1);
    // The next invocation field is one more, as a big-endian number.
    uint8_t expect[8];
    memcpy(expect, inv, 8);
    for (int i = 7; i >= 0 && ++expect[i] == 0; --i) {
    }
    EXPECT_EQ(Hex(inv2, 8), Hex(expect, 8));
    memcpy(inv, inv2, 8);
  }
  // 0x18 only on the opening side and only for 0 to 12 bytes.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&seal, EVP_CTRL_GCM_SET_IV_INV, 8, inv), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&open, EVP_CTRL_GCM_SET_IV_INV, 13, inv), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&open, EVP_CTRL_GCM_SET_IV_INV, -1, inv), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(&open, EVP_CTRL_GCM_SET_IV_INV, 0, inv), 1);

  // A whole IV ending in eight FF bytes: generation returns it, then wraps.
  const std::string whole = Unhex("0a0b0c0dffffffffffffffff");
  REQUIRE_EQ(EVP_CIPHER_CTX_ctrl(&seal, EVP_CTRL_GCM_SET_IV_FIXED, -1,
                                 const_cast<char*>(whole.data())),
             1);
  uint8_t full[12];
  REQUIRE_EQ(EVP_CIPHER_CTX_ctrl(&seal, EVP_CTRL_GCM_IV_GEN, 0, full), 1);
  EXPECT_EQ(Hex(full, 12), "0a0b0c0dffffffffffffffff");
  REQUIRE_EQ(EVP_CIPHER_CTX_ctrl(&seal, EVP_CTRL_GCM_IV_GEN, 12, full), 1);
  EXPECT_EQ(Hex(full, 12), "0a0b0c0d0000000000000000");
  EVP_CIPHER_CTX_cleanup(&seal);
  EVP_CIPHER_CTX_cleanup(&open);
}

TEST_CASE("a copied GCM context outlives its source, with short and long IVs") {
  for (const std::string& iv : {Unhex("cafebabefacedbaddecaf888"), kLongIv}) {
    CAPTURE(iv.size());
    EVP_CIPHER_CTX* src = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX copy;
    EVP_CIPHER_CTX_init(&copy);
    REQUIRE(EVP_EncryptInit_ex(src, EVP_aes_128_gcm(), nullptr, nullptr, nullptr));
    REQUIRE(EVP_CIPHER_CTX_ctrl(src, EVP_CTRL_GCM_SET_IVLEN, (int)iv.size(), nullptr));
    REQUIRE(EVP_EncryptInit_ex(src, nullptr, nullptr, Bytes(kKey), Bytes(iv)));
    REQUIRE(EVP_CIPHER_CTX_ctrl(src, EVP_CTRL_GCM_SET_IV_FIXED, -1,
                                const_cast<char*>(iv.data())));
    REQUIRE_EQ(EVP_CIPHER_CTX_copy(&copy, src), 1);
    const std::string expect = Seal(src, kAad, kPlain);
    EVP_CIPHER_CTX_free(src);
    EXPECT_EQ(Seal(&copy, kAad, kPlain), expect);
    // The copy's IV buffer is its own: generating from it still works.
    uint8_t out[64];
    REQUIRE_EQ(EVP_CIPHER_CTX_ctrl(&copy, EVP_CTRL_GCM_IV_GEN, 8, out), 1);
    EVP_CIPHER_CTX_cleanup(&copy);
  }
}

}  // namespace
