#include "crypto/ec/ec.h"

#include <ctype.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "crypto/bn/ctx.h"
#include "crypto/ec/internal.h"
#include "crypto/ec/p256_table.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

BIGNUM* FromHex(const std::string& hex) {
  BIGNUM* bn = nullptr;
  BN_hex2bn(&bn, hex.c_str());
  return bn;
}

std::string Encode(const EC_GROUP* group, const EC_POINT* point, point_conversion_form_t form) {
  uint8_t buf[200];
  size_t len = EC_POINT_point2oct(group, point, form, buf, sizeof(buf), nullptr);
  return Hex(buf, len);
}

// Affine coordinates as "x,y", or "inf" at infinity.
std::string Affine(const EC_GROUP* group, const EC_POINT* point) {
  if (EC_POINT_is_at_infinity(group, point)) return "inf";
  BIGNUM* x = BN_new();
  BIGNUM* y = BN_new();
  REQUIRE(EC_POINT_get_affine_coordinates_GFp(group, point, x, y, nullptr));
  char* xs = BN_bn2hex(x);
  char* ys = BN_bn2hex(y);
  std::string out = std::string(xs) + "," + ys;
  for (char& c : out) c = static_cast<char>(toupper(c));
  free(xs);
  free(ys);
  BN_free(x);
  BN_free(y);
  return out;
}

TEST_CASE("built-in groups by NID and the unknown ones") {
  const int kNids[] = {NID_secp521r1, NID_secp384r1, NID_X9_62_prime256v1, NID_secp224r1};
  const unsigned kDegrees[] = {521, 384, 256, 224};
  for (size_t i = 0; i < 4; i++) {
    CAPTURE(kNids[i]);
    EC_GROUP* group = EC_GROUP_new_by_curve_name(kNids[i]);
    REQUIRE(group != nullptr);
    EXPECT(EC_GROUP_get_curve_name(group) == kNids[i]);
    EXPECT(EC_GROUP_get_degree(group) == kDegrees[i]);
    EXPECT(group->a_is_minus3);
    EXPECT(ec_group_get_mont_data(group) != nullptr);
    // The generator has the group's order.
    EC_POINT* r = EC_POINT_new(group);
    EXPECT(ec_wNAF_mul(group, r, EC_GROUP_get0_order(group), nullptr, nullptr, nullptr));
    EXPECT(EC_POINT_is_at_infinity(group, r));
    EC_GROUP* copy = EC_GROUP_dup(group);
    EXPECT(copy->scalar_field_mont == group->scalar_field_mont);
    EXPECT(EC_GROUP_cmp(group, copy, nullptr) == 0);
    EC_POINT_free(r);
    EC_GROUP_free(copy);
    EC_GROUP_free(group);
  }
  for (int nid : {0, 714, 1000}) {
    EXPECT(EC_GROUP_new_by_curve_name(nid) == nullptr);
    EXPECT(JoinedErrorCodes() == "15:123");
  }
  EXPECT(EC_get_builtin_curves(nullptr, 0) == 4);
  EC_builtin_curve curves[2];
  EXPECT(EC_get_builtin_curves(curves, 2) == 4);
  EXPECT(curves[0].nid == NID_secp521r1);
  EXPECT(std::string(curves[1].comment) == "NIST P-384");
}

