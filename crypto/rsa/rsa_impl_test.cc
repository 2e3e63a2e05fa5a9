#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/err/err.h"
#include "crypto/rsa/internal.h"
#include "crypto/rsa/padding.h"
#include "crypto/rsa/rsa.h"
#include "crypto/sha/sha.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::ErrorCodes;
using crypto_test::Hex;

std::string Rsa(int reason) { return "4:" + std::to_string(reason); }

RSA* NewKey(int bits, int primes = 2) {
  RSA* rsa = crypto_test::NewRsaKey(bits, primes);
  REQUIRE(rsa != nullptr);
  return rsa;
}

// One 1024-bit key for the tests that only use it.
RSA* SharedKey() {
  static RSA* key = NewKey(1024);
  return key;
}

BIGNUM* Dup(const BIGNUM* bn) { return bn == nullptr ? nullptr : BN_dup(bn); }

// A key with only the named numbers of from.
RSA* PartialKey(const RSA* from, bool e, bool d, bool primes, bool crt) {
  RSA* rsa = RSA_new();
  rsa->n = Dup(from->n);
  if (e) rsa->e = Dup(from->e);
  if (d) rsa->d = Dup(from->d);
  if (primes) {
    rsa->p = Dup(from->p);
    rsa->q = Dup(from->q);
  }
  if (crt) {
    rsa->dmp1 = Dup(from->dmp1);
    rsa->dmq1 = Dup(from->dmq1);
    rsa->iqmp = Dup(from->iqmp);
  }
  return rsa;
}

std::string Sign(RSA* rsa, int nid, const std::string& digest) {
  std::string sig(RSA_size(rsa), 0);
  unsigned len = 0;
  if (!RSA_sign(nid, Bytes(digest), static_cast<unsigned>(digest.size()),
                reinterpret_cast<uint8_t*>(sig.data()), &len, rsa)) {
    return "";
  }
  sig.resize(len);
  return sig;
}

int Verify(RSA* rsa, int nid, const std::string& digest, const std::string& sig) {
  return RSA_verify(nid, Bytes(digest), digest.size(), Bytes(sig), sig.size(), rsa);
}

std::string Sha256(const std::string& m) {
  uint8_t md[32];
  SHA256(Bytes(m), m.size(), md);
  return std::string(reinterpret_cast<char*>(md), 32);
}

TEST_CASE("key generation: prime sizes, p above q, a key that checks") {
  struct Case {
    int bits, primes;
    std::vector<unsigned> prime_bits;  // p, q, then the further primes
  };
  const Case cases[] = {{1024, 2, {512, 512}}, {1023, 2, {512, 511}}, {2047, 2, {1024, 1023}},
                        {1024, 3, {342, 341}}};
  for (const Case& c : cases) {
    CAPTURE(c.bits);
    CAPTURE(c.primes);
    RSA* rsa = NewKey(c.bits, c.primes);
    EXPECT_EQ(BN_num_bits(rsa->n), static_cast<unsigned>(c.bits));
    EXPECT_EQ(BN_num_bits(rsa->p), c.prime_bits[0]);
    EXPECT_EQ(BN_num_bits(rsa->q), c.prime_bits[1]);
    EXPECT_GT(BN_cmp(rsa->p, rsa->q), 0);
    EXPECT_EQ(sk_RSA_additional_prime_num(rsa->additional_primes),
              static_cast<size_t>(c.primes - 2));
    EXPECT_EQ(RSA_check_key(rsa), 1);
    const std::string digest = Sha256("key generation");
    const std::string sig = Sign(rsa, NID_sha256, digest);
    EXPECT_EQ(Verify(rsa, NID_sha256, digest, sig), 1);
    RSA_free(rsa);
  }
}

TEST_CASE("key generation refuses one prime and an even or zero e") {
  RSA* rsa = RSA_new();
  BIGNUM* e = BN_new();
  REQUIRE(BN_set_word(e, 65537));
  ERR_clear_error();
  EXPECT_EQ(RSA_generate_multi_prime_key(rsa, 1024, 1, e, nullptr), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_MUST_HAVE_AT_LEAST_TWO_PRIMES)});
  for (BN_ULONG even : {0, 2, 65536}) {
    CAPTURE(even);
    REQUIRE(BN_set_word(e, even));
    EXPECT_EQ(RSA_generate_key_ex(rsa, 512, e, nullptr), 0);
    EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_BAD_E_VALUE)});
  }
  BN_free(e);
  RSA_free(rsa);
}

