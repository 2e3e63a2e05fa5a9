#include "crypto/curve25519/spake25519.h"

#include <string.h>

#include <string>

#include "crypto/curve25519/internal.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace spake_tables {
#include "crypto/curve25519/spake25519_tables.inc"
}  // namespace spake_tables

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

struct Party {
  explicit Party(SPAKE2_CTX* c) : ctx(c) {}
  ~Party() { SPAKE2_CTX_free(ctx); }
  Party(const Party&) = delete;
  Party& operator=(const Party&) = delete;

  SPAKE2_CTX* ctx;
  uint8_t msg[32] = {0};
  size_t msg_len = 0;
};

// Runs an exchange; returns the two keys joined by a space ("" on failure).
std::string Exchange(spake2_role_t role_a, const std::string& name_a, const std::string& password_a,
                     spake2_role_t role_b, const std::string& name_b, const std::string& password_b,
                     bool swap_b_names = false) {
  Party a{SPAKE2_CTX_new(role_a, Bytes(name_a), name_a.size(), Bytes(name_b), name_b.size())};
  Party b{swap_b_names
              ? SPAKE2_CTX_new(role_b, Bytes(name_a), name_a.size(), Bytes(name_b), name_b.size())
              : SPAKE2_CTX_new(role_b, Bytes(name_b), name_b.size(), Bytes(name_a), name_a.size())};
  if (a.ctx == nullptr || b.ctx == nullptr) return "";
  if (!SPAKE2_generate_msg(a.ctx, a.msg, &a.msg_len, sizeof(a.msg), Bytes(password_a),
                           password_a.size()) ||
      !SPAKE2_generate_msg(b.ctx, b.msg, &b.msg_len, sizeof(b.msg), Bytes(password_b),
                           password_b.size())) {
    return "";
  }
  uint8_t key_a[64], key_b[64];
  size_t len_a = 0, len_b = 0;
  if (!SPAKE2_process_msg(a.ctx, key_a, &len_a, sizeof(key_a), b.msg, b.msg_len) ||
      !SPAKE2_process_msg(b.ctx, key_b, &len_b, sizeof(key_b), a.msg, a.msg_len)) {
    return "";
  }
  return Hex(key_a, len_a) + " " + Hex(key_b, len_b);
}

bool Agree(const std::string& keys) {
  const size_t space = keys.find(' ');
  return space == 128 && keys.substr(0, space) == keys.substr(space + 1);
}

TEST_CASE("SPAKE2 parties with one password derive one key") {
  for (int i = 0; i < 5; i++) {
    EXPECT(Agree(Exchange(spake2_role_first, "alice", "password", spake2_role_second, "bob",
                          "password")));
  }
  // Empty names and an empty password.
  EXPECT(Agree(Exchange(spake2_role_first, "", "", spake2_role_second, "", "")));
}

TEST_CASE("SPAKE2 keys differ with a wrong password, one role or swapped names") {
  const std::string wrong_password =
      Exchange(spake2_role_first, "alice", "password", spake2_role_second, "bob", "passworc");
  REQUIRE(!wrong_password.empty());
  EXPECT(!Agree(wrong_password));
  const std::string same_role =
      Exchange(spake2_role_first, "alice", "password", spake2_role_first, "bob", "password");
  REQUIRE(!same_role.empty());
  EXPECT(!Agree(same_role));
  const std::string swapped = Exchange(spake2_role_first, "alice", "password", spake2_role_second,
                                       "bob", "password", true);
  REQUIRE(!swapped.empty());
  EXPECT(!Agree(swapped));
}

