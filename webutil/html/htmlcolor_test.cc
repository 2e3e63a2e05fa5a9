#include "webutil/html/htmlcolor.h"

#include <math.h>

#include <string>

#include "testing/test.h"

namespace {

TEST_CASE("colour texts parse to a triple or a validity code") {
  struct Case {
    const char* text;
    unsigned char code;
    int rgb;
  };
  const Case kCases[] = {
      {"#FFF", HtmlColor::kGoodColorValue, 0xffffff},
      {"#fff", HtmlColor::kGoodColorValue, 0xffffff},
      {"fff", HtmlColor::kBadColorName, 0},
      {"FF0000", HtmlColor::kGoodColorValue, 0xff0000},
      {"GG0000", HtmlColor::kBadColorName, 0},
      {"#GG0000", HtmlColor::kBadColorHex, 0},
      {"#12345", HtmlColor::kBadColorHex, 0},
      {"", HtmlColor::kBadColorName, 0},
      {"#", HtmlColor::kBadColorHex, 0},
      {"RED", HtmlColor::kGoodColorValue, 0xff0000},
      {"Red", HtmlColor::kGoodColorValue, 0xff0000},
      {" red", HtmlColor::kBadColorName, 0},
      {"grey", HtmlColor::kGoodColorValue, 0x808080},
      {"gray", HtmlColor::kGoodColorValue, 0x808080},
      {"rebeccapurple", HtmlColor::kBadColorName, 0},
      {"transparent", HtmlColor::kBadColorName, 0},
      {"LightGoldenrodYellow", HtmlColor::kGoodColorValue, 0xfafad2},
      {"aliceblue", HtmlColor::kGoodColorValue, 0xf0f8ff},
      {"yellowgreen", HtmlColor::kGoodColorValue, 0x9acd32},
      {"darkslategrey", HtmlColor::kGoodColorValue, 0x2f4f4f},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.text);
    HtmlColor color{StringPiece(c.text)};
    EXPECT_EQ(color.validity(), c.code);
    EXPECT_EQ(color.rgb(), c.rgb);
  }
  EXPECT_EQ(HtmlColor(StringPiece("#abc")).ToString(), "#aabbcc");
  EXPECT_EQ(HtmlColor(StringPiece("nonsense")).ToString(), "#000000");
}

TEST_CASE("HSL conversions both ways") {
  struct Case {
    double h, s, l;
    bool ok;
    int rgb;
  };
  const Case kCases[] = {
      {1.0, 1, 0.5, false, 0},      {0, 1, 0.5, true, 0xff0000}, {0.5, 1, 0.5, true, 0x00ffff},
      {0, 0, 0.5, true, 0x808080},  {0, 1.5, 0.5, false, 0},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.h);
    HtmlColor color(0, 0, 0);
    color.SetValueFromHSL(c.h, c.s, c.l);
    EXPECT_EQ(color.IsDefined(), c.ok);
    EXPECT_EQ(color.rgb(), c.rgb);
  }
  struct Back {
    int r, g, b;
    double h, s, l;
  };
  const Back kBack[] = {{255, 0, 0, 0, 1, 0.5},
                        {255, 255, 255, 0, 0, 1},
                        {0, 0, 0, 0, 0, 0},
                        {128, 128, 128, 0, 0, 128.0 / 255}};
  for (const Back& b : kBack) {
    double h, s, l;
    REQUIRE(HtmlColor(b.r, b.g, b.b).GetValueInHSL(&h, &s, &l));
    EXPECT(fabs(h - b.h) < 1e-12);
    EXPECT(fabs(s - b.s) < 1e-12);
    EXPECT(fabs(l - b.l) < 1e-12);
  }
  double h = 7;
  EXPECT_FALSE(HtmlColor(StringPiece("bad")).GetValueInHSL(&h, &h, &h));
  EXPECT_EQ(h, 7);
  EXPECT(HtmlColor(StringPiece("red")).IsSimilarInHSL(HtmlColor(250, 0, 0), 0.001));
  EXPECT_FALSE(HtmlColor(StringPiece("red")).IsSimilarInHSL(HtmlColor(0, 0, 255), 0.1));
}

TEST_CASE("adjustments blend towards white, black or grey") {
  HtmlColor black(0, 0, 0);
  black.Lighten(0.5);
  EXPECT_EQ(black.rgb(), 0x7f7f7f);
  HtmlColor c(StringPiece("teal"));
  c.Darken(1);
  EXPECT_EQ(c.rgb(), 0);
  HtmlColor same(StringPiece("teal"));
  same.Lighten(1.5);
  EXPECT_EQ(same.rgb(), 0x008080);
  HtmlColor red(StringPiece("red"));
  red.Desaturate(1);
  EXPECT_EQ(red.rgb(), 0x4c4c4c);
  EXPECT_EQ(HtmlColor(255, 255, 255).Luminance(), 255);
  EXPECT_EQ(HtmlColor(0, 255, 0).Luminance(), 150);
  EXPECT_EQ(HtmlColor(0, 0, 255).Luminance(), 28);
  HtmlColor bad_hex(StringPiece("#x"));
  HtmlColor bad_name(StringPiece("x"));
  EXPECT(bad_hex.Equals(bad_name));
  EXPECT_FALSE(bad_hex.Equals(black));
}

TEST_CASE("the CSS shorthand is used only when shorter") {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case kCases[] = {
      {"#FF0000", "red"},   {"red", "red"},         {"RED", "RED"},
      {"white", "#fff"},    {"fuchsia", "#f0f"},    {"#123456", "#123456"},
      {"#AABBCC", "#abc"},  {"no colour", "no colour"}, {"#c0c0c0", "silver"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    EXPECT_EQ(HtmlColorUtils::MaybeConvertToCssShorthand(StringPiece(c.in)), c.out);
  }
}

}  // namespace