int StopAtFirstRetry(int event, int, BN_GENCB*) { return event != 2; }

TEST_CASE("key generation stops when the progress callback says so") {
  // For primes of a word or less the generator does not avoid p = 1 mod 3,
  // so e = 3 rejects about half of them and a retry comes within a few
  // generations (a run with no retry succeeds).
  BIGNUM* e = BN_new();
  REQUIRE(BN_set_word(e, 3));
  BN_GENCB cb;
  BN_GENCB_set(&cb, StopAtFirstRetry, nullptr);
  bool stopped = false;
  for (int attempt = 0; attempt < 40 && !stopped; attempt++) {
    RSA* rsa = RSA_new();
    ERR_clear_error();
    stopped = RSA_generate_key_ex(rsa, 128, e, &cb) == 0;
    RSA_free(rsa);
  }
  REQUIRE(stopped);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{"4:3"});
  BN_free(e);
}

TEST_CASE("PKCS#1 signatures: DigestInfo prefixes, the bare MD5+SHA-1 pair, size limits") {
  RSA* rsa = SharedKey();
  const std::string digest = Sha256("message");
  const std::string sig = Sign(rsa, NID_sha256, digest);
  REQUIRE(sig.size() == 128);
  EXPECT_EQ(Verify(rsa, NID_sha256, digest, sig), 1);
  // The signed block is 00 01 FF.. 00, the SHA-256 DigestInfo, the digest.
  uint8_t block[128];
  size_t len = 0;
  REQUIRE(RSA_verify_raw(rsa, &len, block, sizeof(block), Bytes(sig), sig.size(),
                         RSA_NO_PADDING));
  EXPECT_EQ(Hex(block + 128 - 52, 52),
            "003031300d060960864801650304020105000420" + Hex(digest.data(), 32));
  ERR_clear_error();
  std::string other = digest;
  other[0] ^= 1;
  EXPECT_EQ(Verify(rsa, NID_sha256, other, sig), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_BAD_SIGNATURE)});
  EXPECT_EQ(Verify(rsa, NID_sha1, digest, sig), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_BAD_SIGNATURE)});

  const std::string pair(36, 'x');
  const std::string bare = Sign(rsa, NID_md5_sha1, pair);
  EXPECT_EQ(Verify(rsa, NID_md5_sha1, pair, bare), 1);
  REQUIRE(RSA_verify_raw(rsa, &len, block, sizeof(block), Bytes(bare), bare.size(),
                         RSA_PKCS1_PADDING));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), len), pair);
  EXPECT_EQ(Verify(rsa, NID_md5_sha1, pair.substr(1), bare), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_INVALID_MESSAGE_LENGTH)});
  EXPECT_EQ(Sign(rsa, NID_md5_sha1, pair.substr(1)), "");
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_INVALID_MESSAGE_LENGTH)});
  EXPECT_EQ(Sign(rsa, NID_md4, digest.substr(0, 16)), "");
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_UNKNOWN_ALGORITHM_TYPE)});

  RSA* small = NewKey(512);
  EXPECT_EQ(Sign(small, NID_sha512, std::string(64, 'd')), "");
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_DIGEST_TOO_BIG_FOR_RSA_KEY)});
  RSA_free(small);
}

// Counts the exponentiations of the keys that use it.
std::atomic<int> g_exponentiations{0};
int CountingModExp(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m, BN_CTX* ctx,
                   const BN_MONT_CTX* mont) {
  g_exponentiations++;
  return BN_mod_exp_mont(r, a, p, m, ctx, mont);
}

