#include <string.h>

#include <string>
#include <vector>

#include "crypto/aes/aesni.h"
#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::HasCapabilities;
using crypto_test::ScopedCapabilities;
using crypto_test::Unhex;

const std::string kKey256 =
    Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Runs the case with each lane width of the bulk kernels: 8, and 6 on a
// vector reporting MOVBE without XSAVE.
template <typename Body>
void ForEachLaneWidth(Body body) {
  SUBCASE("8 lanes") { body(); }
  SUBCASE("6 lanes, MOVBE without XSAVE") {
    ScopedCapabilities caps(TESSEL_ia32cap_P[0],
                            (TESSEL_ia32cap_P[1] | kTesselCap1Movbe) & ~kTesselCap1Xsave);
    body();
  }
}

TEST_CASE("AES-NI encrypts and decrypts the FIPS 197 appendix C vectors") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;  // no AES instructions here
  struct Case {
    int bits;
    const char* ciphertext;
    unsigned rounds;
  };
  const Case cases[] = {
      {128, "69c4e0d86a7b0430d8cdb78070b4c55a", 9},
      {192, "dda97ca4864cdfe06eaf70a0ec0d7191", 11},
      {256, "8ea2b7ca516745bfeafc49904b496089", 13},
  };
  const std::string plaintext = Unhex("00112233445566778899aabbccddeeff");
  for (const Case& c : cases) {
    CAPTURE(c.bits);
    AES_KEY enc, dec;
    REQUIRE_EQ(aesni_set_encrypt_key(Bytes(kKey256), c.bits, &enc), 0);
    REQUIRE_EQ(aesni_set_decrypt_key(Bytes(kKey256), c.bits, &dec), 0);
    EXPECT_EQ(enc.rounds, c.rounds);
    EXPECT_EQ(dec.rounds, c.rounds);
    uint8_t out[16], back[16];
    aesni_encrypt(Bytes(plaintext), out, &enc);
    EXPECT_EQ(Hex(out, 16), c.ciphertext);
    aesni_decrypt(out, back, &dec);
    EXPECT_EQ(Hex(back, 16), Hex(plaintext.data(), 16));
  }
}

TEST_CASE("AES-NI key expansions: both sequences write the same bytes, and no more") {
  if (!HasCapabilities(0, kTesselCap1Aesni | kTesselCap1Ssse3)) return;
  for (int bits : {128, 192, 256}) {
    CAPTURE(bits);
    AES_KEY assist, shuffle;
    memset(&assist, 0xA5, sizeof(assist));
    memset(&shuffle, 0xA5, sizeof(shuffle));
    REQUIRE_EQ(crypto_internal::AesniExpandKeyAssist(Bytes(kKey256), bits, &assist), 0);
    REQUIRE_EQ(crypto_internal::AesniExpandKeyShuffle(Bytes(kKey256), bits, &shuffle), 0);
    EXPECT_EQ(memcmp(&assist, &shuffle, sizeof(assist)), 0);
    const size_t written = 16 * (bits / 32 + 7);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(assist.round_keys);
    for (size_t i = written; i < sizeof(assist.round_keys); i++) EXPECT_EQ(raw[i], 0xA5);
    EXPECT_EQ(memcmp(raw, kKey256.data(), bits / 8), 0);  // round key 0 is the key

    // The dispatcher takes the shuffle sequence with AVX and without XOP.
    for (uint32_t word1 : {kTesselCap1Avx, kTesselCap1Avx | kTesselCap1Xop, 0u}) {
      ScopedCapabilities caps(TESSEL_ia32cap_P[0], word1 | kTesselCap1Aesni);
      AES_KEY key;
      REQUIRE_EQ(aesni_set_encrypt_key(Bytes(kKey256), bits, &key), 0);
      EXPECT_EQ(memcmp(key.round_keys, assist.round_keys, written), 0);
    }
  }
}

