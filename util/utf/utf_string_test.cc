#include <string.h>

#include <string>

#include "testing/test.h"
#include "util/utf/utf.h"

namespace {

const char kEuro[] = "\xe2\x82\xac";

TEST_CASE("utflen and utfnlen count runes") {
  const std::string s = std::string("a") + kEuro + "b";
  EXPECT_EQ(utflen(s.c_str()), 3);
  EXPECT_EQ(utflen(""), 0);
  EXPECT_EQ(utflen("\x80\x80x"), 3);  // each invalid byte is one rune
  EXPECT_EQ(utflen("\xe2\x82"), 2);   // cut by the NUL: two bad bytes
  EXPECT_EQ(utfnlen(s.c_str(), 3), 1);  // the euro sign does not fit
  EXPECT_EQ(utfnlen(s.c_str(), 4), 2);
  EXPECT_EQ(utfnlen(s.c_str(), 100), 3);  // stops at the NUL
  EXPECT_EQ(utfnlen(s.c_str(), 0), 0);
}

TEST_CASE("utfrune and utfrrune find the first and last occurrence") {
  const std::string s = std::string("x") + kEuro + "y" + kEuro + "z";
  const char* p = s.c_str();
  EXPECT_EQ(utfrune(p, 0x20ac), p + 1);
  EXPECT_EQ(utfrrune(p, 0x20ac), p + 5);
  EXPECT_EQ(utfrune(p, 'y'), p + 4);
  EXPECT_EQ(utfrrune(p, 'x'), p);
  EXPECT_EQ(utfrune(p, 0), p + s.size());  // the terminator
  EXPECT_EQ(utfrune(p, 0x263a), nullptr);
  EXPECT_EQ(utfrrune(p, 0x263a), nullptr);
  EXPECT_EQ(utfrune(p, 'q'), nullptr);
}

TEST_CASE("utfutf finds a string, byte search below 0x80, rune search above") {
  const std::string hay = std::string("ab") + kEuro + "x" + kEuro + "yz";
  const char* p = hay.c_str();
  EXPECT_EQ(utfutf(p, "b"), p + 1);
  const std::string euro_y = std::string(kEuro) + "y";
  EXPECT_EQ(utfutf(p, euro_y.c_str()), p + 6);  // skips the first euro sign
  EXPECT_EQ(utfutf(p, kEuro), p + 2);
  EXPECT_EQ(utfutf(p, "zz"), nullptr);
  const std::string euro_q = std::string(kEuro) + "q";
  EXPECT_EQ(utfutf(p, euro_q.c_str()), nullptr);
}

TEST_CASE("utfecpy never cuts a character") {
  struct Case {
    std::string from;
    int room;
    std::string copied;
  } cases[] = {
      {"abcd", 4, "ab"},
      {std::string("a") + kEuro, 4, "a"},
      {"abc", 5, "abc"},
      {"abc", 4, "abc"},
      {"abc", 1, ""},
      {kEuro, 2, ""},
      {std::string("ab") + kEuro, 6, std::string("ab") + kEuro},
      {std::string("ab") + kEuro + "c", 6, "ab"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.from);
    CAPTURE(c.room);
    char buf[16];
    memset(buf, 'Z', sizeof(buf));
    char* end = utfecpy(buf, buf + c.room, c.from.c_str());
    EXPECT_EQ(std::string(buf), c.copied);
    EXPECT_EQ(end, buf + c.copied.size());
    EXPECT_EQ(buf[c.room], 'Z');  // nothing written past the end
  }
  char one[1] = {'Z'};
  EXPECT_EQ(utfecpy(one, one, "abc"), one);  // no room: nothing written
  EXPECT_EQ(one[0], 'Z');
}

}  // namespace