TEST_CASE("a signature of the wrong length fails before any exponentiation") {
  static const RSA_METHOD kCounting = [] {
    RSA_METHOD m = RSA_default_method;
    m.bn_mod_exp = CountingModExp;
    return m;
  }();
  ENGINE* engine = ENGINE_new();
  REQUIRE(ENGINE_set_RSA_method(engine, &kCounting, sizeof(kCounting)));
  RSA* rsa = RSA_new_method(engine);
  ENGINE_free(engine);
  RSA* shared = SharedKey();
  rsa->n = BN_dup(shared->n);
  rsa->e = BN_dup(shared->e);
  const std::string digest = Sha256("short");
  const std::string sig = Sign(shared, NID_sha256, digest);
  g_exponentiations = 0;
  ERR_clear_error();
  EXPECT_EQ(Verify(rsa, NID_sha256, digest, sig.substr(1)), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_WRONG_SIGNATURE_LENGTH)});
  EXPECT_EQ(g_exponentiations.load(), 0);
  EXPECT_EQ(Verify(rsa, NID_sha256, digest, sig), 1);
  EXPECT_EQ(g_exponentiations.load(), 1);
  RSA_free(rsa);
}

TEST_CASE("encryption and decryption round trips in every padding mode") {
  RSA* rsa = SharedKey();
  const std::string msg = "sixteen byte key";
  struct Case {
    int padding;
    std::string plain;
  };
  std::string raw(128, 'r');
  raw[0] = 0;
  const Case cases[] = {{RSA_PKCS1_PADDING, msg}, {RSA_PKCS1_OAEP_PADDING, msg},
                        {RSA_NO_PADDING, raw}};
  for (const Case& c : cases) {
    CAPTURE(c.padding);
    uint8_t cipher[128], plain[128];
    size_t len = 0;
    REQUIRE(RSA_encrypt(rsa, &len, cipher, sizeof(cipher), Bytes(c.plain), c.plain.size(),
                        c.padding));
    EXPECT_EQ(len, 128u);
    REQUIRE(RSA_decrypt(rsa, &len, plain, sizeof(plain), cipher, sizeof(cipher), c.padding));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), len), c.plain);
    EXPECT_EQ(RSA_private_decrypt(128, cipher, plain, rsa, c.padding),
              static_cast<int>(c.plain.size()));
  }
  uint8_t cipher[128];
  EXPECT_EQ(RSA_public_encrypt(msg.size(), Bytes(msg), cipher, rsa, RSA_PKCS1_PADDING), 128);
  // A block that is not type 2: the padding's error, then the operation's.
  uint8_t plain[128];
  size_t len = 0;
  ERR_clear_error();
  EXPECT_EQ(RSA_decrypt(rsa, &len, plain, sizeof(plain), cipher, sizeof(cipher),
                        RSA_PKCS1_OAEP_PADDING),
            0);
  EXPECT_EQ(ErrorCodes(), (std::vector<std::string>{Rsa(RSA_R_OAEP_DECODING_ERROR),
                                                Rsa(RSA_R_PADDING_CHECK_FAILED)}));
}

TEST_CASE("operation checks: lengths, output room, unknown padding, input above n") {
  RSA* rsa = SharedKey();
  uint8_t cipher[128], out[128];
  size_t len = 0;
  REQUIRE(RSA_encrypt(rsa, &len, cipher, 128, Bytes(std::string("m")), 1, RSA_PKCS1_PADDING));
  ERR_clear_error();
  EXPECT_EQ(RSA_decrypt(rsa, &len, out, 128, cipher, 127, RSA_PKCS1_PADDING), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_DATA_LEN_NOT_EQUAL_TO_MOD_LEN)});
  EXPECT_EQ(RSA_decrypt(rsa, &len, out, 127, cipher, 128, RSA_PKCS1_PADDING), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_OUTPUT_BUFFER_TOO_SMALL)});
  EXPECT_EQ(RSA_decrypt(rsa, &len, out, 128, cipher, 128, 2), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_UNKNOWN_PADDING_TYPE)});
  EXPECT_EQ(RSA_encrypt(rsa, &len, out, 128, cipher, 10, 2), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_UNKNOWN_PADDING_TYPE)});
  uint8_t above[128];
  memset(above, 0xff, sizeof(above));
  EXPECT_EQ(RSA_verify_raw(rsa, &len, out, 128, above, 128, RSA_NO_PADDING), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_DATA_TOO_LARGE_FOR_MODULUS)});
  EXPECT_EQ(RSA_encrypt(rsa, &len, out, 128, above, 128, RSA_NO_PADDING), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_DATA_TOO_LARGE_FOR_MODULUS)});
  EXPECT_EQ(RSA_public_decrypt(128, cipher, out, rsa, RSA_PKCS1_PADDING), -1);
  EXPECT_EQ(ErrorCodes(), (std::vector<std::string>{Rsa(RSA_R_BLOCK_TYPE_IS_NOT_01),
                                                Rsa(RSA_R_PADDING_CHECK_FAILED)}));
}

