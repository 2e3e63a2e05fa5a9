#include "crypto/des/des.h"

#include <string.h>

#include <string>

#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

DES_key_schedule Schedule(const std::string& hex_key) {
  const std::string key = Unhex(hex_key);
  DES_cblock block;
  memcpy(block, key.data(), 8);
  DES_key_schedule ks;
  DES_set_key(&block, &ks);
  return ks;
}

std::string Ecb(const DES_key_schedule& ks, const std::string& hex, int enc) {
  const std::string in = Unhex(hex);
  DES_cblock block;
  memcpy(block, in.data(), 8);
  DES_ecb_encrypt(&block, &block, &ks, enc);
  return Hex(block, 8);
}

// Round key i of a schedule as FIPS 46-3 writes it: 48 bits, first first.
std::string RoundKeyBits(const DES_key_schedule& ks, int i) {
  const uint32_t k0 = ks.ks[i].deslong[0], k1 = ks.ks[i].deslong[1];
  std::string out;
  for (int group = 0; group < 8; group++) {
    for (int pos = 0; pos < 6; pos++) {
      const int bit = group % 2 == 0 ? 8 * (group / 2) + 2 + pos : (6 + 8 * (group / 2) + pos) & 31;
      out += (((group % 2 == 0 ? k0 : k1) >> bit) & 1) ? '1' : '0';
    }
  }
  return out;
}

TEST_CASE("DES key schedule lays out the FIPS 46-3 round keys") {
  const DES_key_schedule ks = Schedule("133457799bbcdff1");
  EXPECT_EQ(RoundKeyBits(ks, 0), "000110110000001011101111111111000111000001110010");
  EXPECT_EQ(RoundKeyBits(ks, 15), "110010110011110110001011000011100001011111110101");
  // The bits outside the eight groups stay zero.
  for (int i = 0; i < 16; i++) {
    CAPTURE(i);
    EXPECT_EQ(ks.ks[i].deslong[0] & ~0xfcfcfcfcu, 0u);
    EXPECT_EQ(ks.ks[i].deslong[1] & ~0xcfcfcfcfu, 0u);
  }
}

TEST_CASE("DES key schedule ignores the parity bits") {
  const DES_key_schedule a = Schedule("133457799bbcdff1");
  const DES_key_schedule b = Schedule("123456789abcdef0");
  EXPECT(memcmp(&a, &b, sizeof(a)) == 0);
}

TEST_CASE("DES odd parity sets each byte's low bit for an odd count") {
  DES_cblock key = {0x00, 0x01, 0xfe, 0xff, 0x02, 0x03, 0x80, 0x7f};
  DES_set_odd_parity(&key);
  EXPECT_EQ(Hex(key, 8), "0101fefe0202807f");
}

TEST_CASE("DES ECB gives the published known answers and decrypts back") {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.key);
    const DES_key_schedule ks = Schedule(c.key);
    EXPECT_EQ(Ecb(ks, c.plain, DES_ENCRYPT), c.cipher);
    EXPECT_EQ(Ecb(ks, c.cipher, DES_DECRYPT), c.plain);
  }
}

TEST_CASE("Triple DES with one key three times is single DES") {
  const DES_key_schedule ks = Schedule("133457799bbcdff1");
  DES_cblock block = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  DES_ecb3_encrypt(&block, &block, &ks, &ks, &ks, DES_ENCRYPT);
  EXPECT_EQ(Hex(block, 8), "85e813540f0ab405");
  uint32_t words[2] = {0x67452301, 0xefcdab89};
  DES_encrypt3(words, &ks, &ks, &ks);
  uint32_t single[2] = {0x67452301, 0xefcdab89};
  DES_encrypt1(single, &ks, DES_ENCRYPT);
  EXPECT_EQ(words[0], single[0]);
  EXPECT_EQ(words[1], single[1]);
}