TEST_CASE("P-256 multiples of G match published values and agree across terms") {
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  REQUIRE(group != nullptr);
  const BIGNUM* n = EC_GROUP_get0_order(group);
  struct Case {
    const char* k;
    const char* expected;
  } kCases[] = {
      {"1",
       "6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296,"
       "4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5"},
      {"2",
       "7CF27B188D034F7E8A52380304B51AC3C08969E277F21B35A60B48FC47669978,"
       "07775510DB8ED040293D9AC69F7430DBBA7DADE63CE982299E04B79D227873D1"},
      {"3",
       "5ECBE4D1A6330A44C8F7EF951D4BF165E6C6B721EFADA985FB41661BC6E7FD6C,"
       "8734640C4998FF7E374B06CE1A64A2ECD82AB036384FB83D9A79B127A27D5032"},
      // The RFC 6979 P-256 test key.
      {"C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721",
       "60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6,"
       "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299"},
  };
  EC_POINT* r = EC_POINT_new(group);
  for (const Case& c : kCases) {
    CAPTURE(c.k);
    BIGNUM* k = FromHex(c.k);
    REQUIRE(EC_POINT_mul(group, r, k, nullptr, nullptr, nullptr));
    EXPECT(Affine(group, r) == c.expected);
    REQUIRE(EC_POINT_mul(group, r, nullptr, EC_GROUP_get0_generator(group), k, nullptr));
    EXPECT(Affine(group, r) == c.expected);
    BN_free(k);
  }
  // Scalars congruent to 0 give infinity, reading it fails.
  BIGNUM* k = BN_dup(n);
  for (int i = 0; i < 2; i++) {
    REQUIRE(EC_POINT_mul(group, r, k, nullptr, nullptr, nullptr));
    EXPECT(EC_POINT_is_at_infinity(group, r));
    BN_zero(k);
  }
  EXPECT(!EC_POINT_get_affine_coordinates_GFp(group, r, nullptr, nullptr, nullptr));
  EXPECT(JoinedErrorCodes() == "15:119");
  // n + 1 gives G; both terms at once equal two single calls.
  BN_copy(k, n);
  BN_add_word(k, 1);
  REQUIRE(EC_POINT_mul(group, r, k, nullptr, nullptr, nullptr));
  EXPECT(EC_POINT_cmp(group, r, EC_GROUP_get0_generator(group), nullptr) == 0);
  BIGNUM* a = FromHex("1234567890abcdef1234567890abcdef1234567890abcdef1234567890abcdef7");
  BIGNUM* b = FromHex("fedcba9876543210fedcba9876543210fedcba9876543210");
  EC_POINT* p = EC_POINT_new(group);
  EC_POINT* t1 = EC_POINT_new(group);
  EC_POINT* t2 = EC_POINT_new(group);
  REQUIRE(EC_POINT_mul(group, p, b, nullptr, nullptr, nullptr));
  REQUIRE(EC_POINT_mul(group, r, a, p, b, nullptr));
  REQUIRE(EC_POINT_mul(group, t1, a, nullptr, nullptr, nullptr));
  REQUIRE(EC_POINT_mul(group, t2, nullptr, p, b, nullptr));
  REQUIRE(EC_POINT_add(group, t1, t1, t2, nullptr));
  EXPECT(EC_POINT_cmp(group, r, t1, nullptr) == 0);
  // Errors of the dispatcher.
  EXPECT(!EC_POINT_mul(group, r, nullptr, nullptr, nullptr, nullptr));
  EXPECT(!EC_POINT_mul(group, r, a, p, nullptr, nullptr));
  EXPECT(JoinedErrorCodes() == "15:67 15:67");
  for (EC_POINT* pt : {r, p, t1, t2}) EC_POINT_free(pt);
  for (BIGNUM* bn : {k, a, b}) BN_free(bn);
  EC_GROUP_free(group);
}

TEST_CASE("point additions cover doubling, negation and infinity") {
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_secp384r1);
  const EC_POINT* g = EC_GROUP_get0_generator(group);
  EC_POINT* a = EC_POINT_dup(g, group);
  EC_POINT* r = EC_POINT_new(group);
  EXPECT(EC_POINT_is_on_curve(group, r, nullptr) == 1);
  REQUIRE(EC_POINT_add(group, r, a, a, nullptr));
  EC_POINT* d = EC_POINT_new(group);
  REQUIRE(EC_POINT_dbl(group, d, g, nullptr));
  EXPECT(EC_POINT_cmp(group, r, d, nullptr) == 0);
  REQUIRE(EC_POINT_add(group, r, g, a, nullptr));  // equal, different objects
  EXPECT(EC_POINT_cmp(group, r, d, nullptr) == 0);
  REQUIRE(EC_POINT_invert(group, a, nullptr));
  REQUIRE(EC_POINT_add(group, r, g, a, nullptr));
  EXPECT(EC_POINT_is_at_infinity(group, r));
  REQUIRE(EC_POINT_add(group, r, r, d, nullptr));
  EXPECT(EC_POINT_cmp(group, r, d, nullptr) == 0);
  EXPECT(EC_POINT_copy(r, r) == 1);
  // Batch affine conversion keeps points at infinity.
  EC_POINT* batch[3] = {r, EC_POINT_new(group), d};
  REQUIRE(EC_POINT_dbl(group, d, d, nullptr));
  EC_POINT* d_copy = EC_POINT_dup(d, group);
  REQUIRE(EC_POINTs_make_affine(group, 3, batch, nullptr));
  EXPECT(d->Z_is_one);
  EXPECT(EC_POINT_is_at_infinity(group, batch[1]));
  EXPECT(EC_POINT_cmp(group, d, d_copy, nullptr) == 0);
  for (EC_POINT* pt : {a, r, d, batch[1], d_copy}) EC_POINT_free(pt);
  EC_GROUP_free(group);
}

