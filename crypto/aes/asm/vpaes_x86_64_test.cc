#include <string.h>

#include <random>
#include <string>

#include "crypto/aes/aes_x86_64.h"
#include "crypto/aes/aesni.h"
#include "crypto/aes/vpaes.h"
#include "crypto/cpu.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::HasCapabilities;
using crypto_test::Hex;
using crypto_test::Unhex;

const std::string kKey256 =
    Unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

bool HaveSsse3() { return HasCapabilities(0, kTesselCap1Ssse3); }

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST_CASE("the vector-permute constants: 49 vectors with their documented anchors") {
  using crypto_internal::_vpaes_consts;
  EXPECT_EQ(sizeof(_vpaes_consts), 784u);
  // The inverse tables mark 1/0 with 0x80, which a shuffle reads as zero.
  EXPECT_EQ(_vpaes_consts[0][0], 0x80);
  EXPECT_EQ(_vpaes_consts[0][1], 0x01);
  EXPECT_EQ(_vpaes_consts[1][0], 0x80);
  EXPECT_EQ(Hex(_vpaes_consts[2], 16), "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f");
  // The input map keeps 1 and sends the generator 2 to 0x1c.
  EXPECT_EQ(_vpaes_consts[3][1], 0x01);
  EXPECT_EQ(_vpaes_consts[3][2], 0x1c);
  // ShiftRows to the power 0 and 1.
  EXPECT_EQ(Hex(_vpaes_consts[19], 16), "000102030405060708090a0b0c0d0e0f");
  EXPECT_EQ(Hex(_vpaes_consts[20], 16), "00050a0f04090e03080d02070c01060b");
  // Round constant 1 at the top byte, in the internal basis.
  EXPECT_EQ(_vpaes_consts[23][15], 0x01);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(_vpaes_consts[24][i], _vpaes_consts[24][0]);
  // The output map undoes the input map.
  for (int x = 0; x < 256; ++x) {
    uint8_t in = _vpaes_consts[3][x & 15] ^ _vpaes_consts[4][x >> 4];
    EXPECT_EQ(_vpaes_consts[25][in & 15] ^ _vpaes_consts[26][in >> 4], x);
  }
}

TEST_CASE("vpaes gives FIPS 197 appendix C for every key size, rounds Nr - 1") {
  if (!HaveSsse3()) return;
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
    EXPECT_EQ(vpaes_set_encrypt_key(Bytes(kKey256), c.bits, &enc), 0);
    EXPECT_EQ(vpaes_set_decrypt_key(Bytes(kKey256), c.bits, &dec), 0);
    EXPECT_EQ(enc.rounds, c.rounds);
    EXPECT_EQ(dec.rounds, c.rounds);
    uint8_t block[16];
    vpaes_encrypt(Bytes(plaintext), block, &enc);
    EXPECT_EQ(Hex(block, 16), c.ciphertext);
    vpaes_decrypt(block, block, &dec);  // in place
    EXPECT_EQ(Hex(block, 16), Hex(plaintext.data(), 16));
  }
}

