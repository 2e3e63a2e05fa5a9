#include <sodium.h>
#include <string.h>

#include <string>

#include "crypto/curve25519/curve25519.h"
#include "crypto/curve25519/internal.h"
#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

const char kBaseEncoding[] = "5866666666666666666666666666666666666666666666666666666666666666";
const char kNeutralEncoding[] = "0100000000000000000000000000000000000000000000000000000000000000";
// L, little-endian.
const char kOrder[] = "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010";

std::string Encode(const ge_p3& p) {
  uint8_t s[32];
  crypto_internal::ge_p3_tobytes(s, &p);
  return Hex(s, 32);
}

std::string Encode(const ge_p2& p) {
  uint8_t s[32];
  x25519_ge_tobytes(s, &p);
  return Hex(s, 32);
}

std::string BaseMult(const std::string& scalar) {
  ge_p3 h;
  x25519_ge_scalarmult_base(&h, Bytes(scalar));
  return Encode(h);
}

// A scalar below 2^252 (so below L) from a seed.
std::string SmallScalar(uint32_t seed) {
  std::string s = testing::RandomBytes(32, seed);
  s[31] = static_cast<char>(s[31] & 0x0f);
  return s;
}

TEST_CASE("Edwards decoding accepts points, refuses y without x, reduces y") {
  ge_p3 p;
  REQUIRE(x25519_ge_frombytes_vartime(&p, Bytes(Unhex(kBaseEncoding))) == 0);
  EXPECT_EQ(Encode(p), kBaseEncoding);

  std::string two(32, '\0');
  two[0] = 2;
  EXPECT_EQ(x25519_ge_frombytes_vartime(&p, Bytes(two)), -1);

  // y = 1 with the sign bit: x = 0, the neutral element.
  std::string one_signed = Unhex(kNeutralEncoding);
  one_signed[31] = static_cast<char>(0x80);
  REQUIRE(x25519_ge_frombytes_vartime(&p, Bytes(one_signed)) == 0);
  EXPECT_EQ(Encode(p), kNeutralEncoding);

  // y = p + 1 is taken as 1.
  const std::string p_plus_1 = Unhex("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  REQUIRE(x25519_ge_frombytes_vartime(&p, Bytes(p_plus_1)) == 0);
  EXPECT_EQ(Encode(p), kNeutralEncoding);
}

TEST_CASE("Base-point multiplication of 0, 1 and L") {
  std::string one(32, '\0');
  one[0] = 1;
  EXPECT_EQ(BaseMult(one), kBaseEncoding);
  EXPECT_EQ(BaseMult(std::string(32, '\0')), kNeutralEncoding);
  EXPECT_EQ(BaseMult(Unhex(kOrder)), kNeutralEncoding);
}

TEST_CASE("Base-point multiplication agrees with libsodium") {
  REQUIRE(sodium_init() >= 0);
  for (uint32_t seed = 0; seed < 30; seed++) {
    CAPTURE(seed);
    const std::string a = SmallScalar(seed);
    uint8_t theirs[32];
    REQUIRE(crypto_scalarmult_ed25519_base_noclamp(theirs, Bytes(a)) == 0);
    EXPECT_EQ(BaseMult(a), Hex(theirs, 32));
  }
}

TEST_CASE("Variable-base, comb and double multiplications agree with the base-point one") {
  ge_p3 base;
  REQUIRE(x25519_ge_frombytes_vartime(&base, Bytes(Unhex(kBaseEncoding))) == 0);

  // The comb table of B: entry k - 1 = the sum of 2^(64 j) B over bits j of k.
  uint8_t table[15 * 64];
  for (int k = 1; k < 16; k++) {
    std::string scalar(32, '\0');
    for (int j = 0; j < 4; j++) {
      if (k >> j & 1) scalar[8 * j] = 1;
    }
    ge_p3 point;
    REQUIRE(x25519_ge_frombytes_vartime(&point, Bytes(Unhex(BaseMult(scalar)))) == 0);
    crypto_internal::fe25519_pack(table + 64 * (k - 1), &point.X);
    crypto_internal::fe25519_pack(table + 64 * (k - 1) + 32, &point.Y);
  }

  for (uint32_t seed = 0; seed < 10; seed++) {
    CAPTURE(seed);
    const std::string a = SmallScalar(seed);
    const std::string want = BaseMult(a);
    ge_p2 r;
    x25519_ge_scalarmult(&r, Bytes(a), &base);
    EXPECT_EQ(Encode(r), want);
    ge_p3 h;
    x25519_ge_scalarmult_small_precomp(&h, Bytes(a), table);
    EXPECT_EQ(Encode(h), want);
    // a B as 0 B + a B and as a B + 0 B.
    const std::string zero(32, '\0');
    crypto_internal::ge_double_scalarmult_vartime(&r, Bytes(zero), &base, Bytes(a));
    EXPECT_EQ(Encode(r), want);
    crypto_internal::ge_double_scalarmult_vartime(&r, Bytes(a), &base, Bytes(zero));
    EXPECT_EQ(Encode(r), want);
  }
  ge_p2 r;
  const std::string zero(32, '\0');
  x25519_ge_scalarmult(&r, Bytes(zero), &base);
  EXPECT_EQ(Encode(r), kNeutralEncoding);
  x25519_ge_scalarmult(&r, Bytes(Unhex(kOrder)), &base);
  EXPECT_EQ(Encode(r), kNeutralEncoding);
  crypto_internal::ge_double_scalarmult_vartime(&r, Bytes(zero), &base, Bytes(zero));
  EXPECT_EQ(Encode(r), kNeutralEncoding);
}

TEST_CASE("Scalar reduction modulo L agrees with libsodium and keeps the upper half") {
  REQUIRE(sodium_init() >= 0);
  std::string order = Unhex(kOrder) + std::string(32, '\0');
  x25519_sc_reduce(reinterpret_cast<uint8_t*>(order.data()));
  EXPECT_EQ(Hex(order.data(), 32), std::string(64, '0'));

  for (uint32_t seed = 0; seed < 40; seed++) {
    CAPTURE(seed);
    std::string s = seed == 0 ? std::string(64, '\xff') : testing::RandomBytes(64, seed);
    const std::string upper = s.substr(32);
    uint8_t theirs[32];
    crypto_core_ed25519_scalar_reduce(theirs, Bytes(s));
    x25519_sc_reduce(reinterpret_cast<uint8_t*>(s.data()));
    EXPECT_EQ(Hex(s.data(), 32), Hex(theirs, 32));
    EXPECT_EQ(s.substr(32), upper);
  }
}

TEST_CASE("Scalar multiply-add modulo L agrees with libsodium") {
  REQUIRE(sodium_init() >= 0);
  for (uint32_t seed = 0; seed < 40; seed++) {
    CAPTURE(seed);
    std::string a = testing::RandomBytes(32, seed), b = testing::RandomBytes(32, seed + 100),
                c = testing::RandomBytes(32, seed + 200);
    if (seed == 0) a = b = c = std::string(32, '\xff');
    uint8_t s[32], ab[32], theirs[32], ar[32], br[32], cr[32];
    crypto_internal::sc_muladd(s, Bytes(a), Bytes(b), Bytes(c));
    // libsodium takes reduced operands; reduce them through 64-byte buffers.
    for (auto [in, out] : {std::pair{&a, ar}, std::pair{&b, br}, std::pair{&c, cr}}) {
      uint8_t wide[64] = {0};
      memcpy(wide, in->data(), 32);
      crypto_core_ed25519_scalar_reduce(out, wide);
    }
    crypto_core_ed25519_scalar_mul(ab, ar, br);
    crypto_core_ed25519_scalar_add(theirs, ab, cr);
    EXPECT_EQ(Hex(s, 32), Hex(theirs, 32));
  }
}

TEST_CASE("Sliding-window digits are odd, bounded and sum to the scalar") {
  for (uint32_t seed = 0; seed < 50; seed++) {
    CAPTURE(seed);
    std::string a = testing::RandomBytes(32, seed);
    a[31] = static_cast<char>(a[31] & 0x1f);  // below 2^253
    if (seed == 0) a = std::string(31, '\xff') + "\x1f";
    int8_t r[256];
    crypto_internal::slide(r, Bytes(a));
    // Σ r[i] 2^i, as 33 little-endian bytes of a signed sum.
    int carry = 0;
    std::string sum(33, '\0');
    int64_t acc[264] = {0};
    for (int i = 0; i < 256; i++) {
      if (r[i] != 0) {
        EXPECT(r[i] % 2 != 0);
        EXPECT(r[i] >= -15);
        EXPECT(r[i] <= 15);
      }
      acc[i] = r[i];
    }
    for (int i = 0; i < 264; i++) {
      const int64_t v = acc[i] + carry;
      const int bit = static_cast<int>(v & 1);
      carry = static_cast<int>((v - bit) / 2);
      sum[static_cast<size_t>(i / 8)] = static_cast<char>(sum[static_cast<size_t>(i / 8)] | (bit << (i % 8)));
    }
    EXPECT_EQ(carry, 0);
    EXPECT_EQ(Hex(sum.data(), 32), Hex(a.data(), 32));
  }
}

struct Rfc8032Case {
  const char* secret;
  const char* public_key;
  const char* message;
  const char* signature;
};

const Rfc8032Case kRfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST_CASE("Ed25519 gives the RFC 8032 signatures and verifies them") {
  for (const Rfc8032Case& c : kRfc8032) {
    CAPTURE(c.secret);
    const std::string priv = Unhex(c.secret) + Unhex(c.public_key);
    const std::string msg = Unhex(c.message);
    uint8_t sig[64];
    EXPECT_EQ(ED25519_sign(sig, Bytes(msg), msg.size(), Bytes(priv)), 1);
    EXPECT_EQ(Hex(sig, 64), std::string(c.signature));
    EXPECT_EQ(ED25519_verify(Bytes(msg), msg.size(), sig, Bytes(Unhex(c.public_key))), 1);
  }
}

TEST_CASE("Ed25519 agrees with libsodium's signatures") {
  REQUIRE(sodium_init() >= 0);
  for (size_t len : {0, 1, 63, 64, 200, 1023}) {
    CAPTURE(len);
    const std::string seed = testing::RandomBytes(32, static_cast<uint32_t>(len));
    const std::string msg = testing::RandomBytes(len, static_cast<uint32_t>(len) + 5);
    uint8_t pk[32], sk[64], theirs[64], ours[64];
    crypto_sign_seed_keypair(pk, sk, Bytes(seed));
    crypto_sign_detached(theirs, nullptr, Bytes(msg), msg.size(), sk);
    ED25519_sign(ours, Bytes(msg), msg.size(), sk);
    EXPECT_EQ(Hex(ours, 64), Hex(theirs, 64));
    EXPECT_EQ(ED25519_verify(Bytes(msg), msg.size(), theirs, pk), 1);
  }
}

TEST_CASE("Ed25519 key pairs sign and verify, empty messages included") {
  uint8_t pub[32], priv[64], sig[64];
  ED25519_keypair(pub, priv);
  EXPECT_EQ(Hex(priv + 32, 32), Hex(pub, 32));
  EXPECT_EQ(ED25519_sign(sig, nullptr, 0, priv), 1);
  EXPECT_EQ(ED25519_verify(nullptr, 0, sig, pub), 1);
}

TEST_CASE("Ed25519 rejects altered signatures, messages and keys") {
  const Rfc8032Case& c = kRfc8032[2];
  const std::string msg = Unhex(c.message);
  const std::string sig = Unhex(c.signature);
  const std::string pub = Unhex(c.public_key);
  for (int bit = 0; bit < 8 * 64; bit += 7) {
    CAPTURE(bit);
    std::string bad = sig;
    bad[static_cast<size_t>(bit / 8)] = static_cast<char>(bad[static_cast<size_t>(bit / 8)] ^ (1 << (bit % 8)));
    EXPECT_EQ(ED25519_verify(Bytes(msg), msg.size(), Bytes(bad), Bytes(pub)), 0);
  }
  for (int bit = 0; bit < 16; bit++) {
    std::string bad = msg;
    bad[static_cast<size_t>(bit / 8)] = static_cast<char>(bad[static_cast<size_t>(bit / 8)] ^ (1 << (bit % 8)));
    EXPECT_EQ(ED25519_verify(Bytes(bad), bad.size(), Bytes(sig), Bytes(pub)), 0);
  }
  for (int bit = 0; bit < 256; bit += 5) {
    std::string bad = pub;
    bad[static_cast<size_t>(bit / 8)] = static_cast<char>(bad[static_cast<size_t>(bit / 8)] ^ (1 << (bit % 8)));
    EXPECT_EQ(ED25519_verify(Bytes(msg), msg.size(), Bytes(sig), Bytes(bad)), 0);
  }
  std::string two(32, '\0');
  two[0] = 2;
  EXPECT_EQ(ED25519_verify(Bytes(msg), msg.size(), Bytes(sig), Bytes(two)), 0);
  // Any of the top three bits of S set.
  for (int bit : {5, 6, 7}) {
    std::string bad = sig;
    bad[63] = static_cast<char>(bad[63] | (1 << bit));
    EXPECT_EQ(ED25519_verify(Bytes(msg), msg.size(), Bytes(bad), Bytes(pub)), 0);
  }
}

TEST_CASE("Ed25519 accepts S + L below 2^253") {
  const Rfc8032Case& c = kRfc8032[0];
  const std::string sig = Unhex(c.signature);
  const std::string order = Unhex(kOrder);
  std::string bumped = sig;
  int carry = 0;
  for (size_t i = 0; i < 32; i++) {
    const int v = static_cast<uint8_t>(sig[32 + i]) + static_cast<uint8_t>(order[i]) + carry;
    bumped[32 + i] = static_cast<char>(v & 0xff);
    carry = v >> 8;
  }
  REQUIRE((static_cast<uint8_t>(bumped[63]) & 0xe0) == 0);
  EXPECT_EQ(ED25519_verify(nullptr, 0, Bytes(bumped), Bytes(Unhex(c.public_key))), 1);
}

}  // namespace

