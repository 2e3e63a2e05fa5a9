#include "crypto/dsa/dsa.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypto/err/err.h"
#include "crypto/sha/sha.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

BIGNUM* FromHex(const std::string& hex) {
  const std::string bytes = Unhex(hex);
  return BN_bin2bn(Bytes(bytes), bytes.size(), nullptr);
}

std::string NumberHex(const BIGNUM* bn) {
  std::vector<uint8_t> bytes(BN_num_bytes(bn));
  BN_bn2bin(bn, bytes.data());
  return Hex(bytes.data(), bytes.size());
}

// The example of FIPS 186-2, Appendix 5: a 512-bit p from this seed with
// counter 105 and h 2, and the key and signature of "abc".
const char kSeed[] = "d5014e4b60ef2ba8b6211b4062ba3224e0427dd3";
const char kP[] =
    "8df2a494492276aa3d25759bb06869cbeac0d83afb8d0cf7cbb8324f0d7882e5d0762fc5b7210eafc2e9adac32"
    "ab7aac49693dfbf83724c2ec0736ee31c80291";
const char kQ[] = "c773218c737ec8ee993b4f2ded30f48edace915f";
const char kG[] =
    "626d027839ea0a13413163a55b4cb500299d5522956cefcb3bff10f399ce2c2e71cb9de5fa24babf58e5b79521"
    "925c9cc42e9f6f464b088cc572af53e6d78802";
const char kX[] = "2070b3223dba372fde1c0ffc7b2e3b498b260614";
const char kY[] =
    "19131871d75b1612a819f29d78d1b0d7346f7aa77bb62a859bfd6c5675da9d212d3a36ef1672ef660b8c7c255c"
    "c0ec74858fba33f44c06699630a76b030ee333";
const char kR[] = "8bac1ab66410435cb7181f95b16ab97c92b341c0";
const char kS[] = "41e2345f1f56df2458f426d155b4ba2db6dcd8c8";

DSA* ExampleKey() {
  DSA* dsa = DSA_new();
  REQUIRE(dsa != nullptr);
  dsa->p = FromHex(kP);
  dsa->q = FromHex(kQ);
  dsa->g = FromHex(kG);
  dsa->pub_key = FromHex(kY);
  dsa->priv_key = FromHex(kX);
  return dsa;
}

std::string Sha1(const std::string& in) {
  uint8_t out[20];
  SHA1(Bytes(in), in.size(), out);
  return std::string(reinterpret_cast<char*>(out), sizeof(out));
}

// The DER signature of two numbers given in hexadecimal.
std::string SigDer(const char* r_hex, const char* s_hex) {
  DSA_SIG* sig = DSA_SIG_new();
  sig->r = FromHex(r_hex);
  sig->s = FromHex(s_hex);
  uint8_t* der = nullptr;
  const int len = i2d_DSA_SIG(sig, &der);
  REQUIRE(len > 0);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(len));
  free(der);
  DSA_SIG_free(sig);
  return out;
}

int Verify(const std::string& digest, const std::string& sig, const DSA* dsa) {
  return DSA_verify(0, Bytes(digest), digest.size(), Bytes(sig), sig.size(), dsa);
}

TEST_CASE("parameters from the standard's seed are its example") {
  const std::string seed = Unhex(kSeed);
  DSA* dsa = DSA_new();
  int counter = -1;
  unsigned long h = 0;
  REQUIRE(DSA_generate_parameters_ex(dsa, 512, Bytes(seed), seed.size(), &counter, &h, nullptr));
  EXPECT(counter == 105);
  EXPECT(h == 2);
  EXPECT(NumberHex(dsa->p) == kP);
  EXPECT(NumberHex(dsa->q) == kQ);
  EXPECT(NumberHex(dsa->g) == kG);

  // A longer seed is cut to the hash's length; a shorter one is refused
  // without an error entry and leaves the record alone.
  const std::string longer = seed + "\x01\x02\x03\x04\x05";
  DSA* other = DSA_new();
  REQUIRE(DSA_generate_parameters_ex(other, 512, Bytes(longer), longer.size(), nullptr, nullptr,
                                     nullptr));
  EXPECT(BN_cmp(other->p, dsa->p) == 0);
  EXPECT(DSA_generate_parameters_ex(other, 512, Bytes(seed), 19, nullptr, nullptr, nullptr) == 0);
  EXPECT(ERR_peek_error() == 0);
  EXPECT(BN_cmp(other->p, dsa->p) == 0);
  DSA_free(other);
  DSA_free(dsa);
}