TEST_CASE("vpaes CBC gives the SP 800-38A vectors, in place and out of place") {
  if (!HaveSsse3()) return;
  const std::string key = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = Unhex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = Unhex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher = Unhex(
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
  AES_KEY enc, dec;
  vpaes_set_encrypt_key(Bytes(key), 128, &enc);
  vpaes_set_decrypt_key(Bytes(key), 128, &dec);
  for (bool in_place : {false, true}) {
    CAPTURE(in_place);
    std::string buf = plain, out(64, '\0');
    uint8_t ivec[16];
    memcpy(ivec, iv.data(), 16);
    uint8_t* dst = in_place ? reinterpret_cast<uint8_t*>(buf.data())
                            : reinterpret_cast<uint8_t*>(out.data());
    vpaes_cbc_encrypt(Bytes(buf), dst, 64, &enc, ivec, AES_ENCRYPT);
    EXPECT_EQ(Hex(dst, 64), Hex(cipher.data(), 64));
    EXPECT_EQ(Hex(ivec, 16), Hex(cipher.data() + 48, 16));
    memcpy(ivec, iv.data(), 16);
    std::string back(64, '\0');
    const uint8_t* src = dst;
    uint8_t* dst2 = in_place ? dst : reinterpret_cast<uint8_t*>(back.data());
    vpaes_cbc_encrypt(src, dst2, 64, &dec, ivec, AES_DECRYPT);
    EXPECT_EQ(Hex(dst2, 64), Hex(plain.data(), 64));
    EXPECT_EQ(Hex(ivec, 16), Hex(cipher.data() + 48, 16));
  }
}

TEST_CASE("vpaes CBC: under 16 bytes does nothing; 33 bytes do two blocks and stop") {
  if (!HaveSsse3()) return;
  AES_KEY key;
  vpaes_set_encrypt_key(Bytes(kKey256), 256, &key);
  const std::string input(33, 'x');
  for (int enc : {AES_ENCRYPT, AES_DECRYPT}) {
    CAPTURE(enc);
    uint8_t out[33], ivec[16];
    memset(out, 0xa5, sizeof(out));
    memset(ivec, 0x3c, sizeof(ivec));
    vpaes_cbc_encrypt(Bytes(input), out, 15, &key, ivec, enc);
    for (uint8_t b : out) EXPECT_EQ(b, 0xa5);
    for (uint8_t b : ivec) EXPECT_EQ(b, 0x3c);
    vpaes_cbc_encrypt(Bytes(input), out, 33, &key, ivec, enc);
    EXPECT_EQ(out[32], 0xa5);
    EXPECT_NE(out[31], 0xa5);
  }
}

TEST_CASE("vpaes agrees with the table and AES-NI kernels on random keys and blocks") {
  if (!HaveSsse3()) return;
  const bool aesni = HasCapabilities(0, kTesselCap1Aesni);
  std::mt19937 rng(81);
  for (int bits : {128, 192, 256}) {
    for (int trial = 0; trial < 20; ++trial) {
      CAPTURE(bits);
      CAPTURE(trial);
      const std::string key = RandomBytes(rng, 32);
      const std::string data = RandomBytes(rng, 80);
      const std::string iv = RandomBytes(rng, 16);
      AES_KEY vp_enc, vp_dec, table_enc, table_dec;
      vpaes_set_encrypt_key(Bytes(key), bits, &vp_enc);
      vpaes_set_decrypt_key(Bytes(key), bits, &vp_dec);
      asm_AES_set_encrypt_key(Bytes(key), bits, &table_enc);
      asm_AES_set_decrypt_key(Bytes(key), bits, &table_dec);
      uint8_t ours[16], theirs[16];
      vpaes_encrypt(Bytes(data), ours, &vp_enc);
      asm_AES_encrypt(Bytes(data), theirs, &table_enc);
      EXPECT_EQ(Hex(ours, 16), Hex(theirs, 16));
      vpaes_decrypt(Bytes(data), ours, &vp_dec);
      asm_AES_decrypt(Bytes(data), theirs, &table_dec);
      EXPECT_EQ(Hex(ours, 16), Hex(theirs, 16));
      if (aesni) {
        AES_KEY ni;
        aesni_set_encrypt_key(Bytes(key), bits, &ni);
        aesni_encrypt(Bytes(data) + 16, theirs, &ni);
        vpaes_encrypt(Bytes(data) + 16, ours, &vp_enc);
        EXPECT_EQ(Hex(ours, 16), Hex(theirs, 16));
      }
      for (int enc : {AES_ENCRYPT, AES_DECRYPT}) {
        CAPTURE(enc);
        uint8_t iv1[16], iv2[16], out1[80], out2[80];
        memcpy(iv1, iv.data(), 16);
        memcpy(iv2, iv.data(), 16);
        vpaes_cbc_encrypt(Bytes(data), out1, 80, enc ? &vp_enc : &vp_dec, iv1, enc);
        asm_AES_cbc_encrypt(Bytes(data), out2, 80, enc ? &table_enc : &table_dec, iv2, enc);
        EXPECT_EQ(Hex(out1, 80), Hex(out2, 80));
        EXPECT_EQ(Hex(iv1, 16), Hex(iv2, 16));
      }
    }
  }
}

}  // namespace
