#include "crypto/x509/a_strex.h"

#include <string>

#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Unhex;

TEST_CASE("strings print under escape, conversion and dump flags") {
  struct Case {
    int type;
    std::string bytes;
    unsigned long flags;
    const char* text;
  } cases[] = {
      {V_ASN1_UTF8STRING, "plain", 0, "plain"},
      {V_ASN1_UTF8STRING, "#a,b ", ASN1_STRFLGS_ESC_2253, "\\#a\\,b\\ "},
      {V_ASN1_UTF8STRING, "a,b", ASN1_STRFLGS_ESC_2253 | ASN1_STRFLGS_ESC_QUOTE, "\"a,b\""},
      {V_ASN1_UTF8STRING, " ", ASN1_STRFLGS_ESC_2253, "\\ "},
      {V_ASN1_IA5STRING, "a\nb", ASN1_STRFLGS_ESC_CTRL, "a\\0Ab"},
      {V_ASN1_T61STRING, "\xe9", ASN1_STRFLGS_ESC_MSB, "\\E9"},
      {V_ASN1_T61STRING, "\xe9", ASN1_STRFLGS_UTF8_CONVERT | ASN1_STRFLGS_ESC_MSB, "\\C3\\A9"},
      {V_ASN1_BMPSTRING, Unhex("4e2d"), 0, "\\U4E2D"},
      {V_ASN1_UNIVERSALSTRING, Unhex("0001f600"), 0, "\\W0001F600"},
      {V_ASN1_BMPSTRING, Unhex("00410042"), ASN1_STRFLGS_UTF8_CONVERT, "AB"},
      {V_ASN1_UTF8STRING, "a\\b", ASN1_STRFLGS_ESC_CTRL, "a\\\\b"},
      {V_ASN1_UTF8STRING, "a\\b", 0, "a\\b"},
      {V_ASN1_OCTET_STRING, Unhex("01ff"), ASN1_STRFLGS_DUMP_UNKNOWN, "#01FF"},
      {V_ASN1_OCTET_STRING, Unhex("01ff"), ASN1_STRFLGS_DUMP_UNKNOWN | ASN1_STRFLGS_DUMP_DER,
       "#040201FF"},
      {V_ASN1_OCTET_STRING, "ab", 0, "ab"},
      {V_ASN1_PRINTABLESTRING, "ab", ASN1_STRFLGS_SHOW_TYPE, "PRINTABLESTRING:ab"},
      {V_ASN1_PRINTABLESTRING, "ab", ASN1_STRFLGS_DUMP_ALL, "#6162"},
      {V_ASN1_BMPSTRING, Unhex("0041"), ASN1_STRFLGS_IGNORE_TYPE | ASN1_STRFLGS_ESC_CTRL,
       "\\00A"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    ASN1_STRING* s = ASN1_STRING_type_new(c.type);
    REQUIRE(ASN1_STRING_set(s, c.bytes.data(), static_cast<int>(c.bytes.size())));
    BIO* bio = BIO_new(BIO_s_mem());
    const int n = ASN1_STRING_print_ex(bio, s, c.flags);
    const std::string text = crypto_test::MemText(bio);
    EXPECT(text == c.text);
    EXPECT(n == static_cast<int>(text.size()));
    EXPECT(ASN1_STRING_print_ex(nullptr, s, c.flags) == n);
    BIO_free(bio);
    ASN1_STRING_free(s);
  }
}

TEST_CASE("a value that does not decode in its width is refused") {
  struct Case {
    int type;
    std::string bytes;
  } cases[] = {{V_ASN1_BMPSTRING, Unhex("004100")},
               {V_ASN1_UNIVERSALSTRING, Unhex("000000")},
               {V_ASN1_UTF8STRING, Unhex("c3")}};
  for (const Case& c : cases) {
    ASN1_STRING* s = ASN1_STRING_type_new(c.type);
    REQUIRE(ASN1_STRING_set(s, c.bytes.data(), static_cast<int>(c.bytes.size())));
    EXPECT(ASN1_STRING_print_ex(nullptr, s, 0) == -1);
    ASN1_STRING_free(s);
  }
}

}  // namespace