TEST_CASE("Triple DES with three keys gives the SP 800-67 example") {
  const DES_key_schedule k1 = Schedule("0123456789abcdef");
  const DES_key_schedule k2 = Schedule("23456789abcdef01");
  const DES_key_schedule k3 = Schedule("456789abcdef0123");
  const std::string plain = "The qufck brown fox jump";
  std::string out(plain.size(), 0);
  for (size_t i = 0; i < plain.size(); i += 8) {
    DES_cblock block;
    memcpy(block, plain.data() + i, 8);
    DES_ecb3_encrypt(&block, &block, &k1, &k2, &k3, DES_ENCRYPT);
    memcpy(out.data() + i, block, 8);
    DES_ecb3_encrypt(&block, &block, &k1, &k2, &k3, DES_DECRYPT);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), plain.substr(i, 8));
  }
  EXPECT_EQ(Hex(out.data(), out.size()), "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900");
}

TEST_CASE("DES decryption inverts encryption for any block") {
  const DES_key_schedule ks = Schedule("fedcba9876543210");
  for (uint32_t seed = 0; seed < 8; seed++) {
    const std::string r = testing::RandomBytes(8, seed);
    uint32_t words[2];
    memcpy(words, r.data(), 8);
    uint32_t copy[2] = {words[0], words[1]};
    DES_encrypt1(copy, &ks, DES_ENCRYPT);
    DES_encrypt1(copy, &ks, DES_DECRYPT);
    EXPECT_EQ(copy[0], words[0]);
    EXPECT_EQ(copy[1], words[1]);
  }
}

