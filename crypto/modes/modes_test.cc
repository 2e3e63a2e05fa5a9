#include <string.h>

#include <string>
#include <vector>

#include "crypto/aes/aesni.h"
#include "crypto/modes/modes.h"
#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::HasCapabilities;
using crypto_test::Unhex;

const block128_f kEncrypt = reinterpret_cast<block128_f>(aesni_encrypt);
const block128_f kDecrypt = reinterpret_cast<block128_f>(aesni_decrypt);
const ctr128_f kAesCtr = reinterpret_cast<ctr128_f>(aesni_ctr32_encrypt_blocks);

// NIST SP 800-38A, AES-128.
const std::string kKey = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
const std::string kPlain = Unhex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const std::string kIv = Unhex("000102030405060708090a0b0c0d0e0f");
const std::string kCounter = Unhex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");

struct Keys {
  AES_KEY enc, dec;
  Keys() {
    aesni_set_encrypt_key(Bytes(kKey), 128, &enc);
    aesni_set_decrypt_key(Bytes(kKey), 128, &dec);
  }
};

uint8_t* W(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

TEST_CASE("CBC, CFB-128, OFB and CTR give the SP 800-38A AES-128 vectors") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  Keys k;
  const size_t n = kPlain.size();
  std::string out(n, 0), back(n, 0);
  uint8_t iv[16], ecount[16];
  int num = 0;
  unsigned unum = 0;

  memcpy(iv, kIv.data(), 16);
  CRYPTO_cbc128_encrypt(Bytes(kPlain), W(out), n, &k.enc, iv, kEncrypt);
  EXPECT_EQ(Hex(out.data(), n),
            "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
            "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
  EXPECT_EQ(Hex(iv, 16), "3ff1caa1681fac09120eca307586e1a7");
  memcpy(iv, kIv.data(), 16);
  CRYPTO_cbc128_decrypt(Bytes(out), W(back), n, &k.dec, iv, kDecrypt);
  EXPECT(back == kPlain);

  memcpy(iv, kIv.data(), 16);
  CRYPTO_cfb128_encrypt(Bytes(kPlain), W(out), n, &k.enc, iv, &num, 1, kEncrypt);
  EXPECT_EQ(Hex(out.data(), n),
            "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
            "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6");
  memcpy(iv, kIv.data(), 16);
  num = 0;
  CRYPTO_cfb128_encrypt(Bytes(out), W(back), n, &k.enc, iv, &num, 0, kEncrypt);
  EXPECT(back == kPlain);

  memcpy(iv, kIv.data(), 16);
  num = 0;
  CRYPTO_ofb128_encrypt(Bytes(kPlain), W(out), n, &k.enc, iv, &num, kEncrypt);
  EXPECT_EQ(Hex(out.data(), n),
            "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
            "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e");

  const char kCtrOut[] =
      "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
      "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee";
  memcpy(iv, kCounter.data(), 16);
  CRYPTO_ctr128_encrypt(Bytes(kPlain), W(out), n, &k.enc, iv, ecount, &unum, kEncrypt);
  EXPECT_EQ(Hex(out.data(), n), kCtrOut);
  memcpy(iv, kCounter.data(), 16);
  unum = 0;
  CRYPTO_ctr128_encrypt_ctr32(Bytes(kPlain), W(out), n, &k.enc, iv, ecount, &unum, kAesCtr);
  EXPECT_EQ(Hex(out.data(), n), kCtrOut);
}

TEST_CASE("CFB-8 and CFB-1 give the SP 800-38A AES-128 vectors") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  Keys k;
  uint8_t iv[16];
  int num = 0;
  const std::string plain8 = Unhex("6bc1bee22e409f96e93d7e117393172aae2d");
  std::string out(plain8.size(), 0), back(plain8.size(), 0);
  memcpy(iv, kIv.data(), 16);
  CRYPTO_cfb128_8_encrypt(Bytes(plain8), W(out), plain8.size(), &k.enc, iv, &num, 1, kEncrypt);
  EXPECT_EQ(Hex(out.data(), out.size()), "3b79424c9c0dd436bace9e0ed4586a4f32b9");
  memcpy(iv, kIv.data(), 16);
  CRYPTO_cfb128_8_encrypt(Bytes(out), W(back), out.size(), &k.enc, iv, &num, 0, kEncrypt);
  EXPECT(back == plain8);

  // 16 bits: 0110101111000001 -> 0110100010110011.
  const std::string plain1 = Unhex("6bc1");
  std::string out1(2, 0), back1(2, 0);
  memcpy(iv, kIv.data(), 16);
  CRYPTO_cfb128_1_encrypt(Bytes(plain1), W(out1), 16, &k.enc, iv, &num, 1, kEncrypt);
  EXPECT_EQ(Hex(out1.data(), 2), "68b3");
  memcpy(iv, kIv.data(), 16);
  CRYPTO_cfb128_1_encrypt(Bytes(out1), W(back1), 16, &k.enc, iv, &num, 0, kEncrypt);
  EXPECT(back1 == plain1);
  // Bits past the count are the output's own.
  std::string partial = Unhex("ffff");
  memcpy(iv, kIv.data(), 16);
  CRYPTO_cfb128_1_encrypt(Bytes(plain1), W(partial), 3, &k.enc, iv, &num, 1, kEncrypt);
  EXPECT_EQ(Hex(partial.data(), 2), "7fff");
}

