#include "crypto/asn1/asn1_par.h"

#include <string>

#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Unhex;

struct Dump {
  int result;
  std::string text;
};

Dump DumpHex(const std::string& hex, int indent = 0, int dump = 0) {
  const std::string der = Unhex(hex);
  BIO* bio = BIO_new(BIO_s_mem());
  REQUIRE(bio != nullptr);
  Dump out;
  out.result = ASN1_parse_dump(bio, reinterpret_cast<const unsigned char*>(der.data()),
                               static_cast<long>(der.size()), indent, dump);
  out.text = crypto_test::MemText(bio);
  BIO_free(bio);
  ERR_clear_error();
  return out;
}

TEST_CASE("a dump writes one line per element with offset, depth and header") {
  struct Case {
    const char* hex;
    int indent, dump;
    const char* text;
  } cases[] = {
      {"300d06092a864886f70d0101010500", 0, 0,
       "    0:d=0  hl=2 l=  13 cons: SEQUENCE          \n"
       "    2:d=1  hl=2 l=   9 prim: OBJECT            :rsaEncryption\n"
       "   13:d=1  hl=2 l=   0 prim: NULL              \n"},
      {"30800201050000", 0, 0,
       "    0:d=0  hl=2 l=inf  cons: SEQUENCE          \n"
       "    2:d=1  hl=2 l=   1 prim: INTEGER           :05\n"
       "    5:d=1  hl=2 l=   0 prim: EOC               \n"},
      {"3006020180020100", 1, 0,
       "    0:d=0  hl=2 l=   6 cons: SEQUENCE          \n"
       "    2:d=1  hl=2 l=   1 prim:  INTEGER           :-80\n"
       "    5:d=1  hl=2 l=   1 prim:  INTEGER           :00\n"},
      {"0a01ff", 0, 0, "    0:d=0  hl=2 l=   1 prim: ENUMERATED        :-01\n"},
      {"0101ff", 0, 0, "    0:d=0  hl=2 l=   1 prim: BOOLEAN           :255\n"},
      {"010105", 0, 0, "    0:d=0  hl=2 l=   1 prim: BOOLEAN           :5\n"},
      {"01020000", 0, 0,
       "    0:d=0  hl=2 l=   2 prim: BOOLEAN           Bad boolean\n:-1\n"},
      {"060180", 0, 0, "    0:d=0  hl=2 l=   1 prim: OBJECT            :BAD OBJECT\n"},
      {"130261620c026364", 0, 0,
       "    0:d=0  hl=2 l=   2 prim: PRINTABLESTRING   :ab\n"
       "    4:d=0  hl=2 l=   2 prim: UTF8STRING        :cd\n"},
      {"04036869210402ff00", 0, 0,
       "    0:d=0  hl=2 l=   3 prim: OCTET STRING      :hi!\n"
       "    5:d=0  hl=2 l=   2 prim: OCTET STRING      [HEX DUMP]:FF00\n"},
      {"a003020101" "5f2100" "df0100" "1f2000", 0, 0,
       "    0:d=0  hl=2 l=   3 cons: cont [ 0 ]        \n"
       "    2:d=1  hl=2 l=   1 prim: INTEGER           :01\n"
       "    5:d=0  hl=3 l=   0 prim: appl [ 33 ]       \n"
       "    8:d=0  hl=3 l=   0 prim: priv [ 1 ]        \n"
       "   11:d=0  hl=3 l=   0 prim: <ASN1 32>         \n"},
      {"1e020041", 0, 0, "    0:d=0  hl=2 l=   2 prim: BMPSTRING         \n"},
      {"0203", 0, 0, "Error in encoding\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    const Dump d = DumpHex(c.hex, c.indent, c.dump);
    EXPECT(d.text == c.text);
    EXPECT(d.result == (std::string(c.text).find("Error") == std::string::npos ? 1 : 0));
  }
}

TEST_CASE("contents without a text form become hex dumps when asked") {
  struct Case {
    const char* hex;
    int dump;
    const char* text;
  } cases[] = {
      {"0402ff00", -1,
       "    0:d=0  hl=2 l=   2 prim: OCTET STRING      \n"
       "      00000000  ff 00                                             |..|\n"},
      {"0903010203", 2,
       "    0:d=0  hl=2 l=   3 prim: REAL              \n"
       "      00000000  01 02                                             |..|\n"},
      {"0903010203", 0, "    0:d=0  hl=2 l=   3 prim: REAL              \n"},
      {"0402ff00", 9,
       "    0:d=0  hl=2 l=   2 prim: OCTET STRING      \n"
       "      00000000  ff 00                                             |..|\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.hex);
    const Dump d = DumpHex(c.hex, 0, c.dump);
    EXPECT(d.result == 1);
    EXPECT(d.text == c.text);
  }
}

TEST_CASE("a dump refuses to go deeper than 128 levels") {
  std::string hex;
  for (int i = 0; i < 130; i++) hex += "3080";
  for (int i = 0; i < 130; i++) hex += "0000";
  const Dump d = DumpHex(hex);
  EXPECT(d.result == 0);
  EXPECT(d.text.find("d=128") != std::string::npos);
  EXPECT(d.text.find("d=129") == std::string::npos);
  EXPECT(d.text.size() >= 20);
  EXPECT(d.text.substr(d.text.size() - 20) == "BAD RECURSION DEPTH\n");
}

TEST_CASE("universal tags have names") {
  struct Case {
    int tag;
    const char* name;
  } cases[] = {{0, "EOC"},      {3, "BIT STRING"},   {11, "<ASN1 11>"},     {16, "SEQUENCE"},
               {30, "BMPSTRING"}, {258, "INTEGER"},  {266, "ENUMERATED"},   {31, "(unknown)"},
               {-1, "(unknown)"}, {29, "<ASN1 29>"}};
  for (const Case& c : cases) {
    CAPTURE(c.tag);
    EXPECT(std::string(ASN1_tag2str(c.tag)) == c.name);
  }
}

}  // namespace
