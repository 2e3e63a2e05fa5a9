#include "crypto/ecdsa/ecdsa.h"

#include <stdlib.h>

#include <string>

#include "crypto/ec/ec_key.h"
#include "crypto/ec/internal.h"
#include "crypto/ecdh/ecdh.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

BIGNUM* FromHex(const std::string& hex) {
  BIGNUM* bn = nullptr;
  BN_hex2bn(&bn, hex.c_str());
  return bn;
}

std::string ToHex(const BIGNUM* bn) {
  char* text = BN_bn2hex(bn);
  std::string out = text;
  free(text);
  for (char& c : out) c = static_cast<char>(toupper(c));
  return out;
}

EC_KEY* NewKey(int nid) {
  EC_KEY* key = EC_KEY_new_by_curve_name(nid);
  REQUIRE(key != nullptr);
  REQUIRE(EC_KEY_generate_key(key));
  return key;
}

TEST_CASE("the RFC 6979 test keys give their published public points") {
  struct Case {
    int nid;
    const char* priv;
    const char* x;
    const char* y;
  } kCases[] = {
      {NID_X9_62_prime256v1, "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721",
       "60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6",
       "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299"},
      {NID_secp384r1,
       "6B9D3DAD2E1B8C1C05B19875B6659F4DE23C3B667BF297BA9AA47740787137D896D5724E4C70A825F872C9EA60D2EDF5",
       "EC3A4E415B4E19A4568618029F427FA5DA9A8BC4AE92E02E06AAE5286B300C64DEF8F0EA9055866064A254515480BC13",
       "8015D9B72D7D57244EA8EF9AC0C621896708A59367F9DFB9F54CA84B3F1C9DB1288B231C3AE0D4FE7344FD2533264720"},
      {NID_secp521r1,
       "FAD06DAA62BA3B25D2FB40133DA757205DE67F5BB0018FEE8C86E1B68C7E75CAA896EB32F1F47C70855836A6D16FCC1466F6"
       "D8FBEC67DB89EC0C08B0E996B83538",
       "01894550D0785932E00EAA23B694F213F8C3121F86DC97A04E5A7167DB4E5BCD371123D46E45DB6B5D5370A7F20FB633155D"
       "38FFA16D2BD761DCAC474B9A2F5023A4",
       "493101C962CD4D2FDDF782285E64584139C2F91B47F87FF82354D6630F746A28A0DB25741B5B34A828008B22ACC23F924FA"
       "AFBD4D33F81EA66956DFEAA2BFDFCF5"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.nid);
    EC_KEY* key = EC_KEY_new_by_curve_name(c.nid);
    BIGNUM* priv = FromHex(c.priv);
    REQUIRE(EC_KEY_set_private_key(key, priv));
    EC_POINT* pub = EC_POINT_new(key->group);
    REQUIRE(EC_POINT_mul(key->group, pub, priv, nullptr, nullptr, nullptr));
    BIGNUM* x = BN_new();
    BIGNUM* y = BN_new();
    REQUIRE(EC_POINT_get_affine_coordinates_GFp(key->group, pub, x, y, nullptr));
    EXPECT(ToHex(x) == c.x);
    EXPECT(ToHex(y) == c.y);
    REQUIRE(EC_KEY_set_public_key_affine_coordinates(key, x, y));
    EXPECT(EC_KEY_check_key(key));
    // x + p is out of range although it names the same point.
    BIGNUM* p = BN_new();
    EC_GROUP_get_curve_GFp(key->group, p, nullptr, nullptr, nullptr);
    BN_add(x, x, p);
    EXPECT(!EC_KEY_set_public_key_affine_coordinates(key, x, y));
    EXPECT(JoinedErrorCodes() == "15:101");
    for (BIGNUM* bn : {priv, x, y, p}) BN_free(bn);
    EC_POINT_free(pub);
    EC_KEY_free(key);
  }
}