TEST_CASE("DES CBC encrypts the FIPS 81 example and pads a partial block with zeros") {
  const DES_key_schedule ks = Schedule("0123456789abcdef");
  const std::string plain = "Now is the time for all ";
  std::string out(24, 0);
  DES_cblock iv = {0x12, 0x34, 0x56, 0x78, 0x90, 0xab, 0xcd, 0xef};
  DES_ncbc_encrypt(Bytes(plain), reinterpret_cast<uint8_t*>(out.data()), 24, &ks, &iv,
                   DES_ENCRYPT);
  EXPECT_EQ(Hex(out.data(), 24), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
  EXPECT_EQ(Hex(iv, 8), "683788499a7c05f6");

  // 12 bytes write 16, the last block being the 4 bytes and 4 zeros.
  DES_cblock iv2 = {0x12, 0x34, 0x56, 0x78, 0x90, 0xab, 0xcd, 0xef};
  std::string short_out(16, 0);
  DES_ncbc_encrypt(Bytes(plain), reinterpret_cast<uint8_t*>(short_out.data()), 12, &ks, &iv2,
                   DES_ENCRYPT);
  DES_cblock iv3 = {0x12, 0x34, 0x56, 0x78, 0x90, 0xab, 0xcd, 0xef};
  std::string padded = plain.substr(0, 12) + std::string(4, '\0');
  std::string padded_out(16, 0);
  DES_ncbc_encrypt(Bytes(padded), reinterpret_cast<uint8_t*>(padded_out.data()), 16, &ks, &iv3,
                   DES_ENCRYPT);
  EXPECT_EQ(Hex(short_out.data(), 16), Hex(padded_out.data(), 16));
  EXPECT_EQ(Hex(iv2, 8), Hex(short_out.data() + 8, 8));

  // Decryption in place restores the text and leaves the last ciphertext
  // block in the IV.
  DES_cblock iv4 = {0x12, 0x34, 0x56, 0x78, 0x90, 0xab, 0xcd, 0xef};
  DES_ncbc_encrypt(Bytes(out), reinterpret_cast<uint8_t*>(out.data()), 24, &ks, &iv4,
                   DES_DECRYPT);
  EXPECT_EQ(out, plain);
  EXPECT_EQ(Hex(iv4, 8), "683788499a7c05f6");
}

TEST_CASE("Two-key triple DES CBC is three-key CBC with the first key last") {
  const DES_key_schedule k1 = Schedule("0123456789abcdef");
  const DES_key_schedule k2 = Schedule("fedcba9876543210");
  const std::string plain = testing::RandomBytes(40, 5);
  std::string a(40, 0), b(40, 0);
  DES_cblock iv_a = {1, 2, 3, 4, 5, 6, 7, 8}, iv_b = {1, 2, 3, 4, 5, 6, 7, 8};
  DES_ede2_cbc_encrypt(Bytes(plain), reinterpret_cast<uint8_t*>(a.data()), 40, &k1, &k2, &iv_a,
                       DES_ENCRYPT);
  DES_ede3_cbc_encrypt(Bytes(plain), reinterpret_cast<uint8_t*>(b.data()), 40, &k1, &k2, &k1,
                       &iv_b, DES_ENCRYPT);
  EXPECT_EQ(Hex(a.data(), 40), Hex(b.data(), 40));
  DES_cblock iv_c = {1, 2, 3, 4, 5, 6, 7, 8};
  DES_ede2_cbc_encrypt(Bytes(a), reinterpret_cast<uint8_t*>(a.data()), 40, &k1, &k2, &iv_c,
                       DES_DECRYPT);
  EXPECT_EQ(a, plain);
}

struct TripleKeys {
  DES_key_schedule k1 = Schedule("0123456789abcdef");
  DES_key_schedule k2 = Schedule("23456789abcdef01");
  DES_key_schedule k3 = Schedule("456789abcdef0123");
};

std::string Cfb64(const TripleKeys& k, const std::string& in, std::initializer_list<long> pieces,
                  int enc) {
  std::string out(in.size(), 0);
  DES_cblock iv = {0xf6, 0x9f, 0x24, 0x45, 0xdf, 0x4f, 0x9b, 0x17};
  int num = 0;
  size_t done = 0;
  for (long piece : pieces) {
    DES_ede3_cfb64_encrypt(Bytes(in) + done, reinterpret_cast<uint8_t*>(out.data()) + done, piece,
                           &k.k1, &k.k2, &k.k3, &iv, &num, enc);
    done += static_cast<size_t>(piece);
  }
  EXPECT_EQ(done, in.size());
  return out;
}

TEST_CASE("Triple DES CFB64 is the same in any pieces and decrypts back") {
  const TripleKeys k;
  const std::string plain = testing::RandomBytes(20, 9);
  const std::string whole = Cfb64(k, plain, {20}, DES_ENCRYPT);
  EXPECT_EQ(Cfb64(k, plain, {3, 8, 9}, DES_ENCRYPT), whole);
  EXPECT_EQ(Cfb64(k, plain, {1, 0, 19}, DES_ENCRYPT), whole);
  EXPECT_EQ(Cfb64(k, whole, {20}, DES_DECRYPT), plain);
  EXPECT_EQ(Cfb64(k, whole, {7, 13}, DES_DECRYPT), plain);
}

std::string Cfb(const TripleKeys& k, const std::string& in, int numbits, int enc,
                DES_cblock* iv) {
  std::string out(in.size(), '\x55');
  DES_ede3_cfb_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), numbits,
                       static_cast<long>(in.size()), &k.k1, &k.k2, &k.k3, iv, enc);
  return out;
}

TEST_CASE("Triple DES CFB with 64 feedback bits is CFB64 on whole blocks") {
  const TripleKeys k;
  const std::string plain = testing::RandomBytes(24, 1);
  DES_cblock iv = {0xf6, 0x9f, 0x24, 0x45, 0xdf, 0x4f, 0x9b, 0x17};
  const std::string out = Cfb(k, plain, 64, DES_ENCRYPT, &iv);
  EXPECT_EQ(out, Cfb64(k, plain, {24}, DES_ENCRYPT));
  EXPECT_EQ(Hex(iv, 8), Hex(out.data() + 16, 8));
}

