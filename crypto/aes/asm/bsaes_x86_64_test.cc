#include <string.h>

#include <random>
#include <string>

#include "crypto/aes/aes_x86_64.h"
#include "crypto/aes/aesni.h"
#include "crypto/aes/bsaes.h"
#include "crypto/cpu.h"
#include "crypto/test_util.h"
#include "crypto/xts/xts.h"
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

// The first round's S-box sees each state byte XORed with round key 0, so
// chosen inputs make it meet every byte value; an S-box output that
// differed for any of them would change the whole result.
TEST_CASE("bit-sliced S-box and its inverse agree with the tables on all 256 byte values") {
  if (!HaveSsse3()) return;
  for (int bits : {128, 256}) {
    CAPTURE(bits);
    std::mt19937 rng(static_cast<uint32_t>(bits));
    const std::string key = RandomBytes(rng, 32);
    AES_KEY enc, dec;
    asm_AES_set_encrypt_key(Bytes(key), bits, &enc);
    asm_AES_set_decrypt_key(Bytes(key), bits, &dec);
    const uint8_t* enc_first = reinterpret_cast<const uint8_t*>(enc.round_keys);
    const uint8_t* dec_first = reinterpret_cast<const uint8_t*>(dec.round_keys);

    // CTR: bytes 0-11 of the counter blocks are free, twelve values a call.
    for (int start = 0; start < 256; start += 12) {
      CAPTURE(start);
      uint8_t ivec[16] = {};
      for (int i = 0; i < 12; ++i) ivec[i] = static_cast<uint8_t>((start + i) ^ enc_first[i]);
      const std::string in = RandomBytes(rng, 128);
      std::string out(128, '\0');
      bsaes_ctr32_encrypt_blocks(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), 8, &enc,
                                 ivec);
      EXPECT_EQ(Hex(out.data(), 128), Hex(OneBlockCtr(in, enc, ivec).data(), 128));
    }

    // CBC decryption: all 128 bytes of eight blocks are free.
    for (int start = 0; start < 256; start += 128) {
      CAPTURE(start);
      std::string in(128, '\0');
      for (int i = 0; i < 128; ++i) in[i] = static_cast<char>((start + i) ^ dec_first[i % 16]);
      uint8_t iv1[16] = {}, iv2[16] = {};
      std::string got(128, '\0'), want(128, '\0');
      bsaes_cbc_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(got.data()), 128, &dec, iv1,
                        AES_DECRYPT);
      asm_AES_cbc_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(want.data()), 128, &dec, iv2,
                          AES_DECRYPT);
      EXPECT_EQ(Hex(got.data(), 128), Hex(want.data(), 128));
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

// Table-family schedules for XTS-AES: data key (of the direction) and
// tweak key, each half of key.
struct XtsKeys {
  XtsKeys(const std::string& key, bool decrypt) {
    const int bits = static_cast<int>(key.size() / 2 * 8);
    if (decrypt) {
      asm_AES_set_decrypt_key(Bytes(key), bits, &data);
    } else {
      asm_AES_set_encrypt_key(Bytes(key), bits, &data);
    }
    asm_AES_set_encrypt_key(Bytes(key) + key.size() / 2, bits, &tweak);
  }
  AES_KEY data, tweak;
};

std::string BitslicedXts(const std::string& key, const std::string& iv, const std::string& in,
                         bool decrypt) {
  const XtsKeys keys(key, decrypt);
  std::string out(in.size(), '\0');
  (decrypt ? bsaes_xts_decrypt : bsaes_xts_encrypt)(
      Bytes(in), reinterpret_cast<uint8_t*>(out.data()), in.size(), &keys.data, &keys.tweak,
      Bytes(iv));
  return out;
}

