#include "crypto/xts/xts.h"

#include <string>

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