TEST_CASE("EC keys: private keys below the order, checks and copies") {
  EC_KEY* key = EC_KEY_new_by_curve_name(NID_secp384r1);
  const EC_GROUP* group = EC_KEY_get0_group(key);
  BIGNUM* n = BN_dup(EC_GROUP_get0_order(group));
  EXPECT(!EC_KEY_set_private_key(key, n));
  EXPECT(JoinedErrorCodes() == "15:125");
  EC_KEY* bare = EC_KEY_new();
  EXPECT(EC_KEY_set_private_key(bare, n));
  EXPECT(EC_KEY_set_group(bare, group) == 0);
  EXPECT(EC_KEY_get0_group(bare) != nullptr);
  EC_KEY_free(bare);
  // Generator with private key 1 checks; with 2 it does not; infinity neither.
  BIGNUM* k = BN_new();
  BN_one(k);
  REQUIRE(EC_KEY_set_private_key(key, k));
  REQUIRE(EC_KEY_set_public_key(key, EC_GROUP_get0_generator(group)));
  EXPECT(EC_KEY_check_key(key));
  BN_set_word(k, 2);
  REQUIRE(EC_KEY_set_private_key(key, k));
  EXPECT(!EC_KEY_check_key(key));
  EXPECT(JoinedErrorCodes() == "15:113");
  EC_POINT* inf = EC_POINT_new(group);
  REQUIRE(EC_KEY_set_public_key(key, inf));
  EXPECT(!EC_KEY_check_key(key));
  EXPECT(JoinedErrorCodes() == "15:119");
  // Generation reuses the key's objects and never gives 0.
  const BIGNUM* priv_before = EC_KEY_get0_private_key(key);
  const EC_POINT* pub_before = EC_KEY_get0_public_key(key);
  REQUIRE(EC_KEY_generate_key(key));
  EXPECT(EC_KEY_get0_private_key(key) == priv_before);
  EXPECT(EC_KEY_get0_public_key(key) == pub_before);
  EXPECT(!BN_is_zero(EC_KEY_get0_private_key(key)));
  EXPECT(EC_KEY_check_key(key));
  // Copies and references.
  EC_KEY* copy = EC_KEY_dup(key);
  EXPECT(BN_cmp(EC_KEY_get0_private_key(copy), EC_KEY_get0_private_key(key)) == 0);
  EXPECT(EC_POINT_cmp(group, EC_KEY_get0_public_key(copy), EC_KEY_get0_public_key(key),
                      nullptr) == 0);
  EC_KEY_up_ref(copy);
  EC_KEY_free(copy);
  EXPECT(EC_KEY_check_key(copy));
  EC_KEY_free(copy);
  EC_KEY* empty = EC_KEY_new();
  EC_KEY* empty_copy = EC_KEY_dup(empty);
  EXPECT(empty_copy != nullptr);
  EXPECT(EC_KEY_get0_group(empty_copy) == nullptr);
  EC_KEY_free(empty);
  EC_KEY_free(empty_copy);
  EC_POINT_free(inf);
  BN_free(k);
  BN_free(n);
  EC_KEY_free(key);
}

TEST_CASE("ECDSA signs and verifies on every curve; size and tampering") {
  struct Case {
    int nid;
    size_t size;
  } kCases[] = {{NID_secp224r1, 64}, {NID_X9_62_prime256v1, 72}, {NID_secp384r1, 104},
                {NID_secp521r1, 141}};
  for (const Case& c : kCases) {
    CAPTURE(c.nid);
    EC_KEY* key = NewKey(c.nid);
    EXPECT(ECDSA_size(key) == c.size);
    uint8_t digest[64];
    for (size_t i = 0; i < sizeof(digest); i++) digest[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t digest_len : {size_t{20}, size_t{32}, size_t{64}}) {
      CAPTURE(digest_len);
      uint8_t sig[150], sig2[150];
      unsigned sig_len = 0, sig2_len = 0;
      REQUIRE(ECDSA_sign(0, digest, digest_len, sig, &sig_len, key));
      REQUIRE(ECDSA_sign(0, digest, digest_len, sig2, &sig2_len, key));
      EXPECT(sig_len <= c.size);
      EXPECT(Hex(sig, sig_len) != Hex(sig2, sig2_len));
      EXPECT(ECDSA_verify(0, digest, digest_len, sig, sig_len, key) == 1);
      EXPECT(ECDSA_verify(0, digest, digest_len, sig2, sig2_len, key) == 1);
      digest[0] ^= 1;
      EXPECT(ECDSA_verify(0, digest, digest_len, sig, sig_len, key) == 0);
      digest[0] ^= 1;
      EXPECT(JoinedErrorCodes() == "");
    }
    EC_KEY_free(key);
  }
  EXPECT(ECDSA_SIG_max_len(0) == 8);
}