TEST_CASE("bit-sliced XTS gives the IEEE 1619 vectors, stealing ones included") {
  if (!HaveSsse3()) return;
  struct Case {
    const char* key1;
    const char* key2;
    const char* unit;  // data unit number, little-endian, padded to 16 bytes
    const char* plain;
    const char* cipher;
  };
  const std::string k15 = "fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0";
  const std::string k15b = "bfbebdbcbbbab9b8b7b6b5b4b3b2b1b0";
  const std::string plain20 = "000102030405060708090a0b0c0d0e0f10111213";
  const Case cases[] = {
      // Vectors 1 to 3: two whole blocks.
      {"00000000000000000000000000000000", "00000000000000000000000000000000", "",
       "0000000000000000000000000000000000000000000000000000000000000000",
       "917cf69ebd68b2ec9b9fe9a3eadda692cd43d2f59598ed858c02c2652fbf922e"},
      {"11111111111111111111111111111111", "22222222222222222222222222222222", "3333333333",
       "4444444444444444444444444444444444444444444444444444444444444444",
       "c454185e6a16936e39334038acef838bfb186fff7480adc4289382ecd6d394f0"},
      {"fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0", "22222222222222222222222222222222", "3333333333",
       "4444444444444444444444444444444444444444444444444444444444444444",
       "af85336b597afc1a900b2eb21ec949d292df4c047e0b21532186a5971a227a89"},
      // Vectors 15 to 18: one block and 1 to 4 stolen bytes.
      {k15.c_str(), k15b.c_str(), "9a78563412", "000102030405060708090a0b0c0d0e0f10",
       "6c1625db4671522d3d7599601de7ca09ed"},
      {k15.c_str(), k15b.c_str(), "9a78563412", "000102030405060708090a0b0c0d0e0f1011",
       "d069444b7a7e0cab09e24447d24deb1fedbf"},
      {k15.c_str(), k15b.c_str(), "9a78563412", "000102030405060708090a0b0c0d0e0f101112",
       "e5df1351c0544ba1350b3363cd8ef4beedbf9d"},
      {k15.c_str(), k15b.c_str(), "9a78563412", plain20.c_str(),
       "9d84c813f719aa2c7be3f66171c7c5c2edbf9dac"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.cipher);
    const std::string key = Unhex(c.key1) + Unhex(c.key2);
    std::string iv = Unhex(c.unit);
    iv.resize(16, '\0');
    const std::string plain = Unhex(c.plain);
    const std::string cipher = BitslicedXts(key, iv, plain, false);
    EXPECT_EQ(Hex(cipher.data(), cipher.size()), c.cipher);
    EXPECT(BitslicedXts(key, iv, Unhex(c.cipher), true) == plain);
  }
}

TEST_CASE("bit-sliced XTS equals the generic mode for 16 to 255 bytes and every key size") {
  if (!HaveSsse3()) return;
  const bool aesni = HasCapabilities(0, kTesselCap1Aesni);
  std::mt19937 rng(1619);
  for (int bits : {128, 192, 256}) {
    const std::string key = RandomBytes(rng, static_cast<size_t>(bits / 4));
    const std::string iv = RandomBytes(rng, 16);
    const XtsKeys enc(key, false), dec(key, true);
    const XTS128_CONTEXT generic = {&enc.data, &enc.tweak,
                                    reinterpret_cast<block128_f>(asm_AES_encrypt),
                                    reinterpret_cast<block128_f>(asm_AES_encrypt)};
    for (size_t len = 16; len <= 255; ++len) {
      CAPTURE(bits);
      CAPTURE(len);
      const std::string plain = RandomBytes(rng, len);
      std::string want(len, '\0');
      CRYPTO_xts128_encrypt(&generic, Bytes(iv), Bytes(plain),
                            reinterpret_cast<uint8_t*>(want.data()), len, 1);
      const std::string got = BitslicedXts(key, iv, plain, false);
      EXPECT_EQ(Hex(got.data(), len), Hex(want.data(), len));
      EXPECT(BitslicedXts(key, iv, got, true) == plain);
      // In place both ways.
      std::string buf = plain;
      bsaes_xts_encrypt(Bytes(buf), reinterpret_cast<uint8_t*>(buf.data()), len, &enc.data,
                        &enc.tweak, Bytes(iv));
      EXPECT(buf == want);
      bsaes_xts_decrypt(Bytes(buf), reinterpret_cast<uint8_t*>(buf.data()), len, &dec.data,
                        &dec.tweak, Bytes(iv));
      EXPECT(buf == plain);
      if (aesni && bits != 192) {
        // The AES-NI kernel on its own schedules agrees.
        AES_KEY data, tweak;
        aesni_set_encrypt_key(Bytes(key), bits, &data);
        aesni_set_encrypt_key(Bytes(key) + bits / 8, bits, &tweak);
        std::string hw(len, '\0');
        aesni_xts_encrypt(Bytes(plain), reinterpret_cast<uint8_t*>(hw.data()), len, &data,
                          &tweak, Bytes(iv));
        EXPECT(hw == got);
      }
    }
  }
}

}  // namespace