TEST_CASE("AES-NI key setup refuses bad arguments and writes nothing") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  AES_KEY key;
  memset(&key, 0x5A, sizeof(key));
  AES_KEY untouched = key;
  EXPECT_EQ(aesni_set_encrypt_key(Bytes(kKey256), 129, &key), -2);
  EXPECT_EQ(aesni_set_decrypt_key(Bytes(kKey256), 64, &key), -2);
  EXPECT_EQ(aesni_set_encrypt_key(nullptr, 128, &key), -1);
  EXPECT_EQ(aesni_set_decrypt_key(Bytes(kKey256), 128, nullptr), -1);
  EXPECT_EQ(memcmp(&key, &untouched, sizeof(key)), 0);
}

TEST_CASE("AES-NI ECB does whole blocks only") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  AES_KEY key;
  aesni_set_encrypt_key(Bytes(kKey256), 128, &key);
  const std::string in = testing::RandomBytes(31, 1);
  std::string out(31, 'x');
  aesni_ecb_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), 31, &key, 1);
  uint8_t expected[16];
  aesni_encrypt(Bytes(in), expected, &key);
  EXPECT_EQ(Hex(out.data(), 16), Hex(expected, 16));
  EXPECT_EQ(out.substr(16), std::string(15, 'x'));
  aesni_ecb_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), 15, &key, 1);
  EXPECT_EQ(Hex(out.data(), 16), Hex(expected, 16));
}

TEST_CASE("AES-NI bulk kernels agree with one block at a time, 1 to 17 blocks") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  ForEachLaneWidth([] {
    for (int bits : {128, 192, 256}) {
      AES_KEY enc, dec;
      aesni_set_encrypt_key(Bytes(kKey256), bits, &enc);
      aesni_set_decrypt_key(Bytes(kKey256), bits, &dec);
      for (size_t blocks = 1; blocks <= 17; blocks++) {
        CAPTURE(bits);
        CAPTURE(blocks);
        const size_t len = 16 * blocks;
        const std::string in = testing::RandomBytes(len, static_cast<uint32_t>(blocks));
        const std::string iv = testing::RandomBytes(16, 99);
        std::string ecb(len, 0), ecb_dec(len, 0), cbc_dec(len, 0), ctr(len, 0);
        std::string ecb_ref(len, 0), ecb_dec_ref(len, 0), cbc_ref(len, 0), ctr_ref(len, 0);
        // Counter block ending ff ff ff fd: the run crosses the 32-bit wrap.
        std::string counter = iv;
        counter[12] = counter[13] = counter[14] = static_cast<char>(0xff);
        counter[15] = static_cast<char>(0xfd);
        for (size_t i = 0; i < blocks; i++) {
          const uint8_t* block = Bytes(in) + 16 * i;
          aesni_encrypt(block, reinterpret_cast<uint8_t*>(&ecb_ref[16 * i]), &enc);
          aesni_decrypt(block, reinterpret_cast<uint8_t*>(&ecb_dec_ref[16 * i]), &dec);
          uint8_t plain[16];
          aesni_decrypt(block, plain, &dec);
          const uint8_t* prev = i == 0 ? Bytes(iv) : block - 16;
          for (int j = 0; j < 16; j++) cbc_ref[16 * i + j] = static_cast<char>(plain[j] ^ prev[j]);
          std::string ctr_block = counter;
          const uint32_t c = 0xfffffffdu + static_cast<uint32_t>(i);
          for (int j = 0; j < 4; j++) ctr_block[12 + j] = static_cast<char>(c >> (24 - 8 * j));
          uint8_t ks[16];
          aesni_encrypt(Bytes(ctr_block), ks, &enc);
          for (int j = 0; j < 16; j++) ctr_ref[16 * i + j] = static_cast<char>(block[j] ^ ks[j]);
        }
        auto w = [](std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); };
        aesni_ecb_encrypt(Bytes(in), w(ecb), len, &enc, 1);
        aesni_ecb_encrypt(Bytes(in), w(ecb_dec), len, &dec, 0);
        uint8_t ivec[16];
        memcpy(ivec, iv.data(), 16);
        aesni_cbc_encrypt(Bytes(in), w(cbc_dec), len, &dec, ivec, 0);
        EXPECT_EQ(Hex(ivec, 16), Hex(in.data() + len - 16, 16));
        const std::string counter_before = counter;
        aesni_ctr32_encrypt_blocks(Bytes(in), w(ctr), blocks, &enc, Bytes(counter));
        EXPECT_EQ(counter, counter_before);  // only read
        EXPECT_EQ(Hex(ecb.data(), len), Hex(ecb_ref.data(), len));
        EXPECT_EQ(Hex(ecb_dec.data(), len), Hex(ecb_dec_ref.data(), len));
        EXPECT_EQ(Hex(cbc_dec.data(), len), Hex(cbc_ref.data(), len));
        EXPECT_EQ(Hex(ctr.data(), len), Hex(ctr_ref.data(), len));

        // In place.
        std::string buf = in;
        aesni_ecb_encrypt(w(buf), w(buf), len, &enc, 1);
        EXPECT_EQ(buf, ecb);
        buf = in;
        memcpy(ivec, iv.data(), 16);
        aesni_cbc_encrypt(w(buf), w(buf), len, &dec, ivec, 0);
        EXPECT_EQ(buf, cbc_dec);
        buf = in;
        aesni_ctr32_encrypt_blocks(w(buf), w(buf), blocks, &enc, Bytes(counter));
        EXPECT_EQ(buf, ctr);
      }
    }
  });
}