TEST_CASE("curves from explicit parameters take the Montgomery method") {
  BIGNUM* p = FromHex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
  BIGNUM* a = FromHex("ffffffff00000001000000000000000000000000fffffffffffffffffffffffc");
  BIGNUM* b = FromHex("5ac635d8aa3a93e7b3ebbd55769886bc651d06b0cc53b0f63bce3c3e27d2604b");
  EC_GROUP* group = EC_GROUP_new_curve_GFp(p, a, b, nullptr);
  REQUIRE(group != nullptr);
  EXPECT(group->method == EC_GFp_mont_method());
  EXPECT(group->a_is_minus3);
  EXPECT(EC_GROUP_cmp(group, group, nullptr) == 1);
  EXPECT(ec_GFp_simple_group_check_discriminant(group, nullptr) == 1);
  EC_POINT* r = EC_POINT_new(group);
  BIGNUM* one = FromHex("1");
  EXPECT(!EC_POINT_mul(group, r, one, nullptr, nullptr, nullptr));
  EXPECT(JoinedErrorCodes() == "15:122");
  // An off-curve point is refused but kept.
  EXPECT(!EC_POINT_set_affine_coordinates_GFp(group, r, one, one, nullptr));
  EXPECT(JoinedErrorCodes() == "15:120");
  // Fields of two bits or even ones are refused (an even one already by
  // the Montgomery set-up).
  for (const char* bad : {"3", "10"}) {
    BIGNUM* q = FromHex(bad);
    EXPECT(EC_GROUP_new_curve_GFp(q, a, b, nullptr) == nullptr);
    EC_GROUP* plain = ec_group_new(EC_GFp_mont_method());
    EXPECT(!ec_GFp_simple_group_set_curve(plain, q, a, b, nullptr));
    EC_GROUP_free(plain);
    EXPECT(JoinedErrorCodes().ends_with("15:110"));
    BN_free(q);
  }
  for (BIGNUM* bn : {p, a, b, one}) BN_free(bn);
  EC_POINT_free(r);
  EC_GROUP_free(group);
}

TEST_CASE("compute_wNAF gives the documented digits") {
  struct Case {
    long value;
    int w;
    std::vector<int> digits;
  } kCases[] = {
      {0, 1, {0}},
      {1, 1, {1}},
      {7, 2, {3, 0, 1}},
      {7, 1, {-1, 0, 0, 1}},
      {255, 3, {-1, 0, 0, 0, 0, 0, 0, 0, 1}},
      {-7, 2, {-3, 0, -1}},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.value);
    CAPTURE(c.w);
    BIGNUM* bn = BN_new();
    BN_set_word(bn, c.value < 0 ? -c.value : c.value);
    BN_set_negative(bn, c.value < 0);
    size_t len = 0;
    int8_t* digits = compute_wNAF(bn, c.w, &len);
    REQUIRE(digits != nullptr);
    EXPECT(std::vector<int>(digits, digits + len) == c.digits);
    free(digits);
    BN_free(bn);
  }
}

