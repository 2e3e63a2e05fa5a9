#include "crypto/rsa/rsa_asn1.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "crypto/asn1/a_int.h"
#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::ErrorCodes;
using crypto_test::Hex;
using crypto_test::Unhex;

// One DER element with a short or long form length.
std::string Der(uint8_t tag, const std::string& content) {
  std::string out(1, static_cast<char>(tag));
  const size_t n = content.size();
  if (n < 128) {
    out += static_cast<char>(n);
  } else if (n < 256) {
    out += "\x81";
    out += static_cast<char>(n);
  } else {
    out += "\x82";
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xff);
  }
  return out + content;
}

std::string Int(const std::string& bytes) { return Der(0x02, bytes); }
std::string Seq(const std::string& content) { return Der(0x30, content); }

RSA* NewKey(int bits, int primes) {
  RSA* rsa = crypto_test::NewRsaKey(bits, primes);
  REQUIRE(rsa != nullptr);
  return rsa;
}

std::string PublicDer(const RSA* rsa) {
  uint8_t* der;
  size_t len;
  REQUIRE(RSA_public_key_to_bytes(&der, &len, rsa));
  std::string out(reinterpret_cast<char*>(der), len);
  free(der);
  return out;
}

std::string PrivateDer(const RSA* rsa) {
  uint8_t* der;
  size_t len;
  REQUIRE(RSA_private_key_to_bytes(&der, &len, rsa));
  std::string out(reinterpret_cast<char*>(der), len);
  free(der);
  return out;
}

bool Same(const BIGNUM* a, const BIGNUM* b) { return a && b && BN_cmp(a, b) == 0; }

TEST_CASE("RSA keys read back from their DER, two primes and three") {
  for (int primes : {2, 3}) {
    CAPTURE(primes);
    RSA* rsa = NewKey(768, primes);
    const std::string priv = PrivateDer(rsa);
    // The version comes right after the outer header: 1 for three primes.
    EXPECT_EQ(Hex(priv.data() + 4, 3), primes == 2 ? "020100" : "020101");
    RSA* back = RSA_private_key_from_bytes(Bytes(priv), priv.size());
    REQUIRE(back != nullptr);
    for (auto field : {&RSA::n, &RSA::e, &RSA::d, &RSA::p, &RSA::q, &RSA::dmp1, &RSA::dmq1,
                       &RSA::iqmp}) {
      EXPECT(Same(rsa->*field, back->*field));
    }
    EXPECT_EQ(sk_RSA_additional_prime_num(back->additional_primes),
              static_cast<size_t>(primes - 2));
    if (primes == 3) {
      const RSA_additional_prime* ap = sk_RSA_additional_prime_value(back->additional_primes, 0);
      BIGNUM* pq = BN_new();
      BN_CTX* ctx = BN_CTX_new();
      REQUIRE(BN_mul(pq, back->p, back->q, ctx));
      EXPECT(Same(ap->r, pq));
      EXPECT(Same(ap->prime, sk_RSA_additional_prime_value(rsa->additional_primes, 0)->prime));
      BN_free(pq);
      BN_CTX_free(ctx);
    }
    EXPECT_EQ(RSA_check_key(back), 1);
    EXPECT_EQ(PrivateDer(back), priv);

    const std::string pub = PublicDer(rsa);
    RSA* pub_key = RSA_public_key_from_bytes(Bytes(pub), pub.size());
    REQUIRE(pub_key != nullptr);
    EXPECT(Same(pub_key->n, rsa->n));
    EXPECT(Same(pub_key->e, rsa->e));
    RSA* dup = RSAPublicKey_dup(rsa);
    EXPECT_EQ(dup->d, nullptr);
    EXPECT_EQ(dup->p, nullptr);
    EXPECT(Same(dup->n, rsa->n));
    RSA* priv_dup = RSAPrivateKey_dup(rsa);
    EXPECT_EQ(PrivateDer(priv_dup), priv);
    for (RSA* k : {rsa, back, pub_key, dup, priv_dup}) RSA_free(k);
  }
}