namespace tables {
#include "crypto/curve25519/curve25519_tables.inc"
#include "crypto/curve25519/spake25519_tables.inc"
}  // namespace tables

namespace {

std::string Packed(const fe25519& f) {
  uint8_t s[32];
  crypto_internal::fe25519_pack(s, &f);
  return Hex(s, 32);
}

fe25519 LimbSum(const fe25519& a, const fe25519& b) {
  fe25519 r;
  for (int i = 0; i < 5; i++) r.v[i] = a.v[i] + b.v[i];
  return r;
}

TEST_CASE("Generated base-point tables hold the documented multiples") {
  static_assert(sizeof(tables::k25519Precomp) / sizeof(ge_precomp) == 32 * 8);
  static_assert(sizeof(tables::kBi) / sizeof(ge_precomp) == 8);
  static_assert(sizeof(tables::kSpakeMSmallPrecomp) == 960);
  static_assert(sizeof(tables::kSpakeNSmallPrecomp) == 960);
  struct Entry {
    const ge_precomp* entry;
    int multiple_log256;  // the entry is k 256^i B
    int k;
  } entries[] = {
      {&tables::k25519Precomp[0][0], 0, 1},  {&tables::k25519Precomp[0][7], 0, 8},
      {&tables::k25519Precomp[1][2], 1, 3},  {&tables::k25519Precomp[31][7], 31, 8},
      {&tables::k25519Precomp[17][4], 17, 5}, {&tables::kBi[0], 0, 1},
      {&tables::kBi[7], 0, 15},
  };
  for (const Entry& e : entries) {
    CAPTURE(e.multiple_log256);
    CAPTURE(e.k);
    std::string scalar(32, '\0');
    scalar[static_cast<size_t>(e.multiple_log256)] = static_cast<char>(e.k);
    ge_p3 point;
    REQUIRE(x25519_ge_frombytes_vartime(&point, Bytes(Unhex(BaseMult(scalar)))) == 0);
    EXPECT_EQ(Packed(e.entry->yplusx), Packed(LimbSum(point.X, point.Y)));
    EXPECT_EQ(Packed(LimbSum(e.entry->yminusx, point.X)), Packed(point.Y));
    fe25519 xy2d;
    x25519_x86_64_mul(&xy2d, &point.X, &point.Y);
    x25519_x86_64_mul(&xy2d, &xy2d, &tables::kD2);
    EXPECT_EQ(Packed(e.entry->xy2d), Packed(xy2d));
  }
}

}  // namespace
