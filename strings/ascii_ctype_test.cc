#include "strings/ascii_ctype.h"

#include "testing/test.h"

namespace {

bool InRange(int c, int lo, int hi) { return c >= lo && c <= hi; }

TEST_CASE("ASCII classes follow the ASCII rules for every byte") {
  for (int c = 0; c < 256; ++c) {
    CAPTURE(c);
    const unsigned char u = static_cast<unsigned char>(c);
    const bool upper = InRange(c, 'A', 'Z');
    const bool lower = InRange(c, 'a', 'z');
    const bool digit = InRange(c, '0', '9');
    EXPECT_EQ(ascii_isalpha(u), upper || lower);
    EXPECT_EQ(ascii_isupper(u), upper);
    EXPECT_EQ(ascii_islower(u), lower);
    EXPECT_EQ(ascii_isdigit(u), digit);
    EXPECT_EQ(ascii_isalnum(u), upper || lower || digit);
    EXPECT_EQ(ascii_isxdigit(u),
              digit || InRange(c, 'a', 'f') || InRange(c, 'A', 'F'));
    EXPECT_EQ(ascii_isspace(u), InRange(c, 9, 13) || c == ' ');
    EXPECT_EQ(ascii_isblank(u), c == '\t' || c == ' ');
    EXPECT_EQ(ascii_iscntrl(u), c < 0x20 || c == 0x7f);
    EXPECT_EQ(ascii_isprint(u), InRange(c, 0x20, 0x7e));
    EXPECT_EQ(ascii_isgraph(u), InRange(c, 0x21, 0x7e));
    EXPECT_EQ(ascii_ispunct(u), ascii_isgraph(u) && !ascii_isalnum(u));
    EXPECT_EQ(ascii_isascii(u), c < 0x80);
    EXPECT_EQ(kAsciiPropertyBits[c] & 0x02, 0);
    if (c >= 0x80) EXPECT_EQ(kAsciiPropertyBits[c], 0);
    EXPECT_EQ(static_cast<unsigned char>(ascii_tolower(u)),
              upper ? c + 32 : c);
    EXPECT_EQ(static_cast<unsigned char>(ascii_toupper(u)),
              lower ? c - 32 : c);
  }
}

TEST_CASE("ASCII classes edge cases") {
  EXPECT(ascii_isspace('\v'));
  EXPECT(ascii_isspace('\f'));
  EXPECT_FALSE(ascii_isprint(0x7f));
  EXPECT_FALSE(ascii_isprint(0x80));
  EXPECT_FALSE(ascii_isgraph(' '));
  EXPECT_EQ(ascii_tolower(0xc4), '\xc4');
  EXPECT_EQ(ascii_toupper('z'), 'Z');
  EXPECT_EQ(ascii_toupper('{'), '{');
}

}  // namespace
