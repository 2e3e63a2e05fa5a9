#include "crypto/x509/t_x509.h"

#include <string>

#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

TEST_CASE("times print in readable form or as a bad time value") {
  struct Case {
    int type;
    const char* text;
    int result;
    const char* printed;
  } cases[] = {
      {V_ASN1_UTCTIME, "491231235959Z", 1, "Dec 31 23:59:59 2049 GMT"},
      {V_ASN1_UTCTIME, "500101000000Z", 1, "Jan  1 00:00:00 1950 GMT"},
      {V_ASN1_UTCTIME, "0002291200", 1, "Feb 29 12:00:00 2000"},
      {V_ASN1_UTCTIME, "0013291200Z", 0, "Bad time value"},
      {V_ASN1_UTCTIME, "00022912", 0, "Bad time value"},
      {V_ASN1_GENERALIZEDTIME, "20500101000000Z", 1, "Jan  1 00:00:00 2050 GMT"},
      {V_ASN1_GENERALIZEDTIME, "20500101000000.125Z", 1, "Jan  1 00:00:00.125 2050 GMT"},
      {V_ASN1_GENERALIZEDTIME, "205001010000", 1, "Jan  1 00:00:00 2050"},
      {V_ASN1_GENERALIZEDTIME, "2050010100x0", 0, "Bad time value"},
      {V_ASN1_OCTET_STRING, "491231235959Z", 0, "Bad time value"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    ASN1_STRING* s = ASN1_STRING_type_new(c.type);
    REQUIRE(ASN1_STRING_set(s, c.text, -1));
    BIO* bio = BIO_new(BIO_s_mem());
    EXPECT(ASN1_TIME_print(bio, s) == c.result);
    EXPECT(crypto_test::MemText(bio) == c.printed);
    BIO_free(bio);
    ASN1_STRING_free(s);
  }
}

}  // namespace