TEST_CASE("streaming modes fed in chunks equal one call") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  Keys k;
  const std::string plain = testing::RandomBytes(1000, 21);
  const std::string iv0 = testing::RandomBytes(16, 22);
  enum Mode { kCfbEnc, kCfbDec, kOfb, kCtr, kCtr32 };
  auto run = [&](Mode mode, const std::vector<size_t>& chunks) {
    std::string out(plain.size(), 0);
    uint8_t iv[16], ecount[16] = {0};
    memcpy(iv, iv0.data(), 16);
    int num = 0;
    unsigned unum = 0;
    size_t off = 0;
    for (size_t i = 0; off < plain.size(); i++) {
      const size_t len = std::min(chunks[i % chunks.size()], plain.size() - off);
      const uint8_t* in = Bytes(plain) + off;
      uint8_t* o = W(out) + off;
      switch (mode) {
        case kCfbEnc: CRYPTO_cfb128_encrypt(in, o, len, &k.enc, iv, &num, 1, kEncrypt); break;
        case kCfbDec: CRYPTO_cfb128_encrypt(in, o, len, &k.enc, iv, &num, 0, kEncrypt); break;
        case kOfb: CRYPTO_ofb128_encrypt(in, o, len, &k.enc, iv, &num, kEncrypt); break;
        case kCtr: CRYPTO_ctr128_encrypt(in, o, len, &k.enc, iv, ecount, &unum, kEncrypt); break;
        case kCtr32: CRYPTO_ctr128_encrypt_ctr32(in, o, len, &k.enc, iv, ecount, &unum, kAesCtr); break;
      }
      off += len;
    }
    EXPECT_EQ(mode == kCtr || mode == kCtr32 ? static_cast<int>(unum) : num,
              static_cast<int>(plain.size() % 16));
    return out + Hex(iv, 16);
  };
  for (Mode mode : {kCfbEnc, kCfbDec, kOfb, kCtr, kCtr32}) {
    CAPTURE(static_cast<int>(mode));
    const std::string whole = run(mode, {plain.size()});
    const std::vector<size_t> chunks[] = {{1}, {15}, {16}, {17}, {1, 15, 16, 17}};
    for (const std::vector<size_t>& p : chunks) {
      CAPTURE(p.size());
      EXPECT(run(mode, p) == whole);
    }
  }
  EXPECT(run(kCtr, {plain.size()}) == run(kCtr32, {plain.size()}));
}

// A counter kernel that records its calls and runs the AES-NI one.
std::vector<std::string> g_kernel_calls;
void CountingCtr(const uint8_t* in, uint8_t* out, size_t blocks, const void* key,
                 const uint8_t ivec[16]) {
  g_kernel_calls.push_back(std::to_string(blocks) + "@" + Hex(ivec, 16));
  aesni_ctr32_encrypt_blocks(in, out, blocks, static_cast<const AES_KEY*>(key), ivec);
}

