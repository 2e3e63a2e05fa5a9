#include "crypto/asn1/a_bool.h"

#include <string>

#include "crypto/err/err.h"
#include "crypto/test_util.h"
#include "testing/test.h"

namespace {

using crypto_test::Hex;
using crypto_test::JoinedErrorCodes;
using crypto_test::Unhex;

TEST_CASE("BOOLEAN elements write the value's low byte and read back any content byte") {
  unsigned char buf[3];
  unsigned char* p = buf;
  EXPECT_EQ(i2d_ASN1_BOOLEAN(0xff, &p), 3);
  EXPECT_EQ(p, buf + 3);
  EXPECT_EQ(Hex(buf, 3), "0101ff");
  p = buf;
  i2d_ASN1_BOOLEAN(0x100, &p);
  EXPECT_EQ(Hex(buf, 3), "010100");
  EXPECT_EQ(i2d_ASN1_BOOLEAN(1, nullptr), 3);

  ERR_clear_error();
  struct Case {
    const char* der;
    int result;
    const char* errors;
  } cases[] = {
      {"010105", 5, ""},          {"0101ff", 255, ""},      {"010100", 0, ""},
      {"01020000", -1, "12:106"}, {"020100", -1, "12:115"}, {"0101", -1, "12:175 12:103"},
      {"", -1, "12:121 12:103"},  {"c10105", 5, ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.der);
    const std::string der = Unhex(c.der);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(der.data());
    int out = -7;
    EXPECT_EQ(d2i_ASN1_BOOLEAN(&out, &in, static_cast<long>(der.size())), c.result);
    EXPECT_EQ(JoinedErrorCodes(), c.errors);
    if (c.result >= 0) {
      EXPECT_EQ(out, c.result);
      EXPECT_EQ(in, reinterpret_cast<const unsigned char*>(der.data()) + 3);
    } else {
      EXPECT_EQ(out, -7);
      EXPECT_EQ(in, reinterpret_cast<const unsigned char*>(der.data()));
    }
  }
}

}  // namespace
