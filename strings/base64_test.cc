#include "strings/base64.h"

#include <random>
#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

const unsigned char* U(const char* s) {
  return reinterpret_cast<const unsigned char*>(s);
}

TEST_CASE("Base64 encodes with and without padding") {
  struct Case {
    const char* in;
    const char* padded;
    const char* unpadded;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    std::string out = "junk";
    strings::Base64Escape(c.in, &out);
    EXPECT_EQ(out, c.padded);
    strings::WebSafeBase64Escape(c.in, &out);
    EXPECT_EQ(out, c.unpadded);
    strings::WebSafeBase64EscapeWithPadding(c.in, &out);
    EXPECT_EQ(out, c.padded);
    strings::Base64Escape(U(c.in), static_cast<ptrdiff_t>(strlen(c.in)), &out,
                          false);
    EXPECT_EQ(out, c.unpadded);
  }
  EXPECT_EQ(strings::CalculateBase64EscapedLen(4, false), 6);
  EXPECT_EQ(strings::CalculateBase64EscapedLen(4, true), 8);
  EXPECT_EQ(strings::CalculateBase64EscapedLen(5, false), 7);
  EXPECT_EQ(strings::CalculateBase64EscapedLen(6), 8);
  EXPECT_EQ(strings::CalculateBase64EscapedLen(0), 0);
}

TEST_CASE("Base64 alphabets differ in the last two characters") {
  std::string out;
  strings::Base64Escape(StringPiece("\xfb\xff", 2), &out);
  EXPECT_EQ(out, "+/8=");
  strings::WebSafeBase64EscapeWithPadding(StringPiece("\xfb\xff", 2), &out);
  EXPECT_EQ(out, "-_8=");
}

TEST_CASE("Base64 buffer encoders need room for the whole output") {
  char buf[8];
  EXPECT_EQ(strings::Base64Escape(U("f"), 1, buf, 2), 0);
  EXPECT_EQ(strings::WebSafeBase64Escape(U("f"), 1, buf, 2, false), 2);
  EXPECT_EQ(std::string(buf, 2), "Zg");
  EXPECT_EQ(strings::Base64Escape(U("f"), 1, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "Zg==");
  EXPECT_EQ(strings::Base64Escape(U("fo"), 2, buf, 3), 0);
  EXPECT_EQ(strings::Base64Escape(U("foobar"), 6, buf, 7), 0);
  EXPECT_EQ(strings::Base64Escape(U("foo"), -1, buf, 8), 0);
  EXPECT_EQ(strings::Base64Escape(U("foo"), 3, buf, -1), 0);
  std::string untouched = "keep";
  strings::Base64Escape(U("foo"), -1, &untouched, true);
  EXPECT_EQ(untouched, "keep");
}

TEST_CASE("Base64 decoding tolerates blanks, dots and a trailing newline") {
  struct Case {
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {"Zg==", true, "f"},
      {"Zg", true, "f"},
      {"Zg..", true, "f"},
      {"Zg=.", true, "f"},
      {" Z  g  =  = ", true, "f"},
      {"Zg==\n", true, "f"},
      {"Zm9v", true, "foo"},
      {"Zm9vYmFy", true, "foobar"},
      {"Zm9v\nYmFy\n", true, "foobar"},
      {" Z m 9 v Y m E = ", true, "fooba"},
      {"Zm8", true, "fo"},
      {"Zm8=", true, "fo"},
      {"", true, ""},
      {"   ", true, ""},
      {"Zg=", false, ""},
      {"Zg===", false, ""},
      {"Zm9v=", false, ""},
      {"Zg==x", false, ""},
      {"Z", false, ""},
      {"Zm9vY", false, ""},
      {"Zm9v!", false, ""},
      {"-_8=", false, ""},
      {std::string("Zg==\0garbage", 12), true, "f"},
      {std::string("Zm\09v", 5), true, "foo"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    std::string out = "junk";
    EXPECT_EQ(strings::Base64Unescape(c.in, &out), c.ok);
    EXPECT_EQ(out, c.out);
  }
}

TEST_CASE("Each Base64 decoder accepts only its own alphabet") {
  std::string out;
  EXPECT(strings::WebSafeBase64Unescape("Zg==", &out));
  EXPECT_EQ(out, "f");
  EXPECT(strings::WebSafeBase64Unescape("-_8=", &out));
  EXPECT_EQ(out, "\xfb\xff");
  EXPECT_FALSE(strings::WebSafeBase64Unescape("+/8=", &out));
  EXPECT(out.empty());
  EXPECT_FALSE(strings::Base64Unescape("-_8=", &out));
  EXPECT(strings::Base64Unescape("+/8=", &out));
  EXPECT_EQ(out, "\xfb\xff");
}

TEST_CASE("The buffer decoder reports the length or -1") {
  char buf[8];
  EXPECT_EQ(strings::WebSafeBase64Unescape("Zm9vYmFy", 8, buf, 8), 6);
  EXPECT_EQ(std::string(buf, 6), "foobar");
  EXPECT_EQ(strings::WebSafeBase64Unescape("Zm9vYmFy", 8, buf, 5), -1);
  EXPECT_EQ(strings::WebSafeBase64Unescape("Zm9vYg", 6, buf, 4), 4);
  EXPECT_EQ(strings::WebSafeBase64Unescape("Zm9vYg", 6, buf, 3), -1);
  EXPECT_EQ(strings::WebSafeBase64Unescape("Zg", -1, buf, 8), -1);
  EXPECT_EQ(strings::WebSafeBase64Unescape("Zg", 2, buf, -1), -1);
  EXPECT_EQ(strings::WebSafeBase64Unescape("Z!", 2, buf, 8), -1);
}

TEST_CASE("Base64 round-trips random bytes in both alphabets") {
  std::mt19937 rng(3);
  for (int n = 0; n < 200; ++n) {
    std::string bytes(static_cast<size_t>(n), '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    std::string text, back;
    strings::Base64Escape(bytes, &text);
    REQUIRE(strings::Base64Unescape(text, &back));
    REQUIRE_EQ(back, bytes);
    strings::WebSafeBase64Escape(bytes, &text);
    REQUIRE(strings::WebSafeBase64Unescape(text, &back));
    REQUIRE_EQ(back, bytes);
  }
}

TEST_CASE("CalculateBase64EscapedLen asserts its range") {
  EXPECT_DEATH(strings::CalculateBase64EscapedLen(-1, true), "input_len >= 0");
  EXPECT_DEATH(strings::CalculateBase64EscapedLen(ptrdiff_t{1} << 31, true),
               "len <= std::numeric_limits<int>::max()");
}

}  // namespace