TEST_CASE("CTR from FF FF FF FE: two kernel calls, and the 96-bit carry") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  Keys k;
  const std::string plain = testing::RandomBytes(48, 23);
  const std::string start = Unhex("000000000000000000000001fffffffe");
  std::string out32(48, 0), out128(48, 0);
  uint8_t iv[16], ecount[16];
  unsigned num = 0;
  memcpy(iv, start.data(), 16);
  g_kernel_calls.clear();
  CRYPTO_ctr128_encrypt_ctr32(Bytes(plain), W(out32), 48, &k.enc, iv, ecount, &num, CountingCtr);
  EXPECT_EQ(g_kernel_calls, (std::vector<std::string>{"2@000000000000000000000001fffffffe",
                                                      "1@00000000000000000000000200000000"}));
  EXPECT_EQ(Hex(iv, 16), "00000000000000000000000200000001");
  memcpy(iv, start.data(), 16);
  num = 0;
  CRYPTO_ctr128_encrypt(Bytes(plain), W(out128), 48, &k.enc, iv, ecount, &num, kEncrypt);
  EXPECT(out32 == out128);
  EXPECT_EQ(Hex(iv, 16), "00000000000000000000000200000001");

  // All 16 counter bytes FF wrap to zero.
  memcpy(iv, Unhex("ffffffffffffffffffffffffffffffff").data(), 16);
  num = 0;
  CRYPTO_ctr128_encrypt(Bytes(plain), W(out128), 16, &k.enc, iv, ecount, &num, kEncrypt);
  EXPECT_EQ(Hex(iv, 16), "00000000000000000000000000000000");
  memcpy(iv, Unhex("ffffffffffffffffffffffffffffffff").data(), 16);
  num = 0;
  CRYPTO_ctr128_encrypt_ctr32(Bytes(plain), W(out32), 16, &k.enc, iv, ecount, &num, kAesCtr);
  EXPECT_EQ(Hex(iv, 16), "00000000000000000000000000000000");
  EXPECT_EQ(Hex(out32.data(), 16), Hex(out128.data(), 16));
}

TEST_CASE("CBC decryption in place, overlapping and with a partial block") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  Keys k;
  const std::string plain = testing::RandomBytes(16 * 9, 24);
  const std::string iv0 = testing::RandomBytes(16, 25);
  std::string cipher(plain.size(), 0);
  uint8_t iv[16];
  memcpy(iv, iv0.data(), 16);
  CRYPTO_cbc128_encrypt(Bytes(plain), W(cipher), plain.size(), &k.enc, iv, kEncrypt);
  const std::string last_iv = Hex(iv, 16);

  for (size_t shift : {0, 8, 16, 40}) {
    CAPTURE(shift);
    // The output starts `shift` bytes before the input in one buffer.
    std::string buf(shift, 0);
    buf += cipher;
    memcpy(iv, iv0.data(), 16);
    CRYPTO_cbc128_decrypt(W(buf) + shift, W(buf), cipher.size(), &k.dec, iv, kDecrypt);
    EXPECT(buf.substr(0, plain.size()) == plain);
    EXPECT_EQ(Hex(iv, 16), last_iv);
  }

  // Encrypting 20 bytes writes 32; decrypting them as 20 bytes gives them
  // back and writes only 20.
  std::string short_cipher(32, 0), short_plain(24, 'x');
  memcpy(iv, iv0.data(), 16);
  CRYPTO_cbc128_encrypt(Bytes(plain), W(short_cipher), 20, &k.enc, iv, kEncrypt);
  memcpy(iv, iv0.data(), 16);
  CRYPTO_cbc128_decrypt(Bytes(short_cipher), W(short_plain), 20, &k.dec, iv, kDecrypt);
  EXPECT(short_plain.substr(0, 20) == plain.substr(0, 20));
  EXPECT_EQ(short_plain.substr(20), "xxxx");
  EXPECT_EQ(Hex(iv, 16), Hex(short_cipher.data() + 16, 16));
}

TEST_CASE("cfbr_encrypt_block ignores widths of 0 and above 128") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  Keys k;
  for (unsigned bits : {0u, 129u}) {
    CAPTURE(bits);
    uint8_t iv[16], in[17] = {1}, out[17] = {2};
    memcpy(iv, kIv.data(), 16);
    crypto_internal::cfbr_encrypt_block(in, out, bits, &k.enc, iv, 1, kEncrypt);
    EXPECT_EQ(Hex(iv, 16), Hex(kIv.data(), 16));
    EXPECT_EQ(out[0], 2);
  }
  // 128 bits: the new IV is the ciphertext block.
  uint8_t iv[16], out[16];
  memcpy(iv, kIv.data(), 16);
  crypto_internal::cfbr_encrypt_block(Bytes(kPlain), out, 128, &k.enc, iv, 1, kEncrypt);
  EXPECT_EQ(Hex(out, 16), "3b3fd92eb72dad20333449f8e83cfb4a");
  EXPECT_EQ(Hex(iv, 16), "3b3fd92eb72dad20333449f8e83cfb4a");
}

}  // namespace
