#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypto/bio/bio.h"
#include "crypto/bn/bn.h"
#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::Unhex;

BIGNUM* FromHex(const char* text) {
  BIGNUM* bn = nullptr;
  REQUIRE(BN_hex2bn(&bn, text) > 0);
  return bn;
}

std::string Take(char* text) {
  REQUIRE(text != nullptr);
  std::string s(text);
  free(text);
  return s;
}

std::string Printed(const BIGNUM* bn) {
  BIO* bio = BIO_new(BIO_s_mem());
  REQUIRE(BN_print(bio, bn));
  const uint8_t* data;
  size_t len;
  REQUIRE(BIO_mem_contents(bio, &data, &len));
  std::string s(reinterpret_cast<const char*>(data), len);
  BIO_free(bio);
  return s;
}

TEST_CASE("hexadecimal and decimal text out") {
  struct Case {
    const char* hex_in;
    const char* hex;
    const char* printed;
    const char* dec;
  };
  const Case cases[] = {
      {"0", "0", "0", "0"},
      {"f", "0f", "f", "15"},
      {"-100", "-0100", "-100", "-256"},
      {"-1", "-01", "-1", "-1"},
      {"8AC7230489E80000", "8ac7230489e80000", "8ac7230489e80000", "10000000000000000000"},
      {"10000000000000000", "010000000000000000", "10000000000000000", "18446744073709551616"},
      {"-123456789abcdef0123456789abcdef", "-0123456789abcdef0123456789abcdef",
       "-123456789abcdef0123456789abcdef", "-1512366075204170929049582354406559215"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex_in);
    BIGNUM* bn = FromHex(c.hex_in);
    EXPECT_EQ(Take(BN_bn2hex(bn)), c.hex);
    EXPECT_EQ(Printed(bn), c.printed);
    EXPECT_EQ(Take(BN_bn2dec(bn)), c.dec);
    // And back from decimal.
    BIGNUM* back = nullptr;
    EXPECT_EQ(BN_dec2bn(&back, c.dec), static_cast<int>(strlen(c.dec)));
    EXPECT_EQ(BN_cmp(back, bn), 0);
    BN_free(back);
    BN_free(bn);
  }
}

TEST_CASE("text readers count what they take") {
  BIGNUM* bn = nullptr;
  EXPECT_EQ(BN_dec2bn(&bn, "123abc"), 3);
  EXPECT(BN_is_word(bn, 123));
  EXPECT_EQ(BN_dec2bn(&bn, "-"), 1);
  EXPECT(BN_is_zero(bn));
  EXPECT_EQ(BN_dec2bn(&bn, "abc"), 0);
  EXPECT(BN_is_zero(bn));
  EXPECT_EQ(BN_dec2bn(nullptr, "-4567x"), 5);
  EXPECT_EQ(BN_dec2bn(&bn, ""), 0);
  EXPECT_EQ(BN_hex2bn(&bn, "-0"), 2);
  EXPECT(BN_is_zero(bn));
  EXPECT(!BN_is_negative(bn));
  EXPECT_EQ(BN_hex2bn(&bn, "1FFFFFFFFFFFFFFFF"), 17);
  REQUIRE(bn->used == 2);
  EXPECT_EQ(bn->words[1], 1u);
  EXPECT_EQ(bn->words[0], ~BN_ULONG{0});
  // 20 decimal digits: a first group of one, then 19.
  EXPECT_EQ(BN_dec2bn(&bn, "18446744073709551617"), 20);
  EXPECT_EQ(bn->used, 2);
  EXPECT_EQ(bn->words[0], 1u);
  BN_free(bn);
}

TEST_CASE("BN_asc2bn reads either form") {
  struct Case {
    const char* text;
    int ok;
    const char* hex;
  };
  const Case cases[] = {
      {"0x1F", 1, "1f"}, {"-0x10", 1, "-10"}, {"12", 1, "0c"}, {"-0", 1, "0"},
      {"0X", 0, nullptr}, {"z", 0, nullptr},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    BIGNUM* bn = BN_new();
    REQUIRE(BN_set_word(bn, 99));
    EXPECT_EQ(BN_asc2bn(&bn, c.text), c.ok);
    if (c.ok) {
      EXPECT_EQ(Take(BN_bn2hex(bn)), c.hex);
    }
    BN_free(bn);
  }
  // A bare prefix leaves the destination untouched.
  BIGNUM* bn = BN_new();
  REQUIRE(BN_set_word(bn, 99));
  EXPECT_EQ(BN_asc2bn(&bn, "0X"), 0);
  EXPECT(BN_is_word(bn, 99));
  BN_free(bn);
}

TEST_CASE("the MPI form") {
  struct Case {
    const char* hex;  // BN_hex2bn text
    const char* mpi;
  };
  const Case cases[] = {
      {"80", "000000020080"},
      {"-80", "000000028080"},
      {"7F", "000000017f"},
      {"0", "00000000"},
      {"-5", "0000000185"},
      {"-1234", "000000029234"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    BIGNUM* bn = FromHex(c.hex);
    const size_t len = BN_bn2mpi(bn, nullptr);
    std::vector<uint8_t> out(len);
    EXPECT_EQ(BN_bn2mpi(bn, out.data()), len);
    EXPECT_EQ(Hex(out.data(), len), c.mpi);
    const std::string mpi = Unhex(c.mpi);
    BIGNUM* back = BN_mpi2bn(crypto_test::Bytes(mpi), mpi.size(), nullptr);
    REQUIRE(back != nullptr);
    EXPECT_EQ(BN_cmp(back, bn), 0);
    BN_free(back);
    BN_free(bn);
  }
  for (const char* bad : {"000000", "0000000280", "00000000ff", "0000000300ff"}) {
    CAPTURE(bad);
    ERR_clear_error();
    const std::string mpi = Unhex(bad);
    EXPECT(BN_mpi2bn(crypto_test::Bytes(mpi), mpi.size(), nullptr) == nullptr);
    EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), BN_R_BAD_ENCODING);
  }
}

TEST_CASE("words and fixed-width bytes") {
  BIGNUM* two_words = FromHex("10000000000000000");
  EXPECT_EQ(BN_get_word(two_words), ~BN_ULONG{0});
  BIGNUM* minus_seven = FromHex("-7");
  EXPECT_EQ(BN_get_word(minus_seven), 7u);
  BIGNUM* zero = BN_new();
  EXPECT_EQ(BN_get_word(zero), 0u);

  CBB cbb;
  REQUIRE(CBB_init(&cbb, 0));
  EXPECT_EQ(BN_bn2cbb_padded(&cbb, 8, two_words), 0);
  CBB_cleanup(&cbb);
  REQUIRE(CBB_init(&cbb, 0));
  REQUIRE(BN_bn2cbb_padded(&cbb, 10, two_words));
  uint8_t* out;
  size_t len;
  REQUIRE(CBB_finish(&cbb, &out, &len));
  EXPECT_EQ(Hex(out, len), "00010000000000000000");
  free(out);
  BN_free(two_words);
  BN_free(minus_seven);
  BN_free(zero);
}

}  // namespace
