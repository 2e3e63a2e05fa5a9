#include <string.h>

#include <string>

#include "crypto/modes/ghash.h"
#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::HasCapabilities;
using crypto_test::ScopedCapabilities;

// X times Y in GF(2^128), one bit at a time as the GCM standard states it;
// both in GCM byte order.
void ReferenceMultiply(const uint8_t x[16], const uint8_t y[16], uint8_t out[16]) {
  uint64_t vhi = 0, vlo = 0, zhi = 0, zlo = 0;
  for (int i = 0; i < 8; i++) {
    vhi = vhi << 8 | y[i];
    vlo = vlo << 8 | y[8 + i];
  }
  for (int i = 0; i < 128; i++) {
    if ((x[i / 8] >> (7 - i % 8)) & 1) {
      zhi ^= vhi;
      zlo ^= vlo;
    }
    const bool carry = vlo & 1;
    vlo = vlo >> 1 | vhi << 63;
    vhi = vhi >> 1 ^ (carry ? 0xE100000000000000 : 0);
  }
  for (int i = 0; i < 8; i++) {
    out[i] = static_cast<uint8_t>(zhi >> (56 - 8 * i));
    out[8 + i] = static_cast<uint8_t>(zlo >> (56 - 8 * i));
  }
}

// The reference GHASH of data (a multiple of 16 bytes) from accumulator y.
std::string ReferenceGhash(const uint8_t h[16], std::string y, const std::string& data) {
  for (size_t off = 0; off < data.size(); off += 16) {
    uint8_t x[16];
    for (int i = 0; i < 16; i++) x[i] = static_cast<uint8_t>(y[i] ^ data[off + i]);
    ReferenceMultiply(x, h, reinterpret_cast<uint8_t*>(y.data()));
  }
  return y;
}

void HashKey(const std::string& h, uint64_t key[2]) {
  uint64_t words[2];
  memcpy(words, h.data(), 16);
  key[0] = __builtin_bswap64(words[0]);
  key[1] = __builtin_bswap64(words[1]);
}

bool HaveClmul() { return HasCapabilities(kTesselCap0Fxsr, kTesselCap1Pclmul); }

TEST_CASE("GHASH families agree with the bitwise multiply at every aggregation length") {
  const bool clmul = HaveClmul();
  for (uint32_t seed = 1; seed <= 4; seed++) {
    std::string h = testing::RandomBytes(16, seed);
    if (seed == 1) h[0] = static_cast<char>(h[0] | 0x80);  // the twist's carry
    if (seed == 2) h[0] = static_cast<char>(h[0] & 0x7f);
    uint64_t key[2];
    HashKey(h, key);
    u128 table_4bit[16], table_clmul[16], table_avx[16];
    gcm_init_4bit(table_4bit, key);
    if (clmul) {
      memset(table_clmul, 0, sizeof(table_clmul));
      memset(table_avx, 0, sizeof(table_avx));
      gcm_init_clmul(table_clmul, key);
      gcm_init_avx(table_avx, key);
      EXPECT_EQ(memcmp(table_clmul, table_avx, sizeof(table_avx)), 0);
    }
    const std::string y0 = testing::RandomBytes(16, seed + 100);
    for (size_t len : {16, 32, 48, 64, 80, 96, 112, 4096}) {
      CAPTURE(seed);
      CAPTURE(len);
      const std::string data = testing::RandomBytes(len, static_cast<uint32_t>(len) + seed);
      const std::string expected = ReferenceGhash(Bytes(h), y0, data);

      uint64_t xi[2];
      memcpy(xi, y0.data(), 16);
      gcm_ghash_4bit(xi, table_4bit, Bytes(data), len);
      EXPECT_EQ(Hex(xi, 16), Hex(expected.data(), 16));
      if (!clmul) continue;  // carry-less multiply absent: not run
      memcpy(xi, y0.data(), 16);
      gcm_ghash_clmul(xi, table_clmul, Bytes(data), len);
      EXPECT_EQ(Hex(xi, 16), Hex(expected.data(), 16));
      memcpy(xi, y0.data(), 16);
      gcm_ghash_avx(xi, table_avx, Bytes(data), len);
      EXPECT_EQ(Hex(xi, 16), Hex(expected.data(), 16));
      {
        // Two blocks per reduction for every length.
        ScopedCapabilities caps(TESSEL_ia32cap_P[0],
                                (TESSEL_ia32cap_P[1] | kTesselCap1Movbe) & ~kTesselCap1Xsave);
        memcpy(xi, y0.data(), 16);
        gcm_ghash_clmul(xi, table_clmul, Bytes(data), len);
        EXPECT_EQ(Hex(xi, 16), Hex(expected.data(), 16));
      }
      memcpy(xi, y0.data(), 16);
      for (size_t off = 0; off < len; off += 16) {
        uint64_t block[2];
        memcpy(block, data.data() + off, 16);
        xi[0] ^= block[0];
        xi[1] ^= block[1];
        gcm_gmult_clmul(xi, table_clmul);
      }
      EXPECT_EQ(Hex(xi, 16), Hex(expected.data(), 16));
    }
    // One multiplication, each family.
    uint8_t expected[16];
    ReferenceMultiply(Bytes(y0), Bytes(h), expected);
    uint64_t xi[2];
    memcpy(xi, y0.data(), 16);
    gcm_gmult_4bit(xi, table_4bit);
    EXPECT_EQ(Hex(xi, 16), Hex(expected, 16));
    if (clmul) {
      memcpy(xi, y0.data(), 16);
      gcm_gmult_avx(xi, table_avx);
      EXPECT_EQ(Hex(xi, 16), Hex(expected, 16));
    }
  }
}

TEST_CASE("GHASH 4-bit table: H, its halvings and their sums") {
  uint64_t key[2] = {0x66e94bd4ef8a2c3b, 0x884cfa59ca342b2e};
  u128 table[16];
  gcm_init_4bit(table, key);
  EXPECT_EQ(table[0].hi, 0u);
  EXPECT_EQ(table[0].lo, 0u);
  EXPECT_EQ(table[8].hi, key[0]);
  EXPECT_EQ(table[8].lo, key[1]);
  // Entry 4 is H times x: halved, and reduced since H's low bit is 0 here.
  EXPECT_EQ(table[4].hi, key[0] >> 1);
  EXPECT_EQ(table[4].lo, (key[0] << 63) | (key[1] >> 1));
  for (int i = 1; i < 16; i++) {
    CAPTURE(i);
    uint64_t hi = 0, lo = 0;
    for (int bit : {8, 4, 2, 1}) {
      if (i & bit) {
        hi ^= table[bit].hi;
        lo ^= table[bit].lo;
      }
    }
    EXPECT_EQ(table[i].hi, hi);
    EXPECT_EQ(table[i].lo, lo);
  }
}

TEST_CASE("fused AES-GCM entries process nothing") {
  const std::string in = testing::RandomBytes(256, 3);
  std::string out(256, 'o');
  uint8_t ivec[16] = {1};
  uint64_t xi[2] = {5, 6};
  EXPECT_EQ(aesni_gcm_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), 256, nullptr,
                              ivec, xi),
            0u);
  EXPECT_EQ(aesni_gcm_decrypt(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), 256, nullptr,
                              ivec, xi),
            0u);
  EXPECT_EQ(out, std::string(256, 'o'));
  EXPECT_EQ(xi[0], 5u);
  EXPECT_EQ(xi[1], 6u);
  EXPECT_EQ(ivec[0], 1);
}

}  // namespace
