#include <string.h>

#include <random>
#include <string>

#include "crypto/aes/aes_x86_64.h"
#include "crypto/aes/bsaes.h"
#include "crypto/cpu.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::HasCapabilities;
using crypto_test::Hex;
using crypto_test::Unhex;

bool HaveSsse3() { return HasCapabilities(0, kTesselCap1Ssse3); }

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// CTR one block at a time on the table kernels.
std::string OneBlockCtr(const std::string& in, const AES_KEY& key, const uint8_t ivec[16]) {
  uint8_t counter[16], stream[16];
  memcpy(counter, ivec, 16);
  std::string out = in;
  for (size_t j = 0; j < in.size() / 16; ++j) {
    asm_AES_encrypt(counter, stream, &key);
    for (int i = 0; i < 16; ++i) out[16 * j + i] = static_cast<char>(out[16 * j + i] ^ stream[i]);
    for (int i = 15; i >= 12 && ++counter[i] == 0; --i) {
    }
  }
  return out;
}

TEST_CASE("bit-sliced CTR over 7, 8, 9, 15 and 16 blocks equals one-block CTR") {
  if (!HaveSsse3()) return;
  std::mt19937 rng(232);
  for (int bits : {128, 192, 256}) {
    for (size_t blocks : {1, 7, 8, 9, 15, 16, 17}) {
      for (bool wraps : {false, true}) {
        CAPTURE(bits);
        CAPTURE(blocks);
        CAPTURE(wraps);
        const std::string key = RandomBytes(rng, 32);
        const std::string in = RandomBytes(rng, 16 * blocks);
        uint8_t ivec[16];
        memcpy(ivec, RandomBytes(rng, 16).data(), 16);
        if (wraps) {
          memset(ivec + 12, 0xff, 3);
          ivec[15] = 0xfc;  // counter block 4 ends 00000000
        }
        uint8_t saved[16];
        memcpy(saved, ivec, 16);
        AES_KEY schedule;
        asm_AES_set_encrypt_key(Bytes(key), bits, &schedule);
        std::string out(in.size(), '\0');
        bsaes_ctr32_encrypt_blocks(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), blocks,
                                   &schedule, ivec);
        EXPECT_EQ(Hex(out.data(), out.size()), Hex(OneBlockCtr(in, schedule, ivec).data(),
                                                  in.size()));
        EXPECT_EQ(Hex(ivec, 16), Hex(saved, 16));
        std::string in_place = in;
        bsaes_ctr32_encrypt_blocks(Bytes(in_place), reinterpret_cast<uint8_t*>(in_place.data()),
                                   blocks, &schedule, ivec);
        EXPECT_EQ(in_place, out);
      }
    }
  }
}

TEST_CASE("bit-sliced CTR gives the SP 800-38A CTR-AES128 vector over eight blocks") {
  if (!HaveSsse3()) return;
  const std::string key = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = Unhex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  const std::string plain = Unhex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string want =
      "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
      "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee";
  AES_KEY schedule;
  asm_AES_set_encrypt_key(Bytes(key), 128, &schedule);
  // Eight blocks, so that one bit-sliced pass runs; the published text
  // covers the first four.
  const std::string in = plain + plain;
  std::string out(128, '\0');
  bsaes_ctr32_encrypt_blocks(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), 8, &schedule,
                             Bytes(iv));
  EXPECT_EQ(Hex(out.data(), 64), want);
}

TEST_CASE("bit-sliced CBC decryption equals the table kernels' for 112 to 240 bytes") {
  if (!HaveSsse3()) return;
  std::mt19937 rng(8);
  for (int bits : {128, 192, 256}) {
    for (size_t length : {16, 112, 128, 130, 144, 160, 240}) {
      for (bool in_place : {false, true}) {
        CAPTURE(bits);
        CAPTURE(length);
        CAPTURE(in_place);
        const std::string key = RandomBytes(rng, 32);
        const std::string iv = RandomBytes(rng, 16);
        std::string in = RandomBytes(rng, length);
        AES_KEY dec;
        asm_AES_set_decrypt_key(Bytes(key), bits, &dec);
        const size_t whole = length / 16 * 16;
        std::string want(whole, '\0');
        uint8_t iv_want[16], ivec[16];
        memcpy(iv_want, iv.data(), 16);
        memcpy(ivec, iv.data(), 16);
        asm_AES_cbc_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(want.data()), whole, &dec,
                            iv_want, AES_DECRYPT);
        std::string out(length, '\x5a');
        uint8_t* dst = in_place ? reinterpret_cast<uint8_t*>(in.data())
                                : reinterpret_cast<uint8_t*>(out.data());
        const std::string tail = in.substr(whole);
        bsaes_cbc_encrypt(Bytes(in), dst, length, &dec, ivec, AES_DECRYPT);
        EXPECT_EQ(Hex(dst, whole), Hex(want.data(), whole));
        EXPECT_EQ(Hex(ivec, 16), Hex(iv_want, 16));
        // Bytes past the last whole block are left alone.
        const std::string untouched = in_place ? tail : std::string(length - whole, '\x5a');
        EXPECT_EQ(Hex(dst + whole, length - whole), Hex(untouched.data(), untouched.size()));
      }
    }
  }
}

TEST_CASE("bit-sliced CBC encryption is the table kernels' CBC encryption") {
  std::mt19937 rng(9);
  const std::string key = RandomBytes(rng, 16), iv = RandomBytes(rng, 16);
  const std::string in = RandomBytes(rng, 200);
  AES_KEY enc;
  asm_AES_set_encrypt_key(Bytes(key), 128, &enc);
  uint8_t iv1[16], iv2[16], out1[208], out2[208];
  memcpy(iv1, iv.data(), 16);
  memcpy(iv2, iv.data(), 16);
  bsaes_cbc_encrypt(Bytes(in), out1, 200, &enc, iv1, AES_ENCRYPT);
  asm_AES_cbc_encrypt(Bytes(in), out2, 200, &enc, iv2, AES_ENCRYPT);
  EXPECT_EQ(Hex(out1, 208), Hex(out2, 208));
  EXPECT_EQ(Hex(iv1, 16), Hex(iv2, 16));
}

}  // namespace