TEST_CASE("AES-NI CBC encryption of 20 bytes writes 32 and pads the tail with zeros") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  AES_KEY key;
  aesni_set_encrypt_key(Bytes(kKey256), 256, &key);
  const std::string in = testing::RandomBytes(20, 7);
  const std::string iv = testing::RandomBytes(16, 8);
  std::string out(40, 'x');
  uint8_t ivec[16];
  memcpy(ivec, iv.data(), 16);
  aesni_cbc_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), 20, &key, ivec, 1);
  EXPECT_EQ(out.substr(32), std::string(8, 'x'));
  uint8_t block[16], c1[16], c2[16];
  for (int j = 0; j < 16; j++) block[j] = static_cast<uint8_t>(in[j] ^ iv[j]);
  aesni_encrypt(block, c1, &key);
  for (int j = 0; j < 16; j++) block[j] = static_cast<uint8_t>((j < 4 ? in[16 + j] : 0) ^ c1[j]);
  aesni_encrypt(block, c2, &key);
  EXPECT_EQ(Hex(out.data(), 16), Hex(c1, 16));
  EXPECT_EQ(Hex(out.data() + 16, 16), Hex(c2, 16));
  EXPECT_EQ(Hex(ivec, 16), Hex(c2, 16));

  memcpy(ivec, iv.data(), 16);
  aesni_cbc_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), 0, &key, ivec, 1);
  EXPECT_EQ(Hex(ivec, 16), Hex(iv.data(), 16));  // length 0 leaves the IV
}

TEST_CASE("AES-NI ctr32 never carries into byte 11") {
  if (!HasCapabilities(0, kTesselCap1Aesni)) return;
  AES_KEY key;
  aesni_set_encrypt_key(Bytes(kKey256), 128, &key);
  std::string counter = Unhex("000102030405060708090affffffffff");
  const std::string zeros(32, 0);
  std::string out(32, 0);
  aesni_ctr32_encrypt_blocks(Bytes(zeros), reinterpret_cast<uint8_t*>(out.data()), 2, &key,
                             Bytes(counter));
  uint8_t ks[16];
  aesni_encrypt(Bytes(Unhex("000102030405060708090aff00000000")), ks, &key);
  EXPECT_EQ(Hex(out.data() + 16, 16), Hex(ks, 16));
  EXPECT_EQ(Hex(counter.data(), 16), "000102030405060708090affffffffff");
}

}  // namespace