TEST_CASE("P-256 point octets: forms, lengths and refused encodings") {
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  const EC_POINT* g = EC_GROUP_get0_generator(group);
  const std::string uncompressed = Encode(group, g, POINT_CONVERSION_UNCOMPRESSED);
  EXPECT(uncompressed ==
        "046b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"
        "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5");
  // G's y is odd.
  EXPECT(Encode(group, g, POINT_CONVERSION_COMPRESSED) ==
        "036b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296");
  EC_POINT* p = EC_POINT_new(group);
  for (const std::string& hex : {uncompressed, Encode(group, g, POINT_CONVERSION_COMPRESSED)}) {
    const std::string bytes = Unhex(hex);
    REQUIRE(EC_POINT_oct2point(group, p, crypto_test::Bytes(bytes), bytes.size(), nullptr));
    EXPECT(EC_POINT_cmp(group, p, g, nullptr) == 0);
  }
  // Negated G encodes with first byte 2 and decodes back.
  EC_POINT* neg = EC_POINT_dup(g, group);
  EC_POINT_invert(group, neg, nullptr);
  const std::string neg_bytes = Unhex(Encode(group, neg, POINT_CONVERSION_COMPRESSED));
  EXPECT(neg_bytes[0] == 2);
  REQUIRE(EC_POINT_oct2point(group, p, crypto_test::Bytes(neg_bytes), neg_bytes.size(), nullptr));
  EXPECT(EC_POINT_cmp(group, p, neg, nullptr) == 0);

  const std::string p_hex = "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff";
  struct Bad {
    std::string hex;
    const char* errors;
  } kBad[] = {
      {"", "15:100"},
      {"00", "15:109"},
      {"01" + uncompressed.substr(2), "15:109"},
      {"05" + uncompressed.substr(2), "15:109"},
      {"06" + uncompressed.substr(2), "15:109"},
      {"07" + uncompressed.substr(2), "15:109"},
      {uncompressed.substr(0, 128), "15:109"},
      {uncompressed + "00", "15:109"},
      {"04" + p_hex + uncompressed.substr(66), "15:109"},
      {uncompressed.substr(0, 66) + p_hex, "15:109"},
      {"02" + p_hex, "15:109"},
      {uncompressed.substr(0, 128) + "f4", "15:120"},
  };
  for (const Bad& bad : kBad) {
    CAPTURE(bad.hex);
    const std::string bytes = Unhex(bad.hex);
    EXPECT(!EC_POINT_oct2point(group, p, crypto_test::Bytes(bytes), bytes.size(), nullptr));
    EXPECT(JoinedErrorCodes() == bad.errors);
  }
  // An x without a square root: exactly one error remains.
  BIGNUM* x = BN_new();
  int rejected = 0;
  for (BN_ULONG w = 1; rejected == 0 && w < 100; w++) {
    BN_set_word(x, w);
    ERR_put_error(ERR_LIB_EC, 0, EC_R_WRONG_ORDER, "earlier", 1);
    if (!EC_POINT_set_compressed_coordinates_GFp(group, p, x, 0, nullptr)) {
      rejected = 1;
      EXPECT(JoinedErrorCodes() == "15:107");
    } else {
      ERR_clear_error();
    }
  }
  EXPECT(rejected == 1);
  BN_free(x);
  // Encoding errors.
  EC_POINT* inf = EC_POINT_new(group);
  uint8_t buf[65];
  EXPECT(EC_POINT_point2oct(group, inf, POINT_CONVERSION_UNCOMPRESSED, buf, 65, nullptr) == 0);
  EXPECT(EC_POINT_point2oct(group, g, static_cast<point_conversion_form_t>(6), buf, 65, nullptr) ==
        0);
  EXPECT(EC_POINT_point2oct(group, g, POINT_CONVERSION_UNCOMPRESSED, buf, 64, nullptr) == 0);
  EXPECT(JoinedErrorCodes() == "15:119 15:111 15:100");
  EXPECT(EC_POINT_point2oct(group, g, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, nullptr) == 65);
  for (EC_POINT* pt : {p, neg, inf}) EC_POINT_free(pt);
  EC_GROUP_free(group);
}

}  // namespace