// A public key n = 2^(bits-1) + 1 with the given e.
RSA* PublicKey(int bits, const BIGNUM* e) {
  RSA* rsa = RSA_new();
  rsa->n = BN_new();
  REQUIRE(BN_set_bit(rsa->n, bits - 1));
  REQUIRE(BN_set_bit(rsa->n, 0));
  rsa->e = BN_dup(e);
  return rsa;
}

TEST_CASE("public operations limit the modulus to 16384 bits and e above 3072 bits") {
  BIGNUM* e3 = BN_new();
  REQUIRE(BN_set_word(e3, 3));
  BIGNUM* e65 = BN_new();
  REQUIRE(BN_set_bit(e65, 64));
  REQUIRE(BN_set_bit(e65, 0));
  struct Case {
    int bits;
    const BIGNUM* e;
    int reason;  // 0: accepted
  };
  const Case cases[] = {{16384, e3, 0},
                        {16385, e3, RSA_R_MODULUS_TOO_LARGE},
                        {4096, e65, RSA_R_BAD_E_VALUE},
                        {3072, e65, 0},
                        {64, e65, RSA_R_BAD_E_VALUE}};
  for (const Case& c : cases) {
    CAPTURE(c.bits);
    RSA* rsa = PublicKey(c.bits, c.e);
    std::vector<uint8_t> in(RSA_size(rsa), 0x11), out(RSA_size(rsa));
    in[0] = 0;
    size_t len = 0;
    ERR_clear_error();
    const int ok = RSA_encrypt(rsa, &len, out.data(), out.size(), in.data(), in.size(),
                               RSA_NO_PADDING);
    if (c.reason == 0) {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(ErrorCodes(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(c.reason)});
    }
    RSA_free(rsa);
  }
  BN_free(e3);
  BN_free(e65);
}

TEST_CASE("a key of n and d alone needs e for blinding, or the no-blinding flag") {
  RSA* full = SharedKey();
  const std::string digest = Sha256("n and d");
  const std::string want = Sign(full, NID_sha256, digest);
  RSA* rsa = PartialKey(full, false, true, false, false);
  ERR_clear_error();
  EXPECT_EQ(Sign(rsa, NID_sha256, digest), "");
  EXPECT_EQ(ErrorCodes(), (std::vector<std::string>{Rsa(RSA_R_NO_PUBLIC_EXPONENT),
                                                "4:" + std::to_string(ERR_R_INTERNAL_ERROR)}));
  rsa->flags |= RSA_FLAG_NO_BLINDING;
  EXPECT_EQ(Hex(Sign(rsa, NID_sha256, digest).data(), 128), Hex(want.data(), 128));
  RSA_free(rsa);
}

TEST_CASE("wrong CRT values are caught by the result check and f^d mod n is used") {
  RSA* full = SharedKey();
  const std::string digest = Sha256("crt");
  const std::string want = Sign(full, NID_sha256, digest);
  for (int which = 0; which < 3; which++) {
    CAPTURE(which);
    RSA* rsa = PartialKey(full, true, true, true, true);
    BIGNUM* bad = which == 0 ? rsa->dmp1 : which == 1 ? rsa->dmq1 : rsa->iqmp;
    REQUIRE(BN_add_word(bad, 2));
    EXPECT_EQ(Hex(Sign(rsa, NID_sha256, digest).data(), 128), Hex(want.data(), 128));
    RSA_free(rsa);
  }
}