TEST_CASE("strict readers refuse a modulus with its top bit set; the lenient one reads it") {
  const std::string modulus = "\xc1" + std::string(126, '\x5a') + "\x01";  // 1024 bits
  const std::string e = Int(std::string("\x01\x00\x01", 3));
  const std::string top_bit = Seq(Int(modulus) + e);
  const std::string leading_zero = Seq(Int(std::string("\x00\x00", 2) + modulus) + e);
  struct Case {
    const char* name;
    std::string der;
    std::string strict_error;  // the integer reader's error
  };
  const Case cases[] = {{"top bit set", top_bit, "3:109"},
                        {"superfluous leading zero", leading_zero, "3:117"}};
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    CBS cbs;
    CBS_init(&cbs, Bytes(c.der), c.der.size());
    ERR_clear_error();
    EXPECT_EQ(RSA_parse_public_key(&cbs), nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<std::string>{c.strict_error, "4:143"}));
    const uint8_t* p = Bytes(c.der);
    EXPECT_EQ(d2i_RSAPublicKey(nullptr, &p, static_cast<long>(c.der.size())), nullptr);
    ErrorCodes();
    CBS_init(&cbs, Bytes(c.der), c.der.size());
    RSA* rsa = RSA_parse_public_key_buggy(&cbs);
    REQUIRE(rsa != nullptr);
    EXPECT_EQ(BN_num_bits(rsa->n), 1024u);
    uint8_t n[128];
    REQUIRE(BN_bn2bin_padded(n, sizeof(n), rsa->n));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(n), 128), modulus);
    RSA_free(rsa);
  }
  // The lenient reader is strict about the exponent.
  const std::string bad_e = Seq(Int(std::string("\x00", 1) + modulus) + Int("\x81"));
  CBS cbs;
  CBS_init(&cbs, Bytes(bad_e), bad_e.size());
  ERR_clear_error();
  EXPECT_EQ(RSA_parse_public_key_buggy(&cbs), nullptr);
  EXPECT_EQ(ErrorCodes(), (std::vector<std::string>{"3:109", "4:143"}));
}

TEST_CASE("public exponents must be odd and at least 3") {
  const std::string n = Int(std::string("\x00\xc1", 2) + std::string(127, '\x33'));
  struct Case {
    std::string e;
    bool ok;
  };
  const Case cases[] = {{"\x01", false}, {"\x02", false}, {"\x03", true},
                        {std::string("\x01\x00\x00", 3), false},
                        {std::string("\x01\x00\x01", 3), true}};
  for (const Case& c : cases) {
    CAPTURE(Hex(c.e.data(), c.e.size()));
    const std::string der = Seq(n + Int(c.e));
    ERR_clear_error();
    for (RSA* (*parse)(CBS*) : {RSA_parse_public_key, RSA_parse_public_key_buggy}) {
      CBS cbs;
      CBS_init(&cbs, Bytes(der), der.size());
      RSA* rsa = parse(&cbs);
      EXPECT_EQ(rsa != nullptr, c.ok);
      RSA_free(rsa);
      EXPECT_EQ(ErrorCodes(), c.ok ? std::vector<std::string>{} : std::vector<std::string>{"4:103"});
    }
  }
}

TEST_CASE("bytes after a key: kept by the cursor readers, refused by from_bytes") {
  RSA* rsa = NewKey(512, 2);
  const std::string pub = PublicDer(rsa) + "X";
  CBS cbs;
  CBS_init(&cbs, Bytes(pub), pub.size());
  RSA* parsed = RSA_parse_public_key(&cbs);
  EXPECT(parsed != nullptr);
  EXPECT_EQ(CBS_len(&cbs), 1u);
  RSA_free(parsed);
  ERR_clear_error();
  EXPECT_EQ(RSA_public_key_from_bytes(Bytes(pub), pub.size()), nullptr);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{"4:143"});
  const std::string priv = PrivateDer(rsa) + "X";
  EXPECT_EQ(RSA_private_key_from_bytes(Bytes(priv), priv.size()), nullptr);
  EXPECT_EQ(ErrorCodes(), std::vector<std::string>{"4:143"});
  // The classic reader advances past the key and leaves the rest.
  const uint8_t* p = Bytes(priv);
  RSA* slot = RSA_new();
  RSA* read = d2i_RSAPrivateKey(&slot, &p, static_cast<long>(priv.size()));
  REQUIRE(read != nullptr);
  EXPECT_EQ(slot, read);
  EXPECT_EQ(p, Bytes(priv) + priv.size() - 1);
  EXPECT_EQ(d2i_RSAPrivateKey(nullptr, &p, -1), nullptr);
  RSA_free(read);
  RSA_free(rsa);
}

