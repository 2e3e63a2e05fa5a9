#include "crypto/dh/dh.h"

#include <string>
#include <vector>

#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

BIGNUM* Word(BN_ULONG w) {
  BIGNUM* bn = BN_new();
  BN_set_word(bn, w);
  return bn;
}

BIGNUM* FromHex(const std::string& hex) {
  const std::string bytes = Unhex(hex);
  return BN_bin2bn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr);
}

const char kSafePrime1024Hex[] =
    "D67DE440CBBBDC1936D693D34AFD0AD50C84D239A45F520BB88174CB98BCE951849F912E639C72FB13B4B4D717"
    "7E16D55AC179BA420B2A29FE324A467A635E81FF5901377BEDDCFD33168A461AAD3B72DAE8860078045B07A7DB"
    "CA7874087D1510EA9FCC9DDD330507DD62DB88AEAA747DE0F4D6E2BD68B0E7393E0F24218EB3";

const char kOakley1024Hex[] =
    "ffffffffffffffffc90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74020bbea63b139b22514a0879"
    "8e3404ddef9519b3cd3a431b302b0a6df25f14374fe1356d6d51c245e485b576625e7ec6f44c42e9a637ed6b"
    "0bff5cb6f406b7edee386bfb5a899fa5ae9f24117c4b1fe649286651ece65381ffffffffffffffff";

DH* Group(const std::string& p_hex, BN_ULONG g) {
  DH* dh = DH_new();
  dh->p = FromHex(p_hex);
  dh->g = Word(g);
  return dh;
}

TEST_CASE("DH_check flags generators and primes by the congruences and the subgroup") {
  struct Case {
    BN_ULONG p, g, q, j;  // q, j: 0 when absent
    int flags;
  };
  const Case cases[] = {
      {23, 5, 0, 0, 0},
      {23, 2, 0, 0, DH_FLAW_GENERATOR_UNSUITABLE},
      {23, 3, 0, 0, DH_FLAW_GENERATOR_UNCHECKABLE},
      {47, 2, 0, 0, DH_FLAW_GENERATOR_UNSUITABLE},  // 47 mod 24 = 23, not 11
      {59, 2, 0, 0, 0},  // 59 mod 24 = 11, 29 prime
      {13, 2, 0, 0, DH_FLAW_GENERATOR_UNSUITABLE | DH_FLAW_P_NOT_SAFE_PRIME},
      {25, 5, 0, 0, DH_FLAW_GENERATOR_UNSUITABLE | DH_FLAW_P_NOT_PRIME},
      {23, 2, 11, 2, 0},
      {23, 2, 11, 3, DH_FLAW_J_INVALID},
      {23, 5, 11, 0, DH_FLAW_GENERATOR_UNSUITABLE},  // 5 has order 22
      {23, 1, 11, 0, DH_FLAW_GENERATOR_UNSUITABLE},
      {23, 2, 9, 0, DH_FLAW_Q_NOT_PRIME | DH_FLAW_Q_INVALID | DH_FLAW_GENERATOR_UNSUITABLE},
  };
  for (const Case& c : cases) {
    CAPTURE(c.p);
    CAPTURE(c.g);
    CAPTURE(c.q);
    DH* dh = DH_new();
    dh->p = Word(c.p);
    dh->g = Word(c.g);
    if (c.q != 0) dh->q = Word(c.q);
    if (c.j != 0) dh->j = Word(c.j);
    int flags = -1;
    REQUIRE_EQ(DH_check(dh, &flags), 1);
    EXPECT_EQ(flags, c.flags);
    DH_free(dh);
  }
}

TEST_CASE("public values 0, 1, p - 1 and p are refused; 2 and p - 2 pass") {
  DH* dh = Group(kOakley1024Hex, 2);
  struct Case {
    int offset;  // from 0 when >= 0, else from p
    bool from_p;
    int flags;
  } cases[] = {{0, false, DH_FLAW_PUBKEY_TOO_SMALL}, {1, false, DH_FLAW_PUBKEY_TOO_SMALL},
               {2, false, 0},  {-2, true, 0},
               {-1, true, DH_FLAW_PUBKEY_TOO_LARGE}, {0, true, DH_FLAW_PUBKEY_TOO_LARGE}};
  for (const Case& c : cases) {
    CAPTURE(c.offset);
    CAPTURE(c.from_p);
    BIGNUM* v = c.from_p ? BN_dup(dh->p) : Word(static_cast<BN_ULONG>(c.offset));
    if (c.from_p && c.offset < 0) BN_sub_word(v, static_cast<BN_ULONG>(-c.offset));
    int flags = -1;
    REQUIRE_EQ(DH_check_pub_key(dh, v, &flags), 1);
    EXPECT_EQ(flags, c.flags);
    BN_free(v);
  }
  DH_free(dh);
}

