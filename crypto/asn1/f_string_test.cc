#include "crypto/asn1/f_string.h"

#include <string>

#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

std::string Written(int (*print)(BIO*, const ASN1_STRING*), const ASN1_STRING* s, int* n) {
  BIO* bio = BIO_new(BIO_s_mem());
  *n = print(bio, s);
  std::string out = crypto_test::MemText(bio);
  BIO_free(bio);
  return out;
}

int PrintString(BIO* bio, const ASN1_STRING* s) { return i2a_ASN1_STRING(bio, s, 0); }

TEST_CASE("values print as upper-case hex with continued lines") {
  const std::string long_bytes = Unhex(std::string(72, 'a'));  // 36 bytes
  struct Case {
    int (*print)(BIO*, const ASN1_STRING*);
    int type;
    std::string bytes;
    std::string text;
  } cases[] = {
      {i2a_ASN1_INTEGER, V_ASN1_NEG_INTEGER, Unhex("0102"), "-0102"},
      {i2a_ASN1_INTEGER, V_ASN1_INTEGER, "", "00"},
      {i2a_ASN1_INTEGER, V_ASN1_NEG_INTEGER, "", "-00"},
      {i2a_ASN1_ENUMERATED, V_ASN1_NEG_ENUMERATED, Unhex("ff"), "FF"},
      {PrintString, V_ASN1_OCTET_STRING, "", "0"},
      {PrintString, V_ASN1_OCTET_STRING, Unhex("00abcd"), "00ABCD"},
      {i2a_ASN1_INTEGER, V_ASN1_INTEGER, long_bytes,
       std::string(70, 'A') + "\\\n" + "AA"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    ASN1_STRING* s = ASN1_STRING_type_new(c.type);
    REQUIRE(ASN1_STRING_set(s, c.bytes.data(), static_cast<int>(c.bytes.size())));
    int n = 0;
    EXPECT(Written(c.print, s, &n) == c.text);
    EXPECT(n == static_cast<int>(c.text.size()));
    ASN1_STRING_free(s);
  }
  int n = 1;
  EXPECT(Written(i2a_ASN1_INTEGER, nullptr, &n).empty());
  EXPECT(n == 0);
}

// The value a reader makes of the text, as hex, or its error codes.
std::string Read(int (*read)(BIO*, ASN1_STRING*, char*, int), const std::string& text,
                 int* type = nullptr) {
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  ASN1_STRING* s = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  char line[128];
  std::string out;
  if (read(bio, s, line, sizeof(line))) {
    out = Hex(s->data, static_cast<size_t>(s->length));
    if (type != nullptr) *type = s->type;
  } else {
    out = JoinedErrorCodes();
  }
  ASN1_STRING_free(s);
  BIO_free(bio);
  return out;
}

TEST_CASE("hex text reads back into INTEGER, ENUMERATED and string values") {
  const std::string shortline = "12:" + std::to_string(ASN1_R_SHORT_LINE);
  const std::string odd = "12:" + std::to_string(ASN1_R_ODD_NUMBER_OF_CHARS);
  const std::string nonhex = "12:" + std::to_string(ASN1_R_NON_HEX_CHARACTERS);
  struct Case {
    int (*read)(BIO*, ASN1_STRING*, char*, int);
    std::string text;
    std::string result;
  } cases[] = {
      {a2i_ASN1_INTEGER, "00FF\n", "ff"},
      {a2i_ASN1_INTEGER, "-0102\n", shortline},
      {a2i_ASN1_INTEGER, "ABC\n", odd},
      {a2i_ASN1_INTEGER, "0102\r\n", "0102"},
      {a2i_ASN1_INTEGER, "0102 trailing words\n", "0102"},
      {a2i_ASN1_INTEGER, "01\\\n02\\\n0304", "01020304"},
      {a2i_ASN1_INTEGER, "01\\\n", shortline},
      {a2i_ASN1_INTEGER, "\n", shortline},
      {a2i_ASN1_INTEGER, "", shortline},
      {a2i_ASN1_INTEGER, "0000\n", "00"},
      {a2i_ASN1_ENUMERATED, "0a0B\n", "0a0b"},
      {a2i_ASN1_STRING, "", ""},
      {a2i_ASN1_STRING, "0001\n", "0001"},
      {a2i_ASN1_STRING, "AB CD\n", "ab"},
      {a2i_ASN1_STRING, "XABC\n", nonhex},
      {a2i_ASN1_STRING, "XYAB\n", shortline},
      {a2i_ASN1_STRING, "AB\\\nCD\n", "abcd"},
      {a2i_ASN1_STRING, "\n", shortline},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT(Read(c.read, c.text) == c.result);
  }
  int type = 0;
  EXPECT(Read(a2i_ASN1_ENUMERATED, "01\n", &type) == "01");
  EXPECT(type == V_ASN1_ENUMERATED);
  EXPECT(Read(a2i_ASN1_STRING, "01\n", &type) == "01");
  EXPECT(type == V_ASN1_OCTET_STRING);
}

TEST_CASE("a long INTEGER printed as hex reads back to the same bytes") {
  ASN1_INTEGER* n = ASN1_INTEGER_new();
  std::string bytes;
  for (int i = 0; i < 100; i++) bytes.push_back(static_cast<char>(i * 37 + 1));
  REQUIRE(ASN1_STRING_set(n, bytes.data(), static_cast<int>(bytes.size())));
  BIO* bio = BIO_new(BIO_s_mem());
  REQUIRE(i2a_ASN1_INTEGER(bio, n) == 200 + 2 * 2);
  BIO_write(bio, "\n", 1);
  ASN1_INTEGER* back = ASN1_INTEGER_new();
  char line[128];
  REQUIRE(a2i_ASN1_INTEGER(bio, back, line, sizeof(line)));
  EXPECT(ASN1_STRING_cmp(back, n) == 0);
  ASN1_INTEGER_free(back);
  ASN1_INTEGER_free(n);
  BIO_free(bio);
}

}  // namespace