TEST_CASE("the blinding cache lends 1024 entries, then uncached ones freed on release") {
  RSA* rsa = NewKey(256);
  BN_CTX* ctx = BN_CTX_new();
  std::vector<std::pair<BN_BLINDING*, unsigned>> lent;
  for (int i = 0; i <= RSA_MAX_CACHED_BLINDINGS; i++) {
    unsigned index = 0;
    BN_BLINDING* b = rsa_blinding_get(rsa, &index, ctx);
    REQUIRE(b != nullptr);
    lent.emplace_back(b, index);
  }
  EXPECT_EQ(lent[0].second, 0u);
  EXPECT_EQ(lent[1023].second, 1023u);
  EXPECT_EQ(lent[1024].second, static_cast<unsigned>(RSA_MAX_CACHED_BLINDINGS));
  EXPECT_EQ(rsa->num_blindings, 1024u);
  for (auto& [b, index] : lent) rsa_blinding_release(rsa, b, index);
  // A returned entry is lent again.
  unsigned index = 99;
  BN_BLINDING* again = rsa_blinding_get(rsa, &index, ctx);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(again, lent[0].first);
  rsa_blinding_release(rsa, again, index);
  EXPECT_EQ(rsa->num_blindings, 1024u);
  BN_CTX_free(ctx);
  RSA_free(rsa);
}

TEST_CASE("many threads sign and verify with one key at once") {
  RSA* rsa = NewKey(1024, 3);
  const std::string digest = Sha256("threads");
  const std::string want = Sign(rsa, NID_sha256, digest);
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; i++) {
        if (Sign(rsa, NID_sha256, digest) == want && Verify(rsa, NID_sha256, digest, want)) good++;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good.load(), 80);
  EXPECT_LE(rsa->num_blindings, 8u);
  RSA_free(rsa);
}

TEST_CASE("RSA_check_key: public keys pass, each inconsistency has its error") {
  RSA* full = SharedKey();
  struct Case {
    const char* name;
    RSA* key;
    int reason;
  };
  std::vector<Case> cases = {
      {"n and e", PartialKey(full, true, false, false, false), 0},
      {"everything", PartialKey(full, true, true, true, true), 0},
      {"no CRT values", PartialKey(full, true, true, true, false), 0},
      {"no e", PartialKey(full, false, true, true, true), RSA_R_VALUE_MISSING},
      {"p without q", PartialKey(full, true, true, true, true), RSA_R_ONLY_ONE_OF_P_Q_GIVEN},
      {"dmp1 without iqmp", PartialKey(full, true, true, true, true),
       RSA_R_INCONSISTENT_SET_OF_CRT_VALUES},
      {"wrong n", PartialKey(full, true, true, true, true), RSA_R_N_NOT_EQUAL_P_Q},
      {"wrong d", PartialKey(full, true, true, true, true), RSA_R_D_E_NOT_CONGRUENT_TO_1},
      {"wrong dmq1", PartialKey(full, true, true, true, true), RSA_R_CRT_VALUES_INCORRECT},
  };
  BN_free(cases[4].key->q);
  cases[4].key->q = nullptr;
  BN_free(cases[5].key->iqmp);
  cases[5].key->iqmp = nullptr;
  REQUIRE(BN_add_word(cases[6].key->n, 2));
  REQUIRE(BN_add_word(cases[7].key->d, 2));
  REQUIRE(BN_add_word(cases[8].key->dmq1, 2));
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    ERR_clear_error();
    EXPECT_EQ(RSA_check_key(c.key), c.reason == 0 ? 1 : 0);
    EXPECT_EQ(ErrorCodes(), c.reason == 0 ? std::vector<std::string>{}
                                      : std::vector<std::string>{Rsa(c.reason)});
    RSA_free(c.key);
  }
}

TEST_CASE("CRT values are recovered from n, e and d") {
  RSA* full = SharedKey();
  RSA* rsa = PartialKey(full, true, true, false, false);
  REQUIRE(RSA_recover_crt_params(rsa) == 1);
  EXPECT_EQ(BN_cmp(rsa->p, full->p), 0);  // the larger prime
  EXPECT_EQ(BN_cmp(rsa->q, full->q), 0);
  EXPECT_EQ(BN_cmp(rsa->iqmp, full->iqmp), 0);
  EXPECT_EQ(RSA_check_key(rsa), 1);
  ERR_clear_error();
  EXPECT_EQ(RSA_recover_crt_params(rsa), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_CRT_PARAMS_ALREADY_GIVEN)});
  RSA_free(rsa);
  rsa = PartialKey(full, true, false, false, false);
  EXPECT_EQ(RSA_recover_crt_params(rsa), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{Rsa(RSA_R_EMPTY_PUBLIC_KEY)});
  RSA_free(rsa);
}

}  // namespace
