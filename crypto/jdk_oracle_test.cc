// The crypto library beside the JDK's providers and BigInteger: digests,
// HMACs, AES/GCM and big-number arithmetic over deterministic inputs,
// computed by a small Java program; the AES-128 GCM lines also
// check the record kernel.
#include <stdlib.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/bn/ctx.h"
#include "crypto/bn/exponentiation.h"
#include "crypto/bn/internal.h"
#include "crypto/cipher/cipher.h"
#include "crypto/digest/digest.h"
#include "crypto/hmac/hmac.h"
#include "crypto/java_oracle.h"
#include "crypto/test_util.h"
#include "crypto/vmac/moo/aes128_gcm.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Fixture;
using crypto_test::Hex;


// A number from BigInteger's signed hexadecimal.
BIGNUM* ParseNumber(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string hex = negative ? text.substr(1) : text;
  if (hex.size() % 2 != 0) hex = "0" + hex;
  const std::string bytes = crypto_test::Unhex(hex);
  BIGNUM* bn = BN_bin2bn(Bytes(bytes), bytes.size(), nullptr);
  REQUIRE(bn != nullptr);
  BN_set_negative(bn, negative);
  return bn;
}

// The magnitude of a non-negative number as n words.
std::vector<BN_ULONG> Words(const std::string& text, int n) {
  BIGNUM* bn = ParseNumber(text);
  REQUIRE(bn->used <= n);
  std::vector<BN_ULONG> words(static_cast<size_t>(n), 0);
  for (int i = 0; i < bn->used; i++) words[static_cast<size_t>(i)] = bn->words[i];
  BN_free(bn);
  return words;
}

// Whether a and b hold the same signed value (zero never negative).
bool SameNumber(const BIGNUM* a, const BIGNUM* b) {
  return BN_cmp(a, b) == 0 && a->negative == b->negative;
}