TEST_CASE("private key versions and the other primes' sequence") {
  RSA* rsa = NewKey(512, 2);
  const std::string priv = PrivateDer(rsa);
  // The outer header, then "02 01 00", then the eight integers.
  const size_t header = priv[1] == '\x82' ? 4 : priv[1] == '\x81' ? 3 : 2;
  const std::string integers = priv.substr(header + 3);
  struct Case {
    const char* name;
    std::string der;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"version 2", Seq(Int("\x02") + integers), {"4:145"}},
      {"version 1, no other primes", Seq(Int("\x01") + integers), {}},
      {"version 1, empty other primes", Seq(Int("\x01") + integers + Seq("")), {"4:143"}},
      {"version 0 with other primes",
       Seq(Int(std::string("\x00", 1)) + integers + Seq(Seq(Int("\x07") + Int("\x03") + Int("\x01")))),
       {"4:143"}},
      {"other prime with four integers",
       Seq(Int("\x01") + integers +
           Seq(Seq(Int("\x07") + Int("\x03") + Int("\x01") + Int("\x01")))),
       {"4:143"}},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    ERR_clear_error();
    RSA* back = RSA_private_key_from_bytes(Bytes(c.der), c.der.size());
    EXPECT_EQ(back != nullptr, c.errors.empty());
    EXPECT_EQ(ErrorCodes(), c.errors);
    if (back != nullptr) {
      EXPECT_EQ(sk_RSA_additional_prime_num(back->additional_primes), 0u);
      EXPECT_EQ(PrivateDer(back), priv);  // written back as version 0
    }
    RSA_free(back);
  }
  RSA_free(rsa);
}

TEST_CASE("classic writing: lengths, buffers, and a key without e") {
  RSA* rsa = NewKey(512, 2);
  const std::string pub = PublicDer(rsa);
  EXPECT_EQ(i2d_RSAPublicKey(rsa, nullptr), static_cast<int>(pub.size()));
  uint8_t* fresh = nullptr;
  EXPECT_EQ(i2d_RSAPublicKey(rsa, &fresh), static_cast<int>(pub.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fresh), pub.size()), pub);
  free(fresh);
  std::string buf(pub.size() + 3, 'z');
  uint8_t* out = reinterpret_cast<uint8_t*>(buf.data());
  EXPECT_EQ(i2d_RSAPublicKey(rsa, &out), static_cast<int>(pub.size()));
  EXPECT_EQ(out, reinterpret_cast<uint8_t*>(buf.data()) + pub.size());
  EXPECT_EQ(buf.substr(0, pub.size()), pub);
  EXPECT_GT(i2d_RSAPrivateKey(rsa, nullptr), static_cast<int>(pub.size()));

  BN_free(rsa->e);
  rsa->e = nullptr;
  ERR_clear_error();
  EXPECT_EQ(i2d_RSAPublicKey(rsa, nullptr), -1);
  EXPECT_EQ(ErrorCodes(), (std::vector<std::string>{"4:139", "4:144"}));
  RSA_free(rsa);
}

}  // namespace

namespace {

TEST_CASE("RSA-PSS parameters read and write their four tagged optional fields") {
  // SHA-256, MGF1 with SHA-256, salt 32, trailer absent.
  const std::string der = crypto_test::Unhex(
      "3034a00f300d06096086480165030402010500a11c301a06092a864886f70d010108300d0609608648016503"
      "0402010500a203020120");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  RSA_PSS_PARAMS* params = d2i_RSA_PSS_PARAMS(nullptr, &p, static_cast<long>(der.size()));
  REQUIRE(params != nullptr);
  EXPECT_EQ(OBJ_obj2nid(params->hashAlgorithm->algorithm), 672);  // sha256
  EXPECT_EQ(OBJ_obj2nid(params->maskGenAlgorithm->algorithm), 911);  // mgf1
  EXPECT_EQ(ASN1_TYPE_get(params->maskGenAlgorithm->parameter), V_ASN1_SEQUENCE);
  EXPECT_EQ(ASN1_INTEGER_get(params->saltLength), 32);
  EXPECT(params->trailerField == nullptr);
  unsigned char* out = nullptr;
  const int len = i2d_RSA_PSS_PARAMS(params, &out);
  REQUIRE(len == static_cast<int>(der.size()));
  EXPECT_EQ(crypto_test::Hex(out, static_cast<size_t>(len)), crypto_test::Hex(der.data(), der.size()));
  free(out);
  RSA_PSS_PARAMS_free(params);

  // All defaults: an empty SEQUENCE, and a new record writes it.
  params = RSA_PSS_PARAMS_new();
  REQUIRE(params != nullptr);
  EXPECT((params->hashAlgorithm == nullptr && params->saltLength == nullptr));
  out = nullptr;
  REQUIRE(i2d_RSA_PSS_PARAMS(params, &out) == 2);
  EXPECT_EQ(crypto_test::Hex(out, 2), "3000");
  free(out);
  RSA_PSS_PARAMS_free(params);

  // The fields are EXPLICIT: an untagged INTEGER is refused.
  const std::string bad = crypto_test::Unhex("3003020120");
  p = reinterpret_cast<const unsigned char*>(bad.data());
  EXPECT(d2i_RSA_PSS_PARAMS(nullptr, &p, static_cast<long>(bad.size())) == nullptr);
  ERR_clear_error();
}

}  // namespace