TEST_CASE("two parties agree on a secret; peer values 1 and p - 1 are refused") {
  DH* a = Group(kSafePrime1024Hex, 2);
  DH* b = DHparams_dup(a);
  REQUIRE(b != nullptr);
  REQUIRE(DH_generate_key(a));
  REQUIRE(DH_generate_key(b));
  // A well-known 1024-bit group with g = 2 draws 161-bit exponents.
  EXPECT_EQ(a->priv_length, 161u);
  EXPECT_EQ(BN_num_bits(a->priv_key), 161u);
  std::vector<uint8_t> sa(DH_size(a)), sb(DH_size(b));
  const int na = DH_compute_key(sa.data(), b->pub_key, a);
  const int nb = DH_compute_key(sb.data(), a->pub_key, b);
  REQUIRE(na > 0);
  EXPECT_EQ(Hex(sa.data(), na), Hex(sb.data(), nb));

  ERR_clear_error();
  BIGNUM* one = Word(1);
  BIGNUM* p_minus_1 = BN_dup(a->p);
  BN_sub_word(p_minus_1, 1);
  EXPECT_EQ(DH_compute_key(sa.data(), one, a), -1);
  EXPECT_EQ(DH_compute_key(sa.data(), p_minus_1, a), -1);
  EXPECT_EQ(JoinedErrorCodes(), "5:101 5:101");
  BN_free(one);
  BN_free(p_minus_1);

  // An existing private key is kept and its public value recomputed.
  BIGNUM* old_priv = BN_dup(a->priv_key);
  BN_free(a->pub_key);
  a->pub_key = nullptr;
  REQUIRE(DH_generate_key(a));
  EXPECT_EQ(BN_cmp(a->priv_key, old_priv), 0);
  EXPECT_EQ(BN_cmp(a->pub_key, b->pub_key) != 0, true);
  BN_free(old_priv);

  DH* empty = DHparams_dup(a);
  EXPECT_EQ(DH_compute_key(sa.data(), b->pub_key, empty), -1);
  EXPECT_EQ(JoinedErrorCodes(), "5:103");
  EXPECT_EQ(empty->priv_key, nullptr);
  EXPECT_EQ(empty->priv_length, 0u);
  DH_free(empty);
  DH_free(a);
  DH_free(b);
}

TEST_CASE("a secret with a leading zero byte comes out one byte shorter") {
  DH* a = Group(kOakley1024Hex, 2);
  DH* b = DHparams_dup(a);
  REQUIRE(DH_generate_key(b));
  bool found = false;
  std::vector<uint8_t> out(DH_size(a));
  for (int i = 0; i < 5000 && !found; ++i) {
    BN_clear_free(a->priv_key);
    a->priv_key = nullptr;
    REQUIRE(DH_generate_key(a));
    const int n = DH_compute_key(out.data(), b->pub_key, a);
    REQUIRE(n > 0);
    found = n < DH_size(a);
  }
  EXPECT_EQ(found, true);
  DH_free(a);
  DH_free(b);
}

TEST_CASE("moduli above 10,000 bits are refused") {
  ERR_clear_error();
  for (int bits : {10000, 10001}) {
    CAPTURE(bits);
    DH* dh = DH_new();
    dh->p = BN_new();
    BN_set_bit(dh->p, bits - 1);
    BN_set_bit(dh->p, 0);
    dh->g = Word(2);
    dh->priv_length = 64;  // keeps the accepted case quick
    std::vector<uint8_t> out(DH_size(dh));
    BIGNUM* peer = Word(3);
    if (bits == 10000) {
      EXPECT_EQ(DH_generate_key(dh), 1);
      EXPECT_GT(DH_compute_key(out.data(), peer, dh), 0);
      EXPECT_EQ(JoinedErrorCodes(), "");
    } else {
      EXPECT_EQ(DH_generate_key(dh), 0);
      dh->priv_key = Word(5);
      EXPECT_EQ(DH_compute_key(out.data(), peer, dh), -1);
      EXPECT_EQ(JoinedErrorCodes(), "5:102 5:3 5:102");
    }
    BN_free(peer);
    DH_free(dh);
  }
}

