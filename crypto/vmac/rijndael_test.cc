#include "crypto/vmac/rijndael.h"

#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

TEST_CASE("rijndael encrypts and decrypts the FIPS 197 examples for every key length") {
  struct Case {
    const char* key;
    const char* plaintext;
    const char* ciphertext;
  };
  const Case cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.key);
    const std::string key = Unhex(c.key);
    const int bits = static_cast<int>(key.size() * 8);
    uint32_t enc[60], dec[60];
    const int rounds = rijndaelKeySetupEnc(enc, Bytes(key), bits);
    EXPECT(rounds == bits / 32 + 6);
    EXPECT(rijndaelKeySetupDec(dec, Bytes(key), bits) == rounds);
    uint8_t block[16];
    rijndaelEncrypt(enc, rounds, Bytes(Unhex(c.plaintext)), block);
    EXPECT(Hex(block, 16) == c.ciphertext);
    rijndaelDecrypt(dec, rounds, block, block);  // in place
    EXPECT(Hex(block, 16) == c.plaintext);
  }
}

TEST_CASE("rijndael key setup refuses lengths other than 128, 192 and 256 bits") {
  const uint8_t key[32] = {};
  for (int bits : {0, 64, 127, 129, 160, 255, 512}) {
    CAPTURE(bits);
    uint32_t rk[60];
    EXPECT(rijndaelKeySetupEnc(rk, key, bits) == 0);
    EXPECT(rijndaelKeySetupDec(rk, key, bits) == 0);
  }
}

TEST_CASE("rijndael tables hold the standard entries") {
  const auto& t = crypto_internal::kRijndaelTables;
  EXPECT(t.Te[0][0x00] == 0xc66363a5u);
  EXPECT(t.Te[1][0x00] == 0xa5c66363u);
  EXPECT(t.Te[3][0x01] == 0x7c7c84f8u);
  EXPECT(t.Te[4][0x53] == 0xededededu);
  EXPECT(t.Td[0][0x00] == 0x51f4a750u);
  EXPECT(t.Td[4][0x00] == 0x52525252u);
  EXPECT(t.Td[4][0x63] == 0x00000000u);
  EXPECT(t.rcon[0] == 0x01000000u);
  EXPECT(t.rcon[8] == 0x1b000000u);
  EXPECT(t.rcon[9] == 0x36000000u);
}

}  // namespace