TEST_CASE("SPAKE2 refuses calls out of order and malformed messages, staying usable") {
  Party a{SPAKE2_CTX_new(spake2_role_first, nullptr, 0, nullptr, 0)};
  Party b{SPAKE2_CTX_new(spake2_role_second, nullptr, 0, nullptr, 0)};
  REQUIRE(a.ctx != nullptr);
  REQUIRE(b.ctx != nullptr);
  uint8_t key[100];
  size_t key_len = 0;
  uint8_t some_msg[32] = {0};
  EXPECT_EQ(SPAKE2_process_msg(a.ctx, key, &key_len, sizeof(key), some_msg, 32), 0);

  EXPECT_EQ(SPAKE2_generate_msg(a.ctx, a.msg, &a.msg_len, 31, Bytes("pw"), 2), 0);
  EXPECT_EQ(SPAKE2_generate_msg(a.ctx, a.msg, &a.msg_len, 32, Bytes("pw"), 2), 1);
  EXPECT_EQ(a.msg_len, 32u);
  EXPECT_EQ(SPAKE2_generate_msg(a.ctx, a.msg, &a.msg_len, 32, Bytes("pw"), 2), 0);
  REQUIRE(SPAKE2_generate_msg(b.ctx, b.msg, &b.msg_len, 32, Bytes("pw"), 2) == 1);

  // The messages are point encodings.
  ge_p3 point;
  EXPECT_EQ(x25519_ge_frombytes_vartime(&point, a.msg), 0);

  uint8_t long_msg[33] = {0};
  memcpy(long_msg, b.msg, 32);
  EXPECT_EQ(SPAKE2_process_msg(a.ctx, key, &key_len, sizeof(key), b.msg, 31), 0);
  EXPECT_EQ(SPAKE2_process_msg(a.ctx, key, &key_len, sizeof(key), long_msg, 33), 0);
  uint8_t no_point[32] = {2};
  EXPECT_EQ(SPAKE2_process_msg(a.ctx, key, &key_len, sizeof(key), no_point, 32), 0);

  // Still usable; 100 bytes asked give 64.
  EXPECT_EQ(SPAKE2_process_msg(a.ctx, key, &key_len, sizeof(key), b.msg, 32), 1);
  EXPECT_EQ(key_len, 64u);
  uint8_t short_key[16];
  size_t short_len = 0;
  EXPECT_EQ(SPAKE2_process_msg(b.ctx, short_key, &short_len, sizeof(short_key), a.msg, 32), 1);
  EXPECT_EQ(short_len, 16u);
  EXPECT_EQ(Hex(short_key, 16), Hex(key, 16));
  EXPECT_EQ(SPAKE2_process_msg(a.ctx, key, &key_len, sizeof(key), b.msg, 32), 0);
}

// The comb tables' points: entry 0 is P, entry 1 is 2^64 P, entry 2 their
// sum, entry 3 2^128 P, and P lies in the subgroup of order L.
TEST_CASE("SPAKE2 comb tables hold the documented multiples of M and N") {
  const std::string order = Unhex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  for (const uint8_t* table : {spake_tables::kSpakeMSmallPrecomp, spake_tables::kSpakeNSmallPrecomp}) {
    ge_p3 entries[15];
    for (int i = 0; i < 15; i++) {
      CAPTURE(i);
      uint8_t encoding[32];
      memcpy(encoding, table + 64 * i + 32, 32);
      encoding[31] = static_cast<uint8_t>(encoding[31] | (table[64 * i] & 1) << 7);
      REQUIRE(x25519_ge_frombytes_vartime(&entries[i], encoding) == 0);
      uint8_t x[32];
      crypto_internal::fe25519_pack(x, &entries[i].X);
      EXPECT_EQ(Hex(x, 32), Hex(table + 64 * i, 32));
    }
    auto encode = [](const ge_p2& p) {
      uint8_t s[32];
      x25519_ge_tobytes(s, &p);
      return Hex(s, 32);
    };
    auto encode3 = [](const ge_p3& p) {
      uint8_t s[32];
      crypto_internal::ge_p3_tobytes(s, &p);
      return Hex(s, 32);
    };
    ge_p2 r;
    x25519_ge_scalarmult(&r, Bytes(order), &entries[0]);
    EXPECT_EQ(encode(r), "0100000000000000000000000000000000000000000000000000000000000000");
    std::string two64(32, '\0'), two128(32, '\0');
    two64[8] = 1;
    two128[16] = 1;
    x25519_ge_scalarmult(&r, Bytes(two64), &entries[0]);
    EXPECT_EQ(encode(r), encode3(entries[1]));
    x25519_ge_scalarmult(&r, Bytes(two128), &entries[0]);
    EXPECT_EQ(encode(r), encode3(entries[3]));
    ge_cached cached;
    ge_p1p1 sum;
    x25519_ge_p3_to_cached(&cached, &entries[1]);
    x25519_ge_add(&sum, &entries[0], &cached);
    x25519_ge_p1p1_to_p2(&r, &sum);
    EXPECT_EQ(encode(r), encode3(entries[2]));
  }
}

}  // namespace