TEST_CASE("parameter generation: a bad generator, and the congruence of each generator") {
  ERR_clear_error();
  DH* dh = DH_new();
  EXPECT_EQ(DH_generate_parameters_ex(dh, 64, 1, nullptr), 0);
  EXPECT_EQ(JoinedErrorCodes(), "5:100 5:3");
  struct Case {
    int g;
    BN_ULONG modulus, residue;
  } cases[] = {{2, 24, 11}, {5, 10, 3}, {3, 2, 1}};
  for (const Case& c : cases) {
    CAPTURE(c.g);
    REQUIRE_EQ(DH_generate_parameters_ex(dh, 64, c.g, nullptr), 1);
    EXPECT_EQ(BN_num_bits(dh->p), 64u);
    EXPECT_EQ(BN_mod_word(dh->p, c.modulus), c.residue);
    EXPECT_EQ(BN_is_word(dh->g, static_cast<BN_ULONG>(c.g)), 1);
    int flags = -1;
    REQUIRE(DH_check(dh, &flags));
    EXPECT_EQ(flags, c.g == 3 ? DH_FLAW_GENERATOR_UNCHECKABLE : 0);
  }
  DH_free(dh);
}

TEST_CASE("DHparams_dup copies the subgroup and seed but no keys; references count") {
  DH* dh = DH_new();
  dh->p = Word(23);
  dh->g = Word(2);
  dh->q = Word(11);
  dh->j = Word(2);
  dh->seed = static_cast<uint8_t*>(malloc(3));
  memcpy(dh->seed, "abc", 3);
  dh->seed_len = 3;
  dh->priv_length = 7;
  REQUIRE(DH_generate_key(dh));
  DH* copy = DHparams_dup(dh);
  REQUIRE(copy != nullptr);
  EXPECT_EQ(BN_is_word(copy->q, 11), 1);
  EXPECT_EQ(BN_is_word(copy->j, 2), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy->seed), copy->seed_len), "abc");
  EXPECT_EQ(copy->pub_key, nullptr);
  EXPECT_EQ(copy->priv_length, 0u);
  // With q the private key is drawn below q, never 0 or 1.
  for (int i = 0; i < 20; ++i) {
    BN_clear_free(copy->priv_key);
    copy->priv_key = nullptr;
    REQUIRE(DH_generate_key(copy));
    EXPECT_LT(BN_cmp(copy->priv_key, copy->q), 0);
    EXPECT_GT(BN_cmp(copy->priv_key, BN_value_one()), 0);
  }
  EXPECT_EQ(DH_up_ref(copy), 1);
  DH_free(copy);
  EXPECT_EQ(BN_is_word(copy->p, 23), 1);  // one reference left
  DH_free(copy);
  DH_free(dh);
  DH_free(nullptr);
}

}  // namespace

namespace {

TEST_CASE("the four well-known 1024-bit primes with g = 2 take 161-bit exponents") {
  const char* kPrimes[] = {
      kSafePrime1024Hex,
      "BBBC2DCAD84674907C43FCF580E9CFDBD958A3F568B42D4B08EED4EB0FB3504C6C030276E710800C5CCBBAA892"
      "2614C5BEECA565A5FDF1D287A2BC049BE6778060E91A92A757E3048F68B076F7D36CC8F29BA5DF81DC2CA725EC"
      "E66270CC9A5035D8CECEEF9EA0274A63AB1E58FAFD4988D0F65D146757DA071DF045CFE16B9B",
      "C9BBF5F774A8297B0F97CDDA3A3468C7117B6BF799A13D9F1F5DAC487B2241FE95EFB13C2855DFD2F898B3F991"
      "88E24EDF326DD68C76CC85537283512D46F1953129C693364D8C71202EABB3EBC85C1DF53907FBD0B7EB490AD0"
      "BC99289686800C46AB04BF7CDD9AD425E6FB25592EB6258A0655D75E93B2671746AE349E721B",
      "E6969D3D495BE32C7CF180C3BDD4798E91B7818251BB055E2A2064904A79A770FA15A259CBD523A6A6EF09C430"
      "48D5A22F971F3C20129B48000E6EDD061CBC053E371D794E5327DF611EBBBE1BAC9B5C6044CF023D76E05EEA9B"
      "AD991B13A63C974E9EF1839EB5DB125136F7262E56A8871538DFD823C6505085E21F0DD5C86B",
  };
  for (const char* prime : kPrimes) {
    CAPTURE(prime);
    DH* dh = Group(prime, 2);
    DH_check_standard_parameters(dh);
    EXPECT_EQ(dh->priv_length, 161u);
    DH_free(dh);
    dh = Group(prime, 5);
    dh->priv_length = 7;
    DH_check_standard_parameters(dh);
    EXPECT_EQ(dh->priv_length, 7u);
    DH_free(dh);
  }
  // A 1024-bit safe prime outside the list keeps its length.
  DH* dh = Group(kOakley1024Hex, 2);
  DH_check_standard_parameters(dh);
  EXPECT_EQ(dh->priv_length, 0u);
  DH_free(dh);
}

}  // namespace
