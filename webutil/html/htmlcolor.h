// HtmlColor: a colour as written in HTML and CSS attribute values: a
// hexadecimal triple ("#fff", "#ff0000", or six digits without "#") or one
// of the 147 CSS colour keywords. It keeps an 8-bit RGB triple and a
// validity code, converts to and from HSL, compares, lightens, darkens,
// desaturates and blends, and prints as "#rrggbb". HtmlColorUtils writes a
// colour in its shortest CSS form.
//
//   HtmlColor c("Fuchsia");
//   HtmlColorUtils::MaybeConvertToCssShorthand(c);  // "#f0f"
//
// A plain value; failures show only in the validity code (the channels
// are then 0). Thread-compatible; the keyword table is constant.
#ifndef WEBUTIL_HTML_HTMLCOLOR_H_
#define WEBUTIL_HTML_HTMLCOLOR_H_

#include <string>

#include "strings/stringpiece.h"

class HtmlColor {
 public:
  static const unsigned char kGoodColorValue = 0;
  static const unsigned char kBadColorName = 1;
  static const unsigned char kBadColorHex = 2;
  static const unsigned char kBadColorHsl = 3;
  static const int kNumKnownColors = 147;

  explicit HtmlColor(StringPiece text) { SetValueFromStr(text); }
  HtmlColor(const char* text, int len) { SetValueFromStr(StringPiece(text, len)); }
  HtmlColor(unsigned char r, unsigned char g, unsigned char b) { SetValueFromRGB(r, g, b); }

  // "#" and 3 or 6 hex digits, a keyword, or 6 hex digits without "#".
  void SetValueFromStr(StringPiece text);
  void SetValueFromHexStr(StringPiece digits);
  void SetValueFromName(StringPiece name);
  void SetValueFromRGB(unsigned char r, unsigned char g, unsigned char b);
  // 0 <= h < 1, 0 <= s <= 1, 0 <= l <= 1; else kBadColorHsl.
  void SetValueFromHSL(double h, double s, double l);
  void SetBadHexValue() { SetBad(kBadColorHex); }
  void SetBadNameValue() { SetBad(kBadColorName); }
  void SetBadHslValue() { SetBad(kBadColorHsl); }

  bool IsDefined() const { return code_ == kGoodColorValue; }
  unsigned char validity() const { return code_; }
  int r() const { return r_; }
  int g() const { return g_; }
  int b() const { return b_; }
  int rgb() const { return r_ * 65536 + g_ * 256 + b_; }
  std::string ToString() const;
  // Undefined colours equal each other, whatever their codes.
  bool Equals(const HtmlColor& other) const;
  bool GetValueInHSL(double* h, double* s, double* l) const;
  // threshold is compared with the squared distance in the HSL cone.
  bool IsSimilarInHSL(const HtmlColor& other, double threshold) const;
  int Luminance() const;

  // weight * this + (1 - weight) * other; nothing for an undefined colour
  // or a weight outside 0..1.
  void BlendWithColor(float weight, const HtmlColor& other);
  void Lighten(float amount);
  void Darken(float amount);
  void Desaturate(float amount);

 private:
  void SetBad(unsigned char code) {
    r_ = g_ = b_ = 0;
    code_ = code;
  }

  unsigned char r_ = 0;
  unsigned char g_ = 0;
  unsigned char b_ = 0;
  unsigned char code_ = kBadColorName;
};

class HtmlColorUtils {
 public:
  // A name for nine colours whose name is shortest, else "#rgb" when the
  // digit pairs repeat, else ToString().
  static std::string MaybeConvertToCssShorthand(const HtmlColor& color);
  // The shorthand when the text is a colour and the shorthand is strictly
  // shorter; otherwise the text as it came.
  static std::string MaybeConvertToCssShorthand(StringPiece text);
};

#endif  // WEBUTIL_HTML_HTMLCOLOR_H_