namespace {

TEST_CASE("the P-256 kernel method agrees with the Montgomery method on every scalar kind") {
  EC_GROUP* fast = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  REQUIRE(fast->method == EC_GFp_nistz256_method());
  BIGNUM* p = BN_new();
  BIGNUM* a = BN_new();
  BIGNUM* b = BN_new();
  REQUIRE(EC_GROUP_get_curve_GFp(fast, p, a, b, nullptr));
  EC_GROUP* slow = EC_GROUP_new_curve_GFp(p, a, b, nullptr);
  REQUIRE(slow != nullptr);
  EC_POINT* g = EC_POINT_new(slow);
  BIGNUM* x = BN_new();
  BIGNUM* y = BN_new();
  REQUIRE(EC_POINT_get_affine_coordinates_GFp(fast, EC_GROUP_get0_generator(fast), x, y, nullptr));
  REQUIRE(EC_POINT_set_affine_coordinates_GFp(slow, g, x, y, nullptr));
  REQUIRE(EC_GROUP_set_generator(slow, g, EC_GROUP_get0_order(fast), BN_value_one()));
  const BIGNUM* n = EC_GROUP_get0_order(fast);
  std::vector<BIGNUM*> scalars;
  for (const char* hex : {"0", "1", "2"}) scalars.push_back(FromHex(hex));
  BIGNUM* s = BN_dup(n);
  BN_sub_word(s, 1);
  scalars.push_back(s);
  scalars.push_back(BN_dup(n));
  s = BN_dup(n);
  BN_add_word(s, 1);
  scalars.push_back(s);
  s = BN_new();
  BN_set_bit(s, 256);
  BN_add_word(s, 12345);
  scalars.push_back(s);  // 257 bits
  s = FromHex("-5");
  scalars.push_back(s);
  for (int i = 0; i < 8; i++) {
    s = BN_new();
    BN_rand(s, 256, -1, 0);
    scalars.push_back(s);
  }
  // A second base point, the same on both methods.
  EC_POINT* q_fast = EC_POINT_new(fast);
  EC_POINT* q_slow = EC_POINT_new(slow);
  BIGNUM* seven = FromHex("7");
  REQUIRE(EC_POINT_mul(fast, q_fast, seven, nullptr, nullptr, nullptr));
  REQUIRE(EC_POINT_get_affine_coordinates_GFp(fast, q_fast, x, y, nullptr));
  REQUIRE(EC_POINT_set_affine_coordinates_GFp(slow, q_slow, x, y, nullptr));
  EC_POINT* r_fast = EC_POINT_new(fast);
  EC_POINT* r_slow = EC_POINT_new(slow);
  EC_POINT* t = EC_POINT_new(fast);
  for (size_t i = 0; i < scalars.size(); i++) {
    const BIGNUM* k = scalars[i];
    const BIGNUM* k2 = scalars[scalars.size() - 1 - i];
    CAPTURE(i);
    REQUIRE(EC_POINT_mul(fast, r_fast, k, nullptr, nullptr, nullptr));
    REQUIRE(EC_POINT_mul(slow, r_slow, k, nullptr, nullptr, nullptr));
    EXPECT(Affine(fast, r_fast) == Affine(slow, r_slow));
    REQUIRE(EC_POINT_mul(fast, r_fast, nullptr, q_fast, k, nullptr));
    REQUIRE(EC_POINT_mul(slow, r_slow, nullptr, q_slow, k, nullptr));
    EXPECT(Affine(fast, r_fast) == Affine(slow, r_slow));
    REQUIRE(EC_POINT_mul(fast, r_fast, k, q_fast, k2, nullptr));
    REQUIRE(EC_POINT_mul(slow, r_slow, k, q_slow, k2, nullptr));
    EXPECT(Affine(fast, r_fast) == Affine(slow, r_slow));
    // Both terms equal two single calls.
    REQUIRE(EC_POINT_mul(fast, t, k, nullptr, nullptr, nullptr));
    EC_POINT* u = EC_POINT_new(fast);
    REQUIRE(EC_POINT_mul(fast, u, nullptr, q_fast, k2, nullptr));
    REQUIRE(EC_POINT_add(fast, t, t, u, nullptr));
    EXPECT(EC_POINT_cmp(fast, t, r_fast, nullptr) == 0);
    EC_POINT_free(u);
  }
  // Multiples of 0 mod n are infinity and cannot be read.
  REQUIRE(EC_POINT_mul(fast, r_fast, n, nullptr, nullptr, nullptr));
  EXPECT(EC_POINT_is_at_infinity(fast, r_fast));
  EXPECT(!EC_POINT_get_affine_coordinates_GFp(fast, r_fast, x, nullptr, nullptr));
  EXPECT(JoinedErrorCodes() == "15:119");
  for (BIGNUM* bn : scalars) BN_free(bn);
  for (BIGNUM* bn : {p, a, b, x, y, seven}) BN_free(bn);
  for (EC_POINT* pt : {g, q_fast, q_slow, r_fast, r_slow, t}) EC_POINT_free(pt);
  EC_GROUP_free(slow);
  EC_GROUP_free(fast);
}

TEST_CASE("the generator table holds (j + 1) 2^(7i) G in the kernels' form") {
  static_assert(sizeof(ecp_nistz256_precomputed) == 151552);
  EC_GROUP* fast = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  BIGNUM* p = BN_new();
  BIGNUM* a = BN_new();
  BIGNUM* b = BN_new();
  BIGNUM* x = BN_new();
  BIGNUM* y = BN_new();
  REQUIRE(EC_GROUP_get_curve_GFp(fast, p, a, b, nullptr));
  // The reference multiples come from the generic method.
  EC_GROUP* slow = EC_GROUP_new_curve_GFp(p, a, b, nullptr);
  EC_POINT* g = EC_POINT_new(slow);
  REQUIRE(EC_POINT_get_affine_coordinates_GFp(fast, EC_GROUP_get0_generator(fast), x, y, nullptr));
  REQUIRE(EC_POINT_set_affine_coordinates_GFp(slow, g, x, y, nullptr));
  REQUIRE(EC_GROUP_set_generator(slow, g, EC_GROUP_get0_order(fast), BN_value_one()));
  struct Sample {
    int i, j;
  } kSamples[] = {{0, 0}, {0, 1}, {0, 63}, {1, 0}, {5, 40}, {17, 31}, {36, 0}, {36, 63}};
  EC_POINT* r = EC_POINT_new(slow);
  BIGNUM* k = BN_new();
  for (const Sample& sample : kSamples) {
    CAPTURE(sample.i);
    CAPTURE(sample.j);
    REQUIRE(BN_set_word(k, sample.j + 1));
    REQUIRE(BN_lshift(k, k, 7 * sample.i));
    REQUIRE(EC_POINT_mul(slow, r, k, nullptr, nullptr, nullptr));
    REQUIRE(EC_POINT_get_affine_coordinates_GFp(slow, r, x, y, nullptr));
    BN_ULONG want_x[P256_LIMBS], want_y[P256_LIMBS], got_x[P256_LIMBS], got_y[P256_LIMBS];
    for (int w = 0; w < P256_LIMBS; w++) {
      want_x[w] = w < x->used ? x->words[w] : 0;
      want_y[w] = w < y->used ? y->words[w] : 0;
    }
    const P256_POINT_AFFINE& entry = ecp_nistz256_precomputed[sample.i][sample.j];
    ecp_nistz256_from_mont(got_x, entry.X);
    ecp_nistz256_from_mont(got_y, entry.Y);
    EXPECT(memcmp(got_x, want_x, sizeof(want_x)) == 0);
    EXPECT(memcmp(got_y, want_y, sizeof(want_y)) == 0);
  }
  for (BIGNUM* bn : {p, a, b, x, y, k}) BN_free(bn);
  for (EC_POINT* pt : {g, r}) EC_POINT_free(pt);
  EC_GROUP_free(slow);
  EC_GROUP_free(fast);
}

TEST_CASE("signed window recodings follow their formulas") {
  struct Case {
    unsigned in, digit, sign;
  } kCases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {31, 16, 0}, {32, 16, 1}, {63, 0, 1}};
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    EXPECT(booth_recode_w5(c.in) == 2 * c.digit + c.sign);
  }
  for (unsigned w : {5u, 7u}) {
    for (unsigned in = 0; in < (2u << w); in++) {
      CAPTURE(in);
      const unsigned code = w == 5 ? booth_recode_w5(in) : booth_recode_w7(in);
      // The signed digit is floor(in / 2) + (in & 1) - 2^w * (top bit).
      const int expected = static_cast<int>(in / 2 + (in & 1)) - static_cast<int>((in >> w) << w);
      const int got = (code & 1) ? -static_cast<int>(code >> 1) : static_cast<int>(code >> 1);
      EXPECT(got == expected);
    }
  }
}

}  // namespace

namespace {

TEST_CASE("groups built on many threads at once share one scalar-field context per curve") {
  constexpr int kThreads = 8;
  const BN_MONT_CTX* seen[kThreads] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; i++) {
    threads.emplace_back([&seen, i] {
      EC_GROUP* group = EC_GROUP_new_by_curve_name(i % 2 ? NID_secp384r1 : NID_secp521r1);
      seen[i] = group == nullptr ? nullptr : ec_group_get_mont_data(group);
      EC_GROUP_free(group);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; i++) {
    CAPTURE(i);
    EXPECT(seen[i] != nullptr);
    EXPECT(seen[i] == seen[i % 2]);
  }
  EXPECT(seen[0] != seen[1]);
}

}  // namespace
