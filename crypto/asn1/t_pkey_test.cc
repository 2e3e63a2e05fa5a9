#include "crypto/asn1/t_pkey.h"

#include <string>
#include <vector>

#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

std::string Print(const char* hex, int indent) {
  BIGNUM* bn = nullptr;
  REQUIRE(BN_hex2bn(&bn, hex));
  std::vector<unsigned char> buf(BN_num_bytes(bn) + 1);
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT(ASN1_bn_print(bio, "Label:", bn, buf.data(), indent) == 1);
  std::string out = crypto_test::MemText(bio);
  BIO_free(bio);
  BN_free(bn);
  return out;
}

TEST_CASE("big numbers print in one line when short and in byte rows when long") {
  struct Case {
    const char* hex;
    int indent;
    const char* text;
  } cases[] = {
      {"FF", 0, "Label: 255 (0xff)\n"},
      {"-10001", 2, "  Label: -65537 (-0x10001)\n"},
      {"0", 1, " Label: 0\n"},
      {"FFFFFFFFFFFFFFFF", 0, "Label: 18446744073709551615 (0xffffffffffffffff)\n"},
      {"80000000000000000000000000000001", 0,
       "Label:\n    00:80:00:00:00:00:00:00:00:00:00:00:00:00:00:\n    00:01\n"},
      {"-010000000000000000", 4, "    Label: (Negative)\n        01:00:00:00:00:00:00:00:00\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    EXPECT(Print(c.hex, c.indent) == c.text);
  }
  BIO* bio = BIO_new(BIO_s_mem());
  EXPECT(ASN1_bn_print(bio, "x", nullptr, nullptr, 0) == 1);
  BIO_free(bio);
}

}  // namespace
