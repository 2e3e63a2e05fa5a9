// The AES-NI XTS and CCM kernels beside the generic XTS mode and a
// one-block-at-a-time CCM reference.
#include <string.h>

#include <string>

#include "crypto/aes/aesni.h"
#include "crypto/test_util.h"
#include "crypto/xts/xts.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;

bool HaveAesni() { return crypto_test::HasCapabilities(0, kTesselCap1Aesni); }

TEST_CASE("AES-NI XTS agrees with the generic mode for 16 to 130 bytes") {
  if (!HaveAesni()) return;
  for (int bits : {128, 256}) {
    const std::string key = testing::RandomBytes(static_cast<size_t>(bits / 4), static_cast<uint32_t>(bits));
    const std::string iv = testing::RandomBytes(16, 3);
    AES_KEY enc_key, dec_key, tweak_key;
    aesni_set_encrypt_key(Bytes(key), bits, &enc_key);
    aesni_set_decrypt_key(Bytes(key), bits, &dec_key);
    aesni_set_encrypt_key(Bytes(key) + bits / 8, bits, &tweak_key);
    const XTS128_CONTEXT generic_enc = {&enc_key, &tweak_key,
                                        reinterpret_cast<block128_f>(aesni_encrypt),
                                        reinterpret_cast<block128_f>(aesni_encrypt)};
    for (size_t len = 16; len <= 130; len++) {
      CAPTURE(bits);
      CAPTURE(len);
      const std::string plain = testing::RandomBytes(len, static_cast<uint32_t>(len));
      std::string want(len, 0), got(len, 0);
      CRYPTO_xts128_encrypt(&generic_enc, Bytes(iv), Bytes(plain),
                            reinterpret_cast<uint8_t*>(want.data()), len, 1);
      aesni_xts_encrypt(Bytes(plain), reinterpret_cast<uint8_t*>(got.data()), len, &enc_key,
                        &tweak_key, Bytes(iv));
      EXPECT_EQ(Hex(got.data(), len), Hex(want.data(), len));
      // In place, back to the plaintext.
      aesni_xts_decrypt(Bytes(got), reinterpret_cast<uint8_t*>(got.data()), len, &dec_key,
                        &tweak_key, Bytes(iv));
      EXPECT(got == plain);
    }
  }
}

// One block at a time: E(counter) keystream and the CBC-MAC of the plaintext.
void CcmReference(const std::string& plain, const AES_KEY& key, const uint8_t ivec[16],
                  uint8_t cmac[16], std::string* out) {
  uint8_t counter[16];
  memcpy(counter, ivec, 16);
  out->assign(plain.size(), 0);
  for (size_t i = 0; i < plain.size(); i += 16) {
    uint8_t stream[16];
    aesni_encrypt(counter, stream, &key);
    for (int k = 0; k < 16; k++) {
      (*out)[i + k] = static_cast<char>(plain[i + k] ^ stream[k]);
      cmac[k] = static_cast<uint8_t>(cmac[k] ^ plain[i + k]);
    }
    aesni_encrypt(cmac, cmac, &key);
    for (int k = 15; k >= 8 && ++counter[k] == 0; k--) {
    }
  }
}

TEST_CASE("AES-NI CCM blocks match the reference, wrap their 64-bit counter and invert") {
  if (!HaveAesni()) return;
  const std::string key_bytes = testing::RandomBytes(16, 5);
  AES_KEY key;
  aesni_set_encrypt_key(Bytes(key_bytes), 128, &key);
  for (const char* counter_hex : {"0102030405060708090a0b0c0d0e0f10", "a1a2a3a4a5a6a7a8fffffffffffffffe"}) {
    for (size_t blocks : {1, 2, 3, 7}) {
      CAPTURE(counter_hex);
      CAPTURE(blocks);
      const std::string ivec_bytes = crypto_test::Unhex(counter_hex);
      const std::string plain = testing::RandomBytes(16 * blocks, static_cast<uint32_t>(blocks));
      uint8_t ref_mac[16] = {7}, mac[16] = {7};
      std::string want, got(plain.size(), 0);
      CcmReference(plain, key, Bytes(ivec_bytes), ref_mac, &want);
      std::string ivec = ivec_bytes;
      aesni_ccm64_encrypt_blocks(Bytes(plain), reinterpret_cast<uint8_t*>(got.data()), blocks, &key,
                                 Bytes(ivec), mac);
      EXPECT(ivec == ivec_bytes);
      EXPECT_EQ(Hex(got.data(), got.size()), Hex(want.data(), want.size()));
      EXPECT_EQ(Hex(mac, 16), Hex(ref_mac, 16));

      uint8_t dec_mac[16] = {7};
      aesni_ccm64_decrypt_blocks(Bytes(got), reinterpret_cast<uint8_t*>(got.data()), blocks, &key,
                                 Bytes(ivec), dec_mac);
      EXPECT(got == plain);
      EXPECT_EQ(Hex(dec_mac, 16), Hex(mac, 16));
    }
  }
}

TEST_CASE("AES-NI CCM split into two calls equals one call") {
  if (!HaveAesni()) return;
  AES_KEY key;
  aesni_set_encrypt_key(Bytes(testing::RandomBytes(32, 6)), 256, &key);
  const std::string plain = testing::RandomBytes(16 * 5, 7);
  std::string ivec = crypto_test::Unhex("0000000000000000fffffffffffffffe");
  uint8_t mac_one[16] = {0}, mac_two[16] = {0};
  std::string one(plain.size(), 0), two(plain.size(), 0);
  aesni_ccm64_encrypt_blocks(Bytes(plain), reinterpret_cast<uint8_t*>(one.data()), 5, &key,
                             Bytes(ivec), mac_one);
  aesni_ccm64_encrypt_blocks(Bytes(plain), reinterpret_cast<uint8_t*>(two.data()), 2, &key,
                             Bytes(ivec), mac_two);
  // fffffffffffffffe + 2 wraps to 0 in the low 64 bits.
  const std::string advanced = crypto_test::Unhex("00000000000000000000000000000000");
  aesni_ccm64_encrypt_blocks(Bytes(plain) + 32, reinterpret_cast<uint8_t*>(two.data()) + 32, 3,
                             &key, Bytes(advanced), mac_two);
  EXPECT(one == two);
  EXPECT_EQ(Hex(mac_one, 16), Hex(mac_two, 16));
}

}  // namespace