TEST_CASE("parameter sizes follow the bits asked for, rounded, with the hash by size") {
  struct Case {
    unsigned bits;
    unsigned p_bits, q_bits;
  } cases[] = {{300, 512, 160}, {1000, 1024, 160}, {2000, 2048, 160}, {2048, 2048, 256}};
  for (const Case& c : cases) {
    CAPTURE(c.bits);
    DSA* dsa = DSA_new();
    REQUIRE(DSA_generate_parameters_ex(dsa, c.bits, nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT(BN_num_bits(dsa->p) == c.p_bits);
    EXPECT(BN_num_bits(dsa->q) == c.q_bits);
    REQUIRE(DSA_generate_key(dsa));
    const std::string digest(32, '\x5a');
    std::vector<uint8_t> sig(static_cast<size_t>(DSA_size(dsa)));
    unsigned sig_len = 0;
    REQUIRE(DSA_sign(0, Bytes(digest), digest.size(), sig.data(), &sig_len, dsa));
    EXPECT(DSA_verify(0, Bytes(digest), digest.size(), sig.data(), sig_len, dsa) == 1);
    DSA_free(dsa);
  }
}

TEST_CASE("a progress callback that returns 0 stops parameter generation") {
  BN_GENCB cb;
  BN_GENCB_set(&cb, [](int, int, BN_GENCB*) { return 0; }, nullptr);
  DSA* dsa = DSA_new();
  EXPECT(DSA_generate_parameters_ex(dsa, 512, nullptr, 0, nullptr, nullptr, &cb) == 0);
  EXPECT(dsa->p == nullptr);
  DSA_free(dsa);
}

TEST_CASE("the standard's example signature verifies and altered ones do not") {
  DSA* dsa = ExampleKey();
  const std::string digest = Sha1("abc");
  const std::string der = SigDer(kR, kS);
  EXPECT(Verify(digest, der, dsa) == 1);
  EXPECT(Verify(Sha1("abd"), der, dsa) == 0);
  EXPECT(Verify(digest, SigDer(kR, "41e2345f1f56df2458f426d155b4ba2db6dcd8c9"), dsa) == 0);
  // r or s at 0 or at q and above: invalid, not an error.
  EXPECT(Verify(digest, SigDer("00", kS), dsa) == 0);
  EXPECT(Verify(digest, SigDer(kQ, kS), dsa) == 0);
  EXPECT(Verify(digest, SigDer(kR, "c773218c737ec8ee993b4f2ded30f48edace9160"), dsa) == 0);
  // Only the exact DER form is read.
  EXPECT(Verify(digest, der + std::string(1, '\0'), dsa) == -1);
  std::string padded = der;
  padded[1] = static_cast<char>(padded[1] + 1);
  padded[3] = static_cast<char>(padded[3] + 1);  // r's length
  padded.insert(4, 1, '\0');
  EXPECT(Verify(digest, padded, dsa) == -1);
  EXPECT(Verify(digest, der.substr(0, der.size() - 1), dsa) == -1);
  ERR_clear_error();

  DSA_SIG* sig = DSA_SIG_new();
  sig->r = FromHex(kR);
  sig->s = FromHex(kS);
  EXPECT(DSA_do_verify(Bytes(digest), digest.size(), sig, dsa) == 1);
  BN_set_negative(sig->r, 1);
  EXPECT(DSA_do_verify(Bytes(digest), digest.size(), sig, dsa) == 0);
  DSA_SIG_free(sig);
  DSA_free(dsa);
}

TEST_CASE("signatures verify, also with digests longer than q cut from the left") {
  DSA* dsa = ExampleKey();
  std::string digest(32, '\0');
  for (size_t i = 0; i < digest.size(); i++) digest[i] = static_cast<char>(i * 7 + 1);
  DSA_SIG* sig = DSA_do_sign(Bytes(digest), digest.size(), dsa);
  REQUIRE(sig != nullptr);
  EXPECT(DSA_do_verify(Bytes(digest), digest.size(), sig, dsa) == 1);
  EXPECT(DSA_do_verify(Bytes(digest), 20, sig, dsa) == 1);
  EXPECT(DSA_do_verify(Bytes(digest), 19, sig, dsa) == 0);
  DSA_SIG_free(sig);

  // Two signatures of one digest differ: each draws its own secret.
  std::vector<uint8_t> a(static_cast<size_t>(DSA_size(dsa))), b(a.size());
  unsigned a_len, b_len;
  REQUIRE(DSA_sign(0, Bytes(digest), 20, a.data(), &a_len, dsa));
  REQUIRE(DSA_sign(0, Bytes(digest), 20, b.data(), &b_len, dsa));
  EXPECT(Hex(a.data(), a_len) != Hex(b.data(), b_len));
  DSA_free(dsa);
}

TEST_CASE("a precomputed pair serves one signature and leaves the record") {
  DSA* dsa = ExampleKey();
  const std::string digest = Sha1("abc");
  REQUIRE(DSA_sign_setup(dsa, nullptr, &dsa->kinv, &dsa->r));
  BIGNUM* r = BN_dup(dsa->r);
  DSA_SIG* sig = DSA_do_sign(Bytes(digest), digest.size(), dsa);
  REQUIRE(sig != nullptr);
  EXPECT(BN_cmp(sig->r, r) == 0);
  EXPECT(dsa->kinv == nullptr);
  EXPECT(dsa->r == nullptr);
  EXPECT(DSA_do_verify(Bytes(digest), digest.size(), sig, dsa) == 1);
  DSA_SIG_free(sig);
  BN_free(r);

  // A pair that makes s zero cannot be replaced by a fresh one.
  dsa->kinv = BN_new();
  BN_zero(dsa->kinv);
  dsa->r = BN_new();
  BN_one(dsa->r);
  EXPECT(DSA_do_sign(Bytes(digest), digest.size(), dsa) == nullptr);
  EXPECT(JoinedErrorCodes() == "10:103");
  EXPECT(dsa->kinv == nullptr);
  EXPECT(dsa->r == nullptr);
  ERR_clear_error();
  DSA_free(dsa);
}

TEST_CASE("missing parameters and unsupported sizes are errors") {
  DSA* empty = DSA_new();
  const std::string digest = Sha1("abc");
  const std::string der = SigDer(kR, kS);
  EXPECT(DSA_do_sign(Bytes(digest), digest.size(), empty) == nullptr);
  EXPECT(JoinedErrorCodes() == "10:101");
  ERR_clear_error();
  BIGNUM* kinv = nullptr;
  BIGNUM* r = nullptr;
  EXPECT(DSA_sign_setup(empty, nullptr, &kinv, &r) == 0);
  EXPECT(Verify(digest, der, empty) == -1);
  EXPECT(JoinedErrorCodes() == "10:101 10:101");
  ERR_clear_error();
  DSA_free(empty);

  DSA* dsa = ExampleKey();
  BN_free(dsa->q);
  dsa->q = FromHex("c773218c737ec8ee993b4f2ded30f48edace915fc773218c");  // 192 bits
  EXPECT(Verify(digest, der, dsa) == -1);
  EXPECT(JoinedErrorCodes() == "10:100");
  ERR_clear_error();
  DSA_free(dsa);
}

TEST_CASE("the largest signature follows q's size") {
  struct Case {
    int q_bits;
    int size;
  } cases[] = {{160, 48}, {224, 64}, {256, 72}};
  for (const Case& c : cases) {
    CAPTURE(c.q_bits);
    DSA* dsa = DSA_new();
    dsa->q = BN_new();
    REQUIRE(BN_set_bit(dsa->q, c.q_bits - 1));
    EXPECT(DSA_size(dsa) == c.size);
    DSA_free(dsa);
  }
}

std::string Encoded(int (*encode)(const DSA*, uint8_t**), const DSA* dsa) {
  uint8_t* der = nullptr;
  const int len = encode(dsa, &der);
  REQUIRE(len > 0);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(len));
  free(der);
  return out;
}

TEST_CASE("keys and parameters read back from their DER forms") {
  DSA* dsa = ExampleKey();
  const std::string priv = Encoded(i2d_DSAPrivateKey, dsa);
  EXPECT(Hex(priv.data(), 6) == "3081f7020100");
  const uint8_t* p = Bytes(priv);
  DSA* back = d2i_DSAPrivateKey(nullptr, &p, static_cast<long>(priv.size()));
  REQUIRE(back != nullptr);
  EXPECT(p == Bytes(priv) + priv.size());
  EXPECT(back->version == 0);
  EXPECT(NumberHex(back->priv_key) == kX);
  EXPECT(NumberHex(back->pub_key) == kY);
  EXPECT(Encoded(i2d_DSAPrivateKey, back) == priv);
  DSA_free(back);

  DSA* params = DSAparams_dup(dsa);
  REQUIRE(params != nullptr);
  EXPECT(NumberHex(params->p) == kP);
  EXPECT(NumberHex(params->q) == kQ);
  EXPECT(NumberHex(params->g) == kG);
  EXPECT(params->pub_key == nullptr);
  EXPECT(params->priv_key == nullptr);
  EXPECT(params->pub_key_form == 1);
  DSA_free(params);

  // A new record writes the public key with its parameters; after reading
  // a bare INTEGER it writes the bare INTEGER.
  const std::string pub = Encoded(i2d_DSAPublicKey, dsa);
  EXPECT(pub.substr(0, 3) == Unhex("3081de"));
  p = Bytes(pub);
  back = d2i_DSAPublicKey(nullptr, &p, static_cast<long>(pub.size()));
  REQUIRE(back != nullptr);
  EXPECT(back->pub_key_form == 1);
  EXPECT(NumberHex(back->g) == kG);
  DSA_free(back);
  const std::string bare = Unhex("020500f0000001");
  p = Bytes(bare);
  back = d2i_DSAPublicKey(nullptr, &p, static_cast<long>(bare.size()));
  REQUIRE(back != nullptr);
  EXPECT(back->pub_key_form == 0);
  EXPECT(back->p == nullptr);
  EXPECT(Encoded(i2d_DSAPublicKey, back) == bare);
  DSA_free(back);

  const std::string truncated = priv.substr(0, priv.size() - 1);
  p = Bytes(truncated);
  EXPECT(d2i_DSAPrivateKey(nullptr, &p, static_cast<long>(truncated.size())) == nullptr);
  ERR_clear_error();
  DSA_free(dsa);
}

TEST_CASE("a DSA record converts to a DH record with the same group") {
  EXPECT(DSA_dup_DH(nullptr) == nullptr);
  DSA* dsa = ExampleKey();
  DH* dh = DSA_dup_DH(dsa);
  REQUIRE(dh != nullptr);
  EXPECT(dh->priv_length == 160);
  EXPECT(NumberHex(dh->p) == kP);
  EXPECT(NumberHex(dh->q) == kQ);
  EXPECT(NumberHex(dh->g) == kG);
  EXPECT(NumberHex(dh->pub_key) == kY);
  EXPECT(NumberHex(dh->priv_key) == kX);
  DH_free(dh);
  DSA_free(dsa);
}

TEST_CASE("extra data and references live as long as the record") {
  static int freed = 0;
  const int index = DSA_get_ex_new_index(
      0, nullptr, nullptr, nullptr,
      [](void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) { freed += ptr != nullptr; });
  REQUIRE(index >= 0);
  DSA* dsa = DSA_new();
  int value = 7;
  REQUIRE(DSA_set_ex_data(dsa, index, &value));
  EXPECT(DSA_get_ex_data(dsa, index) == &value);
  DSA_up_ref(dsa);
  DSA_free(dsa);
  EXPECT(freed == 0);
  DSA_free(dsa);
  EXPECT(freed == 1);
}

}  // namespace
