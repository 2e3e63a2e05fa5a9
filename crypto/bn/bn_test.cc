#include "crypto/bn/bn.h"

#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/bn/internal.h"
#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

// A number from big-endian hex, negated when negative.
BIGNUM* Number(const std::string& hex, bool negative = false) {
  const std::string bytes = Unhex(hex);
  BIGNUM* bn = BN_bin2bn(Bytes(bytes), bytes.size(), nullptr);
  REQUIRE(bn != nullptr);
  BN_set_negative(bn, negative);
  return bn;
}

BIGNUM* Word(BN_ULONG w, bool negative = false) {
  BIGNUM* bn = BN_new();
  REQUIRE(BN_set_word(bn, w));
  BN_set_negative(bn, negative);
  return bn;
}

// "-" and the minimal big-endian hex of the magnitude ("0" for zero).
std::string Text(const BIGNUM* bn) {
  if (BN_is_zero(bn)) return bn->negative ? "-0" : "0";
  std::string bytes(BN_num_bytes(bn), 0);
  BN_bn2bin(bn, reinterpret_cast<uint8_t*>(bytes.data()));
  return (bn->negative ? "-" : "") + Hex(bytes.data(), bytes.size());
}

int PopBnReason() {
  const uint32_t e = ERR_get_error();
  if (e == 0) return 0;
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_BN);
  return ERR_GET_REASON(e);
}

std::string DerHex(const BIGNUM* bn) {
  CBB cbb;
  REQUIRE(CBB_init(&cbb, 0));
  if (!BN_bn2cbb(&cbb, bn)) {
    CBB_cleanup(&cbb);
    return "fail";
  }
  uint8_t* out;
  size_t len;
  REQUIRE(CBB_finish(&cbb, &out, &len));
  std::string hex = Hex(out, len);
  free(out);
  return hex;
}