// Checks one "bn" line against the library.
void CheckBigNumber(std::istringstream& fields) {
  std::string op;
  fields >> op;
  if (op == "add" || op == "sub" || op == "cmp") {
    std::string a_text, b_text, expected;
    fields >> a_text >> b_text >> expected;
    BIGNUM* a = ParseNumber(a_text);
    BIGNUM* b = ParseNumber(b_text);
    if (op == "cmp") {
      EXPECT_EQ(BN_cmp(a, b), std::stoi(expected));
    } else {
      BIGNUM* want = ParseNumber(expected);
      auto apply = op == "add" ? BN_add : BN_sub;
      BIGNUM* r = BN_new();
      REQUIRE(apply(r, a, b));
      EXPECT(SameNumber(r, want));
      // The result may be either operand.
      BIGNUM* a2 = BN_dup(a);
      REQUIRE(apply(a2, a2, b));
      EXPECT(SameNumber(a2, want));
      BIGNUM* b2 = BN_dup(b);
      REQUIRE(apply(b2, a, b2));
      EXPECT(SameNumber(b2, want));
      BN_free(want);
      BN_free(r);
      BN_free(a2);
      BN_free(b2);
    }
    BN_free(a);
    BN_free(b);
  } else if (op == "mul" || op == "sqr") {
    int n;
    std::string a_text, b_text, expected;
    fields >> n >> a_text >> b_text >> expected;
    const std::vector<BN_ULONG> a = Words(a_text, n), b = Words(b_text, n);
    const std::vector<BN_ULONG> want = Words(expected, 2 * n);
    std::vector<BN_ULONG> r(static_cast<size_t>(2 * n));
    if (op == "mul") {
      (n == 4 ? bn_mul_comba4 : bn_mul_comba8)(r.data(), a.data(), b.data());
    } else {
      (n == 4 ? bn_sqr_comba4 : bn_sqr_comba8)(r.data(), a.data());
    }
    EXPECT(r == want);
  } else if (op == "muladd" || op == "mul1") {
    int n;
    std::string r_text, a_text, w_text, expected;
    fields >> n >> r_text >> a_text >> w_text >> expected;
    const std::vector<BN_ULONG> r0 = Words(r_text, n), a = Words(a_text, n);
    const BN_ULONG w = Words(w_text, 1)[0];
    const std::vector<BN_ULONG> want = Words(expected, n + 1);
    // Both kernels: the processor's, and the portable one.
    for (bool portable : {false, true}) {
      CAPTURE(portable);
      crypto_test::ScopedCapabilities caps(
          TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1],
          portable ? TESSEL_ia32cap_P[2] & ~(kTesselCap2Bmi2 | kTesselCap2Adx)
                   : TESSEL_ia32cap_P[2]);
      std::vector<BN_ULONG> r = r0;
      r.push_back(op == "muladd" ? bn_mul_add_words(r.data(), a.data(), n, w)
                                 : bn_mul_words(r.data(), a.data(), n, w));
      EXPECT(r == want);
    }
  } else if (op == "div") {
    std::string h, l, d, q;
    fields >> h >> l >> d >> q;
    EXPECT_EQ(bn_div_words(Words(h, 1)[0], Words(l, 1)[0], Words(d, 1)[0]), Words(q, 1)[0]);
  } else if (op == "divmod") {
    std::string a_text, b_text, q_text, r_text;
    fields >> a_text >> b_text >> q_text >> r_text;
    BIGNUM* a = ParseNumber(a_text);
    BIGNUM* b = ParseNumber(b_text);
    BIGNUM* want_q = ParseNumber(q_text);
    BIGNUM* want_r = ParseNumber(r_text);
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* q = BN_new();
    BIGNUM* r = BN_new();
    for (bool const_time : {false, true}) {
      if (const_time) BN_set_flags(b, BN_FLAG_CONSTANT_TIME);
      REQUIRE(BN_div(q, r, a, b, ctx));
      EXPECT(SameNumber(q, want_q));
      EXPECT(SameNumber(r, want_r));
    }
    for (BIGNUM* bn : {a, b, want_q, want_r, q, r}) BN_free(bn);
    BN_CTX_free(ctx);
  } else if (op == "modexp") {
    std::string a_text, p_text, m_text, expected;
    fields >> a_text >> p_text >> m_text >> expected;
    BIGNUM* a = ParseNumber(a_text);
    BIGNUM* p = ParseNumber(p_text);
    BIGNUM* m = ParseNumber(m_text);
    BIGNUM* want = ParseNumber(expected);
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* r = BN_new();
    REQUIRE(BN_mod_exp(r, a, p, m, ctx));
    EXPECT(SameNumber(r, want));
    if (BN_is_odd(m)) {
      // The secret-exponent ladder and the reduced base's sliding window.
      BIGNUM* secret = BN_dup(p);
      BN_set_flags(secret, BN_FLAG_CONSTANT_TIME);
      REQUIRE(BN_mod_exp_mont_consttime(r, a, secret, m, ctx, nullptr));
      EXPECT(SameNumber(r, want));
      REQUIRE(BN_mod_exp_mont(r, a, secret, m, ctx, nullptr));
      EXPECT(SameNumber(r, want));
      BN_free(secret);
    } else {
      REQUIRE(mod_exp_recp(r, a, p, m, ctx));
      EXPECT(SameNumber(r, want));
    }
    for (BIGNUM* bn : {a, p, m, want, r}) BN_free(bn);
    BN_CTX_free(ctx);
  } else if (op == "modexp2") {
    std::string a1_text, p1_text, a2_text, p2_text, m_text, expected;
    fields >> a1_text >> p1_text >> a2_text >> p2_text >> m_text >> expected;
    BIGNUM* a1 = ParseNumber(a1_text);
    BIGNUM* p1 = ParseNumber(p1_text);
    BIGNUM* a2 = ParseNumber(a2_text);
    BIGNUM* p2 = ParseNumber(p2_text);
    BIGNUM* m = ParseNumber(m_text);
    BIGNUM* want = ParseNumber(expected);
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* r = BN_new();
    REQUIRE(BN_mod_exp2_mont(r, a1, p1, a2, p2, m, ctx, nullptr));
    EXPECT(SameNumber(r, want));
    for (BIGNUM* bn : {a1, p1, a2, p2, m, want, r}) BN_free(bn);
    BN_CTX_free(ctx);
  } else {
    FAIL("unknown big-number line");
  }
}

const std::map<std::string, const EVP_MD*>& Digests() {
  static const auto* digests = new std::map<std::string, const EVP_MD*>{
      {"MD5", EVP_md5()},         {"SHA-1", EVP_sha1()},     {"SHA-224", EVP_sha224()},
      {"SHA-256", EVP_sha256()},  {"SHA-384", EVP_sha384()}, {"SHA-512", EVP_sha512()},
      {"HmacMD5", EVP_md5()},     {"HmacSHA1", EVP_sha1()},  {"HmacSHA224", EVP_sha224()},
      {"HmacSHA256", EVP_sha256()}, {"HmacSHA384", EVP_sha384()},
      {"HmacSHA512", EVP_sha512()}};
  return *digests;
}

