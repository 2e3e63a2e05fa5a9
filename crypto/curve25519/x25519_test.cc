#include <sodium.h>
#include <string.h>

#include <string>

#include "crypto/curve25519/curve25519.h"
#include "crypto/curve25519/x25519_kernels.h"
#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_internal::fe25519_pack;
using crypto_internal::fe25519_unpack;
using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

std::string Shared(const std::string& scalar, const std::string& u, int* ok = nullptr) {
  uint8_t out[32];
  const int r = X25519(out, Bytes(scalar), Bytes(u));
  if (ok != nullptr) *ok = r;
  return Hex(out, 32);
}

TEST_CASE("X25519 gives the RFC 7748 vectors") {
  EXPECT_EQ(Shared(Unhex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
                   Unhex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c")),
            "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552");

  const std::string alice = Unhex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const std::string bob = Unhex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  uint8_t alice_pub[32], bob_pub[32];
  X25519_public_from_private(alice_pub, Bytes(alice));
  X25519_public_from_private(bob_pub, Bytes(bob));
  EXPECT_EQ(Hex(alice_pub, 32), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  EXPECT_EQ(Hex(bob_pub, 32), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  const std::string shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
  EXPECT_EQ(Shared(alice, std::string(reinterpret_cast<char*>(bob_pub), 32)), shared);
  EXPECT_EQ(Shared(bob, std::string(reinterpret_cast<char*>(alice_pub), 32)), shared);
}

TEST_CASE("X25519 iterated 1 and 1000 times gives RFC 7748's values") {
  std::string k(32, '\0'), u(32, '\0');
  k[0] = u[0] = 9;
  for (int i = 1; i <= 1000; i++) {
    uint8_t out[32];
    X25519(out, Bytes(k), Bytes(u));
    u = k;
    k.assign(reinterpret_cast<char*>(out), 32);
    if (i == 1) {
      EXPECT_EQ(Hex(k.data(), 32), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
    }
  }
  EXPECT_EQ(Hex(k.data(), 32), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

TEST_CASE("X25519 agrees with libsodium") {
  REQUIRE(sodium_init() >= 0);
  for (uint32_t seed = 0; seed < 50; seed++) {
    CAPTURE(seed);
    const std::string scalar = testing::RandomBytes(32, seed);
    std::string u = testing::RandomBytes(32, seed + 1000);
    u[31] = static_cast<char>(u[31] & 0x7f);
    uint8_t theirs[32];
    int ok = 0;
    const std::string ours = Shared(scalar, u, &ok);
    const int sodium_ok = crypto_scalarmult_curve25519(theirs, Bytes(scalar), Bytes(u));
    if (sodium_ok == 0) EXPECT_EQ(ours, Hex(theirs, 32));
    EXPECT_EQ(ok, sodium_ok == 0 ? 1 : 0);
  }
}

TEST_CASE("X25519 ignores bit 255 and reduces u modulo p") {
  const std::string scalar = testing::RandomBytes(32, 5);
  std::string u = testing::RandomBytes(32, 6);
  u[31] = static_cast<char>(u[31] & 0x7f);
  std::string high = u;
  high[31] = static_cast<char>(high[31] | 0x80);
  EXPECT_EQ(Shared(scalar, high), Shared(scalar, u));
  // p + 9 acts as 9.
  std::string nine(32, '\0');
  nine[0] = 9;
  const std::string p_plus_9 = Unhex("f6ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  EXPECT_EQ(Shared(scalar, p_plus_9), Shared(scalar, nine));
}

TEST_CASE("X25519 returns 0 for peer values of small order") {
  const std::string scalar = testing::RandomBytes(32, 7);
  const std::string p = Unhex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  const std::string p_plus_1 = Unhex("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  std::string one(32, '\0');
  one[0] = 1;
  for (const std::string& u : {std::string(32, '\0'), one, p, p_plus_1}) {
    CAPTURE(Hex(u.data(), 32));
    int ok = 1;
    EXPECT_EQ(Shared(scalar, u, &ok), std::string(64, '0'));
    EXPECT_EQ(ok, 0);
  }
}

TEST_CASE("X25519 clamps the private key on use only") {
  uint8_t pub[32], priv[32];
  X25519_keypair(pub, priv);
  uint8_t clamped[32];
  memcpy(clamped, priv, 32);
  clamped[0] &= 248;
  clamped[31] = static_cast<uint8_t>((clamped[31] & 127) | 64);
  uint8_t pub2[32];
  X25519_public_from_private(pub2, clamped);
  EXPECT_EQ(Hex(pub, 32), Hex(pub2, 32));
  // A zero private key is clamped to 2^254 and gives a nonzero value.
  const std::string zero(32, '\0');
  std::string nine(32, '\0');
  nine[0] = 9;
  int ok = 0;
  Shared(zero, nine, &ok);
  EXPECT_EQ(ok, 1);
}

TEST_CASE("X25519 freeze gives the canonical value") {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
       "0000000000000000000000000000000000000000000000000000000000000000"},
      {"eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
       "0100000000000000000000000000000000000000000000000000000000000000"},
      {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
       "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
      {"f2ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
       "0500000000000000000000000000000000000000000000000000000000000000"},
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
       "1200000000000000000000000000000000000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    fe25519 x;
    fe25519_unpack(&x, Bytes(Unhex(c.in)));
    uint8_t out[32];
    fe25519_pack(out, &x);
    EXPECT_EQ(Hex(out, 32), std::string(c.out));
  }
}

TEST_CASE("X25519 swap exchanges only for 1 and multiplication allows aliasing") {
  fe25519 work[5];
  for (int i = 0; i < 5; i++) {
    for (int k = 0; k < 5; k++) work[i].v[k] = static_cast<uint64_t>(10 * i + k + 1) << 40;
  }
  fe25519 before[5];
  memcpy(before, work, sizeof(work));
  x25519_x86_64_work_cswap(&work[1], 2);
  EXPECT(memcmp(before, work, sizeof(work)) == 0);
  x25519_x86_64_work_cswap(&work[1], 1);
  EXPECT(memcmp(&work[1], &before[3], 2 * sizeof(fe25519)) == 0);
  EXPECT(memcmp(&work[3], &before[1], 2 * sizeof(fe25519)) == 0);

  fe25519 r, a = before[1], b = before[2];
  x25519_x86_64_mul(&r, &a, &b);
  x25519_x86_64_mul(&a, &a, &b);
  EXPECT(memcmp(&r, &a, sizeof(r)) == 0);
  a = before[1];
  x25519_x86_64_square(&r, &a);
  x25519_x86_64_square(&a, &a);
  EXPECT(memcmp(&r, &a, sizeof(r)) == 0);
}

TEST_CASE("A ladder step keeps the point at infinity there") {
  fe25519 work[5] = {};
  work[0].v[0] = 9;
  work[1].v[0] = 1;  // (1 : 0)
  work[3].v[0] = 9;
  work[4].v[0] = 1;
  x25519_x86_64_ladderstep(work);
  uint8_t x2[32], z2[32];
  fe25519_pack(x2, &work[1]);
  fe25519_pack(z2, &work[2]);
  EXPECT_EQ(Hex(x2, 32), "0100000000000000000000000000000000000000000000000000000000000000");
  EXPECT_EQ(Hex(z2, 32), std::string(64, '0'));
}

}  // namespace