TEST_CASE("BN_bn2cbb writes minimal non-negative DER INTEGERs") {
  struct Case {
    const char* value;
    const char* der;
  };
  const Case cases[] = {
      {"", "020100"},
      {"7f", "02017f"},
      {"ff", "020200ff"},
      {"0100", "02020100"},
      {"8000000000000000", "0209008000000000000000"},
      {"010000000000000000", "0209010000000000000000"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    BIGNUM* bn = Number(c.value);
    EXPECT_EQ(DerHex(bn), c.der);
    BN_free(bn);
  }
  // A long number takes a long-form length.
  BIGNUM* big = Number(std::string(600, 'f'));
  EXPECT_EQ(DerHex(big).substr(0, 12), "0282012d00ff");
  BN_free(big);

  ERR_clear_error();
  BIGNUM* negative = Word(5, true);
  EXPECT_EQ(DerHex(negative), "fail");
  EXPECT_EQ(PopBnReason(), BN_R_NEGATIVE_NUMBER);
  BN_free(negative);

  // A builder that cannot take the element.
  uint8_t tiny[2];
  CBB cbb;
  REQUIRE(CBB_init_fixed(&cbb, tiny, sizeof(tiny)));
  BIGNUM* one = Word(1);
  EXPECT_FALSE(BN_bn2cbb(&cbb, one));
  EXPECT_EQ(PopBnReason(), BN_R_ENCODE_ERROR);
  CBB_cleanup(&cbb);
  BN_free(one);
}

TEST_CASE("the strict and lenient INTEGER readers") {
  struct Case {
    const char* der;
    int strict_reason;  // 0: read
    const char* strict_value;
    bool lenient_ok;
    const char* lenient_value;
  };
  const Case cases[] = {
      {"020100", 0, "0", true, "0"},
      {"02017f", 0, "7f", true, "7f"},
      {"02020080", 0, "80", true, "80"},
      {"020180", BN_R_NEGATIVE_NUMBER, "", true, "80"},
      {"0202007f", BN_R_BAD_ENCODING, "", true, "7f"},
      {"0201ff", BN_R_NEGATIVE_NUMBER, "", true, "ff"},
      {"02030000ff", BN_R_BAD_ENCODING, "", true, "ff"},
      {"0200", BN_R_BAD_ENCODING, "", false, ""},
      {"0401ff", BN_R_BAD_ENCODING, "", false, ""},
      {"0205", BN_R_BAD_ENCODING, "", false, ""},
      {"0209"
       "00ffffffffffffffff",
       0, "ffffffffffffffff", true, "ffffffffffffffff"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.der);
    const std::string der = Unhex(c.der);
    for (bool lenient : {false, true}) {
      CAPTURE(lenient);
      ERR_clear_error();
      CBS cbs;
      CBS_init(&cbs, Bytes(der), der.size());
      BIGNUM* bn = BN_new();
      const int ok = lenient ? BN_cbs2unsigned_buggy(&cbs, bn) : BN_cbs2unsigned(&cbs, bn);
      const bool want_ok = lenient ? c.lenient_ok : c.strict_reason == 0;
      EXPECT_EQ(ok, want_ok);
      if (ok) {
        EXPECT_EQ(Text(bn), lenient ? c.lenient_value : c.strict_value);
        EXPECT_EQ(CBS_len(&cbs), 0u);
      } else {
        EXPECT_EQ(PopBnReason(), lenient ? BN_R_BAD_ENCODING : c.strict_reason);
      }
      BN_free(bn);
    }
  }
}

TEST_CASE("INTEGERs written by BN_bn2cbb read back strictly") {
  std::mt19937_64 rng(76);
  for (int bits = 0; bits < 300; bits += 7) {
    CAPTURE(bits);
    std::string bytes((static_cast<size_t>(bits) + 7) / 8, 0);
    for (char& b : bytes) b = static_cast<char>(rng());
    if (bits % 8 != 0) bytes[0] = static_cast<char>(bytes[0] & ((1 << (bits % 8)) - 1));
    BIGNUM* bn = BN_bin2bn(Bytes(bytes), bytes.size(), nullptr);
    CBB cbb;
    REQUIRE(CBB_init(&cbb, 0));
    REQUIRE(BN_bn2cbb(&cbb, bn));
    uint8_t* out;
    size_t len;
    REQUIRE(CBB_finish(&cbb, &out, &len));
    CBS cbs;
    CBS_init(&cbs, out, len);
    BIGNUM* back = BN_new();
    REQUIRE(BN_cbs2unsigned(&cbs, back));
    EXPECT_EQ(BN_cmp(bn, back), 0);
    free(out);
    BN_free(bn);
    BN_free(back);
  }
}

TEST_CASE("adding and subtracting words: signs and the word boundary") {
  struct Case {
    BN_ULONG a;
    bool a_negative;
    bool add;
    BN_ULONG w;
    const char* result;
  };
  const Case cases[] = {
      {5, true, true, 5, "0"},    // -5 + 5 is +0
      {3, true, true, 5, "02"},   // -3 + 5
      {7, true, true, 5, "-02"},  // -7 + 5
      {0, false, true, 9, "09"},
      {9, false, true, 0, "09"},
      {0xffffffffffffffff, false, true, 1, "010000000000000000"},
      {0, false, false, 5, "-05"},  // 0 - 5
      {2, false, false, 5, "-03"},  // a one-word value below w
      {5, true, false, 5, "-0a"},   // -5 - 5
      {5, false, false, 5, "0"},
      {9, false, false, 0, "09"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.a);
    CAPTURE(c.a_negative);
    CAPTURE(c.add);
    CAPTURE(c.w);
    BIGNUM* a = Word(c.a, c.a_negative);
    REQUIRE((c.add ? BN_add_word(a, c.w) : BN_sub_word(a, c.w)));
    EXPECT_EQ(Text(a), c.result);
    BN_free(a);
  }
  // 2^64 - 1 in one word, from 2^64.
  BIGNUM* a = Number("010000000000000000");
  REQUIRE(BN_sub_word(a, 1));
  EXPECT_EQ(a->used, 1);
  EXPECT_EQ(Text(a), "ffffffffffffffff");
  // A borrow through several zero words.
  BN_free(a);
  a = Number("01000000000000000000000000000000000000000000000000");
  REQUIRE(BN_sub_word(a, 2));
  EXPECT_EQ(Text(a), "fffffffffffffffffffffffffffffffffffffffffffffffe");
  REQUIRE(BN_add_word(a, 2));
  EXPECT_EQ(Text(a), "01000000000000000000000000000000000000000000000000");
  BN_free(a);
}

TEST_CASE("signed addition and subtraction: x + (-x) and equal magnitudes give +0") {
  BIGNUM* x = Number("0123456789abcdef0123");
  BIGNUM* minus_x = Number("0123456789abcdef0123", true);
  BIGNUM* r = BN_new();
  REQUIRE(BN_add(r, x, minus_x));
  EXPECT_EQ(Text(r), "0");
  REQUIRE(BN_add(r, minus_x, x));
  EXPECT_EQ(Text(r), "0");
  REQUIRE(BN_sub(r, minus_x, minus_x));
  EXPECT_EQ(Text(r), "0");
  REQUIRE(BN_sub(r, x, minus_x));
  EXPECT_EQ(Text(r), "02468acf13579bde0246");
  REQUIRE(BN_sub(r, minus_x, x));
  EXPECT_EQ(Text(r), "-02468acf13579bde0246");
  BN_free(x);
  BN_free(minus_x);
  BN_free(r);
}

TEST_CASE("BN_usub refuses a shorter first operand and a smaller one of equal length") {
  ERR_clear_error();
  BIGNUM* small = Word(1);
  BIGNUM* large = Number("010000000000000000");
  BIGNUM* r = Word(77);
  EXPECT_EQ(BN_usub(r, small, large), 0);
  EXPECT_EQ(PopBnReason(), BN_R_ARG2_LT_ARG3);
  EXPECT_EQ(Text(r), "4d");  // unchanged
  BIGNUM* two = Word(2);
  EXPECT_EQ(BN_usub(r, small, two), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);  // no error entry
  REQUIRE(BN_usub(r, large, small));
  EXPECT_EQ(Text(r), "ffffffffffffffff");
  REQUIRE(BN_uadd(r, r, small));
  EXPECT_EQ(Text(r), "010000000000000000");
  BN_free(small);
  BN_free(large);
  BN_free(r);
  BN_free(two);
}

TEST_CASE("comparisons: signs, nulls and word counts") {
  BIGNUM* three_words = Number("010000000000000000000000000000000000");
  BIGNUM* one_word = Word(5);
  BIGNUM* minus_five = Word(5, true);
  BIGNUM* minus_six = Word(6, true);
  EXPECT_EQ(BN_ucmp(three_words, one_word), 2);
  EXPECT_EQ(BN_ucmp(one_word, three_words), -2);
  EXPECT_EQ(BN_ucmp(one_word, minus_five), 0);
  EXPECT_EQ(BN_cmp(nullptr, one_word), 1);
  EXPECT_EQ(BN_cmp(one_word, nullptr), -1);
  EXPECT_EQ(BN_cmp(nullptr, nullptr), 0);
  EXPECT_EQ(BN_cmp(minus_five, one_word), -1);
  EXPECT_EQ(BN_cmp(minus_six, minus_five), -1);
  EXPECT_EQ(BN_cmp(minus_five, minus_six), 1);
  EXPECT_EQ(BN_cmp(three_words, one_word), 1);
  EXPECT_EQ(BN_cmp(minus_five, minus_five), 0);

  const BN_ULONG a[] = {1, 2, 0, 0};
  const BN_ULONG b[] = {1, 3, 0, 7};
  EXPECT_EQ(bn_cmp_words(a, b, 2), -1);
  EXPECT_EQ(bn_cmp_words(b, a, 2), 1);
  EXPECT_EQ(bn_cmp_words(a, a, 4), 0);
  EXPECT_EQ(bn_cmp_words(a, b, 1), 0);
  // b longer by two words, the extra ones non-zero: b is larger.
  EXPECT_EQ(bn_cmp_part_words(a, b, 2, -2), -1);
  // a longer by two words, both zero: the common words decide.
  EXPECT_EQ(bn_cmp_part_words(a, b, 2, 2), -1);
  EXPECT_EQ(bn_cmp_part_words(b, a, 2, 2), 1);
  EXPECT_EQ(bn_cmp_part_words(b, a, 1, 3), 1);  // b[3] = 7 decides
  BN_free(three_words);
  BN_free(one_word);
  BN_free(minus_five);
  BN_free(minus_six);
}

TEST_CASE("bytes: leading zeros, padded output and its size checks") {
  BIGNUM* bn = BN_bin2bn(nullptr, 0, nullptr);
  EXPECT(BN_is_zero(bn));
  EXPECT_FALSE(BN_is_negative(bn));
  BN_free(bn);
  bn = Number("000001");
  EXPECT_EQ(bn->used, 1);
  EXPECT(BN_is_one(bn));
  EXPECT_EQ(BN_num_bytes(bn), 1u);
  BN_free(bn);

  struct Case {
    const char* value;
    size_t len;
    const char* out;  // null: fails
  };
  const Case cases[] = {
      {"010000000000000000", 8, nullptr},
      {"010000000000000000", 9, "010000000000000000"},
      {"010000000000000000", 12, "000000010000000000000000"},
      {"", 0, ""},
      {"", 3, "000000"},
      {"0102", 1, nullptr},
      {"0102", 2, "0102"},
      {"ff", 1, "ff"},
      {"0100000000000000000000000000000000", 9, nullptr},  // more words than fit
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    CAPTURE(c.len);
    bn = Number(c.value);
    std::string out(c.len + 1, 'x');
    const int ok = BN_bn2bin_padded(reinterpret_cast<uint8_t*>(out.data()), c.len, bn);
    EXPECT_EQ(ok, c.out != nullptr);
    if (ok) EXPECT_EQ(Hex(out.data(), c.len), c.out);
    EXPECT_EQ(out[c.len], 'x');
    BN_free(bn);
  }
}

TEST_CASE("read_word_padded reads inside the allocation and zero beyond the value") {
  BIGNUM* bn = Number("0300000000000000020000000000000001");
  REQUIRE(bn_wexpand(bn, 5));
  bn->words[3] = 0xdead;  // above used: must not show
  bn->words[4] = 0xbeef;
  EXPECT_EQ(read_word_padded(bn, 0), 1u);
  EXPECT_EQ(read_word_padded(bn, 2), 3u);
  EXPECT_EQ(read_word_padded(bn, 3), 0u);
  EXPECT_EQ(read_word_padded(bn, 100), 0u);
  BN_free(bn);
}

TEST_CASE("growth: 8,388,608 words give BIGNUM_TOO_LONG; borrowed words stop at dmax") {
  ERR_clear_error();
  BIGNUM* bn = Word(3);
  EXPECT_EQ(bn_wexpand(bn, BN_MAX_WORDS), nullptr);
  EXPECT_EQ(PopBnReason(), BN_R_BIGNUM_TOO_LONG);
  EXPECT_EQ(bn_expand(bn, SIZE_MAX - 10), nullptr);
  EXPECT_EQ(PopBnReason(), BN_R_BIGNUM_TOO_LONG);
  EXPECT_EQ(bn_expand(bn, static_cast<size_t>(BN_MAX_WORDS) * 64), nullptr);
  EXPECT_EQ(PopBnReason(), BN_R_BIGNUM_TOO_LONG);
  REQUIRE(bn_wexpand(bn, BN_MAX_WORDS - 1) == bn);  // allowed
  EXPECT_EQ(bn->dmax, BN_MAX_WORDS - 1);
  EXPECT_EQ(Text(bn), "03");
  BN_free(bn);

  BN_ULONG storage[4] = {9, 0, 0, 0};
  BIGNUM borrowed;
  BN_init(&borrowed);
  borrowed.words = storage;
  borrowed.used = 1;
  borrowed.dmax = 4;
  borrowed.flags = BN_FLAG_BORROWED_WORDS;
  EXPECT_EQ(bn_wexpand(&borrowed, 4), &borrowed);
  BIGNUM* big = Number("0100000000000000000000000000000000");  // three words
  REQUIRE(BN_add(&borrowed, &borrowed, big));
  EXPECT_EQ(Text(&borrowed), "0100000000000000000000000000000009");
  EXPECT_EQ(borrowed.words, storage);
  EXPECT_EQ(bn_wexpand(&borrowed, 5), nullptr);
  EXPECT_EQ(PopBnReason(), BN_R_EXPAND_ON_STATIC_BIGNUM_DATA);
  BIGNUM* bigger = Number("01000000000000000000000000000000000000000000000000");
  EXPECT_FALSE(BN_add(&borrowed, &borrowed, bigger));
  EXPECT_EQ(PopBnReason(), BN_R_EXPAND_ON_STATIC_BIGNUM_DATA);
  EXPECT_EQ(Text(&borrowed), "0100000000000000000000000000000009");  // unchanged
  BN_free(&borrowed);                                                // the storage is not freed
  EXPECT_EQ(storage[0], 9u);
  BN_free(big);
  BN_free(bigger);
}

TEST_CASE("copies, aliases and the constant one") {
  BIGNUM* x = Number("0102030405060708090a", true);
  BN_set_flags(x, BN_FLAG_CONSTANT_TIME);
  BIGNUM* dup = BN_dup(x);
  EXPECT_EQ(Text(dup), "-0102030405060708090a");
  EXPECT_EQ(BN_get_flags(dup, BN_FLAG_CONSTANT_TIME), 0);  // flags are not copied
  EXPECT_EQ(BN_copy(dup, dup), dup);
  BIGNUM* target = Word(1);
  BN_set_flags(target, BN_FLAG_CONSTANT_TIME);
  EXPECT_EQ(BN_copy(target, x), target);
  EXPECT_EQ(Text(target), "-0102030405060708090a");
  EXPECT_NE(BN_get_flags(target, BN_FLAG_CONSTANT_TIME), 0);  // kept
  EXPECT_EQ(BN_dup(nullptr), nullptr);

  BIGNUM alias;
  BN_with_flags(&alias, dup, BN_FLAG_CONSTANT_TIME);
  EXPECT_EQ(alias.words, dup->words);
  EXPECT_EQ(BN_get_flags(&alias, BN_FLAG_OWNS_STRUCT), 0);
  EXPECT_NE(BN_get_flags(&alias, BN_FLAG_BORROWED_WORDS), 0);
  EXPECT_NE(BN_get_flags(&alias, BN_FLAG_CONSTANT_TIME), 0);
  EXPECT_EQ(BN_cmp(&alias, x), 0);

  const BIGNUM* one = BN_value_one();
  EXPECT(BN_is_one(one));
  EXPECT(BN_is_word(one, 1));
  EXPECT_NE(BN_get_flags(one, BN_FLAG_BORROWED_WORDS), 0);

  BN_clear(x);
  EXPECT(BN_is_zero(x));
  EXPECT_FALSE(BN_is_negative(x));
  EXPECT_EQ(x->words[0], 0u);
  BN_clear_free(x);
  BN_free(dup);
  BN_free(target);
  BN_clear_free(nullptr);
  BN_free(nullptr);
}

TEST_CASE("small values and bit counts") {
  BIGNUM* bn = BN_new();
  EXPECT(BN_is_zero(bn));
  EXPECT(BN_is_word(bn, 0));
  EXPECT(BN_abs_is_word(bn, 0));
  EXPECT_FALSE(BN_is_odd(bn));
  EXPECT_EQ(BN_num_bits(bn), 0u);
  BN_set_negative(bn, 1);
  EXPECT_FALSE(BN_is_negative(bn));  // zero stays non-negative
  REQUIRE(BN_one(bn));
  EXPECT(BN_is_one(bn));
  EXPECT(BN_is_odd(bn));
  BN_set_negative(bn, 1);
  EXPECT_FALSE(BN_is_one(bn));
  EXPECT(BN_abs_is_word(bn, 1));
  EXPECT_FALSE(BN_is_word(bn, 1));
  REQUIRE(BN_set_word(bn, 0));
  EXPECT(BN_is_zero(bn));
  BN_zero(bn);
  EXPECT_EQ(bn->used, 0);
  BN_free(bn);

  struct Case {
    BN_ULONG w;
    unsigned bits;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {255, 8}, {256, 9}, {1ull << 63, 64}, {~0ull, 64}};
  for (const Case& c : cases) {
    CAPTURE(c.w);
    EXPECT_EQ(BN_num_bits_word(c.w), c.bits);
  }
  bn = Number("01" + std::string(32, '0'));
  EXPECT_EQ(BN_num_bits(bn), 129u);
  EXPECT_EQ(BN_num_bytes(bn), 17u);
  BN_free(bn);
}

TEST_CASE("bn_correct_top lowers used past zero top words, sign untouched") {
  BIGNUM* bn = Number("05", true);
  REQUIRE(bn_wexpand(bn, 3));
  bn->words[1] = 0;
  bn->words[2] = 0;
  bn->used = 3;
  bn_correct_top(bn);
  EXPECT_EQ(bn->used, 1);
  EXPECT(BN_is_negative(bn));
  BN_free(bn);
}

// r = a op b word by word, the reference of the kernels.
BN_ULONG AddReference(std::vector<BN_ULONG>* r, const std::vector<BN_ULONG>& a,
                      const std::vector<BN_ULONG>& b, bool subtract) {
  unsigned __int128 carry = 0;
  BN_ULONG borrow = 0;
  for (size_t i = 0; i < a.size(); i++) {
    if (subtract) {
      const unsigned __int128 t = static_cast<unsigned __int128>(a[i]) - b[i] - borrow;
      (*r)[i] = static_cast<BN_ULONG>(t);
      borrow = static_cast<BN_ULONG>(t >> 64) != 0;
    } else {
      carry += static_cast<unsigned __int128>(a[i]) + b[i];
      (*r)[i] = static_cast<BN_ULONG>(carry);
      carry >>= 64;
    }
  }
  return subtract ? borrow : static_cast<BN_ULONG>(carry);
}

TEST_CASE("word kernels agree with a word-by-word reference, in place too") {
  std::mt19937_64 rng(2024);
  for (int n = 0; n <= 19; n++) {
    CAPTURE(n);
    for (int trial = 0; trial < 20; trial++) {
      std::vector<BN_ULONG> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
      for (size_t i = 0; i < a.size(); i++) {
        // Runs of all-ones and zeros make long carries and borrows.
        a[i] = trial % 3 == 0 ? ~0ull : rng();
        b[i] = trial % 3 == 1 ? 0 : rng();
        if (trial % 5 == 0) b[i] = 1;
      }
      for (bool subtract : {false, true}) {
        CAPTURE(subtract);
        std::vector<BN_ULONG> want(a.size()), got(a.size());
        const BN_ULONG want_carry = AddReference(&want, a, b, subtract);
        auto kernel = subtract ? bn_sub_words : bn_add_words;
        EXPECT_EQ(kernel(got.data(), a.data(), b.data(), n), want_carry);
        EXPECT(got == want);
        std::vector<BN_ULONG> in_place = a;
        EXPECT_EQ(kernel(in_place.data(), in_place.data(), b.data(), n), want_carry);
        EXPECT(in_place == want);
      }
      std::vector<BN_ULONG> squares(2 * a.size());
      bn_sqr_words(squares.data(), a.data(), n);
      for (size_t i = 0; i < a.size(); i++) {
        const unsigned __int128 sq = static_cast<unsigned __int128>(a[i]) * a[i];
        EXPECT_EQ(squares[2 * i], static_cast<BN_ULONG>(sq));
        EXPECT_EQ(squares[2 * i + 1], static_cast<BN_ULONG>(sq >> 64));
      }
    }
  }
  BN_ULONG untouched = 7;
  EXPECT_EQ(bn_add_words(&untouched, &untouched, &untouched, 0), 0u);
  EXPECT_EQ(bn_mul_add_words(&untouched, &untouched, -1, 3), 0u);
  EXPECT_EQ(untouched, 7u);
}

TEST_CASE("the MULX/ADX multiply kernels agree with the portable ones") {
  if (!crypto_test::HasCapabilities(0, 0, kTesselCap2Bmi2 | kTesselCap2Adx)) {
    MESSAGE("BMI2 and ADX not present: only the portable kernels run");
    return;
  }
  std::mt19937_64 rng(7);
  for (int n = 1; n <= 21; n++) {
    CAPTURE(n);
    for (BN_ULONG w : {BN_ULONG{0}, BN_ULONG{1}, ~BN_ULONG{0}, BN_ULONG{rng()}}) {
      std::vector<BN_ULONG> a(static_cast<size_t>(n)), r(static_cast<size_t>(n));
      for (size_t i = 0; i < a.size(); i++) {
        a[i] = w == 1 ? ~0ull : rng();
        r[i] = w == 0 ? ~0ull : rng();
      }
      std::vector<BN_ULONG> fast = r, portable = r;
      EXPECT_EQ(bn_mul_add_words(fast.data(), a.data(), n, w),
                crypto_internal::bn_mul_add_words_portable(portable.data(), a.data(), n, w));
      EXPECT(fast == portable);
      EXPECT_EQ(bn_mul_words(fast.data(), a.data(), n, w),
                crypto_internal::bn_mul_words_portable(portable.data(), a.data(), n, w));
      EXPECT(fast == portable);
    }
  }
}

TEST_CASE("Comba products equal schoolbook products on the multiply-add kernel") {
  std::mt19937_64 rng(99);
  for (int trial = 0; trial < 200; trial++) {
    CAPTURE(trial);
    BN_ULONG a[8], b[8];
    for (int i = 0; i < 8; i++) {
      a[i] = trial % 4 == 0 ? ~0ull : rng();
      b[i] = trial % 4 == 1 ? ~0ull : rng();
    }
    for (int n : {4, 8}) {
      CAPTURE(n);
      BN_ULONG want[16] = {0}, sq_want[16] = {0};
      for (int i = 0; i < n; i++) {
        want[i + n] = crypto_internal::bn_mul_add_words_portable(want + i, a, n, b[i]);
        sq_want[i + n] = crypto_internal::bn_mul_add_words_portable(sq_want + i, a, n, a[i]);
      }
      BN_ULONG got[16], sq[16];
      (n == 4 ? bn_mul_comba4 : bn_mul_comba8)(got, a, b);
      (n == 4 ? bn_sqr_comba4 : bn_sqr_comba8)(sq, a);
      EXPECT_EQ(memcmp(got, want, sizeof(BN_ULONG) * 2 * n), 0);
      EXPECT_EQ(memcmp(sq, sq_want, sizeof(BN_ULONG) * 2 * n), 0);
    }
  }
}

TEST_CASE("bn_div_words divides 128 bits by a word") {
  struct Case {
    BN_ULONG h, l, d, q;
  };
  const Case cases[] = {
      {0, 100, 7, 14},
      {1, 0, 2, 1ull << 63},
      {0xfffffffffffffffe, ~0ull, ~0ull, ~0ull},
      {3, 5, 1ull << 62, 12},
  };
  for (const Case& c : cases) {
    CAPTURE(c.h);
    CAPTURE(c.d);
    EXPECT_EQ(bn_div_words(c.h, c.l, c.d), c.q);
  }
}

}  // namespace