TEST_CASE("digests, HMACs, AES-GCM and big numbers agree with the JDK") {
  testing::TempDir dir;
  const std::string out = crypto_test::RunJavaOracle(dir, "CryptoOracle");
  REQUIRE_MESSAGE(!out.empty(), "the Java program did not run");
  std::istringstream lines(out);
  std::string line;
  int compared = 0;
  while (std::getline(lines, line)) {
    CAPTURE(line);
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "digest") {
      std::string alg, expected;
      size_t n;
      fields >> alg >> n >> expected;
      const std::string msg = Fixture(n, 31, 7);
      uint8_t md[EVP_MAX_MD_SIZE];
      unsigned len;
      REQUIRE(EVP_Digest(msg.data(), n, md, &len, Digests().at(alg), nullptr));
      EXPECT_EQ(Hex(md, len), expected);
    } else if (kind == "mac") {
      std::string alg, expected;
      size_t key_len, n;
      fields >> alg >> key_len >> n >> expected;
      const std::string key = Fixture(key_len, 13, 1), msg = Fixture(n, 31, 7);
      uint8_t mac[EVP_MAX_MD_SIZE];
      unsigned len;
      REQUIRE(HMAC(Digests().at(alg), key.data(), key_len, Bytes(msg), n, mac, &len) != nullptr);
      EXPECT_EQ(Hex(mac, len), expected);
    } else if (kind == "gcm") {
      int bits;
      size_t iv_len, aad_len, n;
      std::string expected;
      fields >> bits >> iv_len >> aad_len >> n >> expected;
      const std::string key = Fixture(bits / 8, 13, 1), iv = Fixture(iv_len, 7, 3);
      const std::string aad = Fixture(aad_len, 5, 2), msg = Fixture(n, 31, 7);
      // Through the cipher layer, on whichever AES the processor offers.
      const EVP_CIPHER* cipher = bits == 128   ? EVP_aes_128_gcm()
                                 : bits == 192 ? EVP_aes_192_gcm()
                                               : EVP_aes_256_gcm();
      EVP_CIPHER_CTX ctx;
      EVP_CIPHER_CTX_init(&ctx);
      std::string sealed(n + 16, 0);
      auto* out = reinterpret_cast<uint8_t*>(sealed.data());
      int len = 0;
      REQUIRE(EVP_EncryptInit_ex(&ctx, cipher, nullptr, nullptr, nullptr));
      REQUIRE(EVP_CIPHER_CTX_ctrl(&ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv_len),
                                  nullptr));
      REQUIRE(EVP_EncryptInit_ex(&ctx, nullptr, nullptr, Bytes(key), Bytes(iv)));
      REQUIRE(EVP_EncryptUpdate(&ctx, nullptr, &len, Bytes(aad), static_cast<int>(aad_len)));
      REQUIRE(EVP_EncryptUpdate(&ctx, out, &len, Bytes(msg), static_cast<int>(n)));
      REQUIRE(EVP_EncryptFinal_ex(&ctx, out + n, &len));
      REQUIRE(EVP_CIPHER_CTX_ctrl(&ctx, EVP_CTRL_GCM_GET_TAG, 16, out + n));
      EVP_CIPHER_CTX_cleanup(&ctx);
      EXPECT_EQ(Hex(sealed.data(), sealed.size()), expected);
      if (bits == 128 && aes128_gcm_is_supported() != 0) {
        // The record kernel, payload split unevenly across two calls.
        aes128_gcm_key k;
        aes128_gcm_set_key(&k, Bytes(key));
        aes128_gcm_state st;
        aes128_gcm_reset(&st);
        aes128_gcm_set_counter(&k, &st, Bytes(iv), static_cast<int>(iv_len));
        aes128_gcm_aad_update(&k, &st, Bytes(aad), static_cast<int>(aad_len));
        aes128_gcm_aad_finalize(&k, &st);
        std::string kernel(n + 16, 0);
        uint8_t* out = reinterpret_cast<uint8_t*>(kernel.data());
        const int first = static_cast<int>(n / 3);
        aes128_gcm_encrypt_update(&k, &st, Bytes(msg), first, out);
        aes128_gcm_encrypt_update(&k, &st, Bytes(msg) + first, static_cast<int>(n) - first,
                                  out + first);
        aes128_gcm_finalize(&k, &st, out + n);
        EXPECT_EQ(Hex(kernel.data(), kernel.size()), expected);
      }
    } else if (kind == "bn") {
      CheckBigNumber(fields);
    } else {
      FAIL("unknown line");
    }
    compared++;
  }
  const int big_number_lines = 3 * 10 * 10 * 2 * 2 * 4 + 2 * (3 * 3 + 3) + 2 * 9 * 3 * 3 * 4 +
                               50 + 10 * 8 * (3 + 2) + 6 * 7 * 4;
  EXPECT_EQ(compared, 6 * 13 + 6 * 7 * 2 + 3 * 4 * 2 * 5 + big_number_lines);
}

}  // namespace
