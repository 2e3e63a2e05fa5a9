#include "util/utf/utf.h"

#include <string>

#include "testing/test.h"

namespace {

std::string Bytes(const char* s, int n) { return std::string(s, n); }

TEST_CASE("chartorune decodes valid forms and refuses bad ones") {
  struct Case {
    std::string bytes;
    Rune rune;
    int length;
  } cases[] = {
      {"A", 'A', 1},
      {std::string("\0", 1), 0, 1},
      {"\xc2\x80", 0x80, 2},
      {"\xdf\xbf", 0x7ff, 2},
      {"\xe0\xa0\x80", 0x800, 3},
      {"\xe2\x82\xac", 0x20ac, 3},
      {"\xed\xa0\x80", 0xd800, 3},  // surrogates decode
      {"\xef\xbf\xbd", 0xfffd, 3},
      {"\xf0\x90\x80\x80", 0x10000, 4},
      {"\xf4\x8f\xbf\xbf", 0x10ffff, 4},
      {"\xc0\x80", Runeerror, 1},          // overlong NUL
      {"\xe0\x80\x80", Runeerror, 1},      // overlong
      {"\xf0\x80\x80\x80", Runeerror, 1},  // overlong
      {"\xf4\x90\x80\x80", Runeerror, 1},  // above 0x10FFFF
      {"\xf8\x88\x80\x80\x80", Runeerror, 1},
      {"\x80", Runeerror, 1},              // stray continuation
      {"\xc3" "A", Runeerror, 1},          // stops at a non-continuation
      {std::string("\xe2\x82\0", 3), Runeerror, 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.rune);
    Rune r = -7;
    EXPECT_EQ(chartorune(&r, c.bytes.c_str()), c.length);
    EXPECT_EQ(r, c.rune);
  }
}

TEST_CASE("charntorune never reads beyond the length") {
  Rune r = 0;
  EXPECT_EQ(charntorune(&r, "\xe2\x82\xac", 2), 0);
  EXPECT_EQ(r, Runeerror);
  EXPECT_EQ(charntorune(&r, "\xe2\x82\xac", 3), 3);
  EXPECT_EQ(r, 0x20ac);
  EXPECT_EQ(charntorune(&r, "a", 0), 0);
  EXPECT_EQ(r, Runeerror);
  EXPECT_EQ(charntorune(&r, "a", -1), 0);
  EXPECT_EQ(charntorune(&r, "\x80", 1), 0);
  EXPECT_EQ(r, Runeerror);
  EXPECT_EQ(charntorune(&r, "\x80\x80", 2), 1);
  EXPECT_EQ(r, Runeerror);
  EXPECT_EQ(charntorune(&r, "a", 1), 1);
  EXPECT_EQ(r, 'a');
  EXPECT_EQ(charntorune(&r, "\xf0\x9f\x98\x80", 3), 0);
  EXPECT_EQ(charntorune(&r, "\xf0\x9f\x98\x80", 4), 4);
  EXPECT_EQ(r, 0x1f600);
}

TEST_CASE("runetochar encodes, turning invalid runes into Runeerror") {
  struct Case {
    Rune rune;
    std::string bytes;
  } cases[] = {
      {0, std::string("\0", 1)},
      {0x7f, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7ff, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xd800, "\xed\xa0\x80"},
      {0xffff, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10ffff, "\xf4\x8f\xbf\xbf"},
      {0x110000, "\xef\xbf\xbd"},
      {-1, "\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.rune);
    char buf[UTFmax];
    const int n = runetochar(buf, &c.rune);
    EXPECT_EQ(Bytes(buf, n), c.bytes);
    EXPECT_EQ(runelen(c.rune), n);
  }
  const Rune runes[] = {'a', 0x7ff, 0x800, 0x10000, -1, 0x110000};
  EXPECT_EQ(runenlen(runes, 6), 1 + 2 + 3 + 4 + 3 + 3);
}

TEST_CASE("Every rune survives an encode-decode round trip") {
  for (Rune r = 0; r <= Runemax; ++r) {
    char buf[UTFmax];
    const int n = runetochar(buf, &r);
    Rune back = -1;
    if (charntorune(&back, buf, n) != n || back != r) {
      FAIL_CHECK("rune " << r << " did not round-trip");
      break;
    }
  }
}

TEST_CASE("fullrune tells whether the lead byte's sequence is complete") {
  EXPECT_EQ(fullrune("\xe2\x82", 2), 0);
  EXPECT_EQ(fullrune("\xe2\x82\x00", 3), 1);
  EXPECT_EQ(fullrune("A", 1), 1);
  EXPECT_EQ(fullrune("A", 0), 0);
  EXPECT_EQ(fullrune("\xc3", 1), 0);
  EXPECT_EQ(fullrune("\xc3\xa9", 2), 1);
  EXPECT_EQ(fullrune("\xf0\x9f\x98", 3), 0);
  EXPECT_EQ(fullrune("\xf0\x9f\x98\x80", 4), 1);
}

}  // namespace