TEST_CASE("Triple DES CFB with 8 and 32 feedback bits follows a shift register") {
  const TripleKeys k;
  const std::string plain = testing::RandomBytes(16, 2);
  for (int numbits : {8, 16, 32, 12, 57}) {
    CAPTURE(numbits);
    const size_t n = (static_cast<size_t>(numbits) + 7) / 8;
    // The reference: a 64-bit register shifted by numbits of ciphertext.
    uint8_t reg[8] = {0xf6, 0x9f, 0x24, 0x45, 0xdf, 0x4f, 0x9b, 0x17};
    std::string want;
    for (size_t done = 0; done + n <= plain.size(); done += n) {
      DES_cblock block;
      memcpy(block, reg, 8);
      DES_ecb3_encrypt(&block, &block, &k.k1, &k.k2, &k.k3, DES_ENCRYPT);
      std::string c(n, 0);
      for (size_t i = 0; i < n; i++) c[i] = static_cast<char>(plain[done + i] ^ block[i]);
      want += c;
      // reg = the 64 bits following the first numbits of reg || c.
      uint8_t bits[16] = {0};
      memcpy(bits, reg, 8);
      memcpy(bits + 8, c.data(), n);
      for (int b = 0; b < 64; b++) {
        const int src = b + numbits;
        const int bit = (bits[src / 8] >> (7 - src % 8)) & 1;
        if (bit) {
          reg[b / 8] = static_cast<uint8_t>(reg[b / 8] | (0x80 >> (b % 8)));
        } else {
          reg[b / 8] = static_cast<uint8_t>(reg[b / 8] & ~(0x80 >> (b % 8)));
        }
      }
    }
    DES_cblock iv = {0xf6, 0x9f, 0x24, 0x45, 0xdf, 0x4f, 0x9b, 0x17};
    const std::string out = Cfb(k, plain, numbits, DES_ENCRYPT, &iv);
    EXPECT_EQ(Hex(out.data(), want.size()), Hex(want.data(), want.size()));
    EXPECT_EQ(Hex(iv, 8), Hex(reg, 8));
    DES_cblock iv2 = {0xf6, 0x9f, 0x24, 0x45, 0xdf, 0x4f, 0x9b, 0x17};
    const std::string back = Cfb(k, out.substr(0, want.size()), numbits, DES_DECRYPT, &iv2);
    EXPECT_EQ(back, plain.substr(0, want.size()));
  }
}

TEST_CASE("Triple DES CFB with 12 bits over 5 bytes runs two steps and leaves the fifth") {
  const TripleKeys k;
  const std::string plain = "abcde";
  DES_cblock iv = {0xf6, 0x9f, 0x24, 0x45, 0xdf, 0x4f, 0x9b, 0x17};
  const std::string out = Cfb(k, plain, 12, DES_ENCRYPT, &iv);
  EXPECT_EQ(out[4], '\x55');
  DES_cblock iv4 = {0xf6, 0x9f, 0x24, 0x45, 0xdf, 0x4f, 0x9b, 0x17};
  EXPECT_EQ(Cfb(k, plain.substr(0, 4), 12, DES_ENCRYPT, &iv4), out.substr(0, 4));
  EXPECT_EQ(Hex(iv, 8), Hex(iv4, 8));
}

TEST_CASE("Triple DES CFB with feedback outside 1-64 bits does nothing") {
  const TripleKeys k;
  for (int numbits : {65, 0, -1, -64}) {
    CAPTURE(numbits);
    DES_cblock iv = {0xf6, 0x9f, 0x24, 0x45, 0xdf, 0x4f, 0x9b, 0x17};
    EXPECT_EQ(Cfb(k, "abcdefghij", numbits, DES_ENCRYPT, &iv), std::string(10, '\x55'));
    EXPECT_EQ(Hex(iv, 8), "f69f2445df4f9b17");
  }
}

}  // namespace