TEST_CASE("ECDSA verification refuses out-of-range values and non-DER signatures") {
  EC_KEY* key = NewKey(NID_X9_62_prime256v1);
  const BIGNUM* n = EC_GROUP_get0_order(key->group);
  uint8_t digest[32] = {1, 2, 3};
  ECDSA_SIG* sig = ECDSA_do_sign(digest, sizeof(digest), key);
  REQUIRE(sig != nullptr);
  REQUIRE(ECDSA_do_verify(digest, sizeof(digest), sig, key) == 1);
  BIGNUM* saved = BN_dup(sig->s);
  struct Bad {
    const char* name;
    void (*mutate)(ECDSA_SIG*, const BIGNUM*);
  } kBad[] = {
      {"s = 0", [](ECDSA_SIG* s, const BIGNUM*) { BN_zero(s->s); }},
      {"s = n", [](ECDSA_SIG* s, const BIGNUM* n) { BN_copy(s->s, n); }},
      {"s negative", [](ECDSA_SIG* s, const BIGNUM*) { BN_set_negative(s->s, 1); }},
      {"r = 0", [](ECDSA_SIG* s, const BIGNUM*) { BN_zero(s->r); }},
      {"r = n", [](ECDSA_SIG* s, const BIGNUM* n) { BN_copy(s->r, n); }},
  };
  for (const Bad& bad : kBad) {
    CAPTURE(bad.name);
    ECDSA_SIG* copy = ECDSA_SIG_new();
    BN_copy(copy->r, sig->r);
    BN_copy(copy->s, saved);
    bad.mutate(copy, n);
    EXPECT(ECDSA_do_verify(digest, sizeof(digest), copy, key) == 0);
    EXPECT(JoinedErrorCodes() == "26:100");
    ECDSA_SIG_free(copy);
  }
  // DER: an extra byte, a superfluous zero byte, a negative INTEGER.
  uint8_t* der = nullptr;
  size_t der_len = 0;
  REQUIRE(ECDSA_SIG_to_bytes(&der, &der_len, sig));
  std::string good(reinterpret_cast<char*>(der), der_len);
  free(der);
  EXPECT(ECDSA_verify(0, digest, 32, Bytes(good), good.size(), key) == 1);
  std::string extra = good + std::string(1, '\0');
  EXPECT(ECDSA_verify(0, digest, 32, Bytes(extra), extra.size(), key) == 0);
  EXPECT(JoinedErrorCodes() == "26:100");
  const std::string padded = Unhex("3008020200010202ff01");  // r with a redundant zero
  EXPECT(ECDSA_verify(0, digest, 32, Bytes(padded), padded.size(), key) == 0);
  EXPECT(JoinedErrorCodes() == "3:117 26:100");
  const std::string negative = Unhex("30060201ff020101");
  EXPECT(ECDSA_verify(0, digest, 32, Bytes(negative), negative.size(), key) == 0);
  EXPECT(JoinedErrorCodes() == "3:109 26:100");
  // d2i leaves trailing bytes unread; i2d without cursor gives the length.
  const uint8_t* cursor = Bytes(extra);
  ECDSA_SIG* parsed = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(extra.size()));
  REQUIRE(parsed != nullptr);
  EXPECT(cursor == Bytes(extra) + good.size());
  EXPECT(i2d_ECDSA_SIG(parsed, nullptr) == static_cast<int>(good.size()));
  ECDSA_SIG_free(parsed);
  BN_free(saved);
  ECDSA_SIG_free(sig);
  EC_KEY_free(key);
}

TEST_CASE("precomputed nonce values that give s = 0 need new ones") {
  EC_KEY* key = NewKey(NID_X9_62_prime256v1);
  const BIGNUM* n = EC_GROUP_get0_order(key->group);
  BIGNUM* kinv = nullptr;
  BIGNUM* r = nullptr;
  REQUIRE(ECDSA_sign_setup(key, nullptr, &kinv, &r));
  // m = -priv r mod n makes s zero.
  BIGNUM* m = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  BN_mod_mul(m, EC_KEY_get0_private_key(key), r, n, ctx);
  BN_usub(m, n, m);
  uint8_t digest[32];
  REQUIRE(BN_bn2bin_padded(digest, 32, m));
  EXPECT(ECDSA_do_sign_ex(digest, 32, kinv, r, key) == nullptr);
  EXPECT(JoinedErrorCodes() == "26:102");
  digest[31] ^= 1;
  ECDSA_SIG* sig = ECDSA_do_sign_ex(digest, 32, kinv, r, key);
  REQUIRE(sig != nullptr);
  EXPECT(BN_cmp(sig->r, r) == 0);
  EXPECT(ECDSA_do_verify(digest, 32, sig, key) == 1);
  ECDSA_SIG_free(sig);
  BN_CTX_free(ctx);
  for (BIGNUM* bn : {kinv, r, m}) BN_free(bn);
  EC_KEY_free(key);
}

TEST_CASE("ECDH secrets agree and are cut to the output length") {
  for (int nid : {NID_secp224r1, NID_X9_62_prime256v1, NID_secp384r1, NID_secp521r1}) {
    CAPTURE(nid);
    EC_KEY* a = NewKey(nid);
    EC_KEY* b = NewKey(nid);
    uint8_t s1[80], s2[80];
    const int len = ECDH_compute_key(s1, sizeof(s1), EC_KEY_get0_public_key(b), a, nullptr);
    EXPECT(len == static_cast<int>((EC_GROUP_get_degree(a->group) + 7) / 8));
    EXPECT(ECDH_compute_key(s2, sizeof(s2), EC_KEY_get0_public_key(a), b, nullptr) == len);
    EXPECT(Hex(s1, len) == Hex(s2, len));
    EC_KEY_free(a);
    EC_KEY_free(b);
  }
  EC_KEY* a = NewKey(NID_X9_62_prime256v1);
  EC_KEY* b = NewKey(NID_X9_62_prime256v1);
  uint8_t full[48], part[16];
  EXPECT(ECDH_compute_key(full, 48, EC_KEY_get0_public_key(b), a, nullptr) == 32);
  EXPECT(ECDH_compute_key(part, 16, EC_KEY_get0_public_key(b), a, nullptr) == 16);
  EXPECT(Hex(part, 16) == Hex(full, 16));
  EC_KEY* pub_only = EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
  EXPECT(ECDH_compute_key(full, 48, EC_KEY_get0_public_key(b), pub_only, nullptr) == -1);
  EXPECT(JoinedErrorCodes() == "27:101");
  for (EC_KEY* key : {a, b, pub_only}) EC_KEY_free(key);
}

}  // namespace
