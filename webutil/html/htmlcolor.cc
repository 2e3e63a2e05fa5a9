#include "webutil/html/htmlcolor.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

struct KnownColor {
  const char* name;
  unsigned char rgb[3];
};

// The CSS colour keywords, sorted by name.
const KnownColor known_color_values[] = {
    {"aliceblue", {240, 248, 255}},
    {"antiquewhite", {250, 235, 215}},
    {"aqua", {0, 255, 255}},
    {"aquamarine", {127, 255, 212}},
    {"azure", {240, 255, 255}},
    {"beige", {245, 245, 220}},
    {"bisque", {255, 228, 196}},
    {"black", {0, 0, 0}},
    {"blanchedalmond", {255, 235, 205}},
    {"blue", {0, 0, 255}},
    {"blueviolet", {138, 43, 226}},
    {"brown", {165, 42, 42}},
    {"burlywood", {222, 184, 135}},
    {"cadetblue", {95, 158, 160}},
    {"chartreuse", {127, 255, 0}},
    {"chocolate", {210, 105, 30}},
    {"coral", {255, 127, 80}},
    {"cornflowerblue", {100, 149, 237}},
    {"cornsilk", {255, 248, 220}},
    {"crimson", {220, 20, 60}},
    {"cyan", {0, 255, 255}},
    {"darkblue", {0, 0, 139}},
    {"darkcyan", {0, 139, 139}},
    {"darkgoldenrod", {184, 134, 11}},
    {"darkgray", {169, 169, 169}},
    {"darkgreen", {0, 100, 0}},
    {"darkgrey", {169, 169, 169}},
    {"darkkhaki", {189, 183, 107}},
    {"darkmagenta", {139, 0, 139}},
    {"darkolivegreen", {85, 107, 47}},
    {"darkorange", {255, 140, 0}},
    {"darkorchid", {153, 50, 204}},
    {"darkred", {139, 0, 0}},
    {"darksalmon", {233, 150, 122}},
    {"darkseagreen", {143, 188, 143}},
    {"darkslateblue", {72, 61, 139}},
    {"darkslategray", {47, 79, 79}},
    {"darkslategrey", {47, 79, 79}},
    {"darkturquoise", {0, 206, 209}},
    {"darkviolet", {148, 0, 211}},
    {"deeppink", {255, 20, 147}},
    {"deepskyblue", {0, 191, 255}},
    {"dimgray", {105, 105, 105}},
    {"dimgrey", {105, 105, 105}},
    {"dodgerblue", {30, 144, 255}},
    {"firebrick", {178, 34, 34}},
    {"floralwhite", {255, 250, 240}},
    {"forestgreen", {34, 139, 34}},
    {"fuchsia", {255, 0, 255}},
    {"gainsboro", {220, 220, 220}},
    {"ghostwhite", {248, 248, 255}},
    {"gold", {255, 215, 0}},
    {"goldenrod", {218, 165, 32}},
    {"gray", {128, 128, 128}},
    {"green", {0, 128, 0}},
    {"greenyellow", {173, 255, 47}},
    {"grey", {128, 128, 128}},
    {"honeydew", {240, 255, 240}},
    {"hotpink", {255, 105, 180}},
    {"indianred", {205, 92, 92}},
    {"indigo", {75, 0, 130}},
    {"ivory", {255, 255, 240}},
    {"khaki", {240, 230, 140}},
    {"lavender", {230, 230, 250}},
    {"lavenderblush", {255, 240, 245}},
    {"lawngreen", {124, 252, 0}},
    {"lemonchiffon", {255, 250, 205}},
    {"lightblue", {173, 216, 230}},
    {"lightcoral", {240, 128, 128}},
    {"lightcyan", {224, 255, 255}},
    {"lightgoldenrodyellow", {250, 250, 210}},
    {"lightgray", {211, 211, 211}},
    {"lightgreen", {144, 238, 144}},
    {"lightgrey", {211, 211, 211}},
    {"lightpink", {255, 182, 193}},
    {"lightsalmon", {255, 160, 122}},
    {"lightseagreen", {32, 178, 170}},
    {"lightskyblue", {135, 206, 250}},
    {"lightslategray", {119, 136, 153}},
    {"lightslategrey", {119, 136, 153}},
    {"lightsteelblue", {176, 196, 222}},
    {"lightyellow", {255, 255, 224}},
    {"lime", {0, 255, 0}},
    {"limegreen", {50, 205, 50}},
    {"linen", {250, 240, 230}},
    {"magenta", {255, 0, 255}},
    {"maroon", {128, 0, 0}},
    {"mediumaquamarine", {102, 205, 170}},
    {"mediumblue", {0, 0, 205}},
    {"mediumorchid", {186, 85, 211}},
    {"mediumpurple", {147, 112, 219}},
    {"mediumseagreen", {60, 179, 113}},
    {"mediumslateblue", {123, 104, 238}},
    {"mediumspringgreen", {0, 250, 154}},
    {"mediumturquoise", {72, 209, 204}},
    {"mediumvioletred", {199, 21, 133}},
    {"midnightblue", {25, 25, 112}},
    {"mintcream", {245, 255, 250}},
    {"mistyrose", {255, 228, 225}},
    {"moccasin", {255, 228, 181}},
    {"navajowhite", {255, 222, 173}},
    {"navy", {0, 0, 128}},
    {"oldlace", {253, 245, 230}},
    {"olive", {128, 128, 0}},
    {"olivedrab", {107, 142, 35}},
    {"orange", {255, 165, 0}},
    {"orangered", {255, 69, 0}},
    {"orchid", {218, 112, 214}},
    {"palegoldenrod", {238, 232, 170}},
    {"palegreen", {152, 251, 152}},
    {"paleturquoise", {175, 238, 238}},
    {"palevioletred", {219, 112, 147}},
    {"papayawhip", {255, 239, 213}},
    {"peachpuff", {255, 218, 185}},
    {"peru", {205, 133, 63}},
    {"pink", {255, 192, 203}},
    {"plum", {221, 160, 221}},
    {"powderblue", {176, 224, 230}},
    {"purple", {128, 0, 128}},
    {"red", {255, 0, 0}},
    {"rosybrown", {188, 143, 143}},
    {"royalblue", {65, 105, 225}},
    {"saddlebrown", {139, 69, 19}},
    {"salmon", {250, 128, 114}},
    {"sandybrown", {244, 164, 96}},
    {"seagreen", {46, 139, 87}},
    {"seashell", {255, 245, 238}},
    {"sienna", {160, 82, 45}},
    {"silver", {192, 192, 192}},
    {"skyblue", {135, 206, 235}},
    {"slateblue", {106, 90, 205}},
    {"slategray", {112, 128, 144}},
    {"slategrey", {112, 128, 144}},
    {"snow", {255, 250, 250}},
    {"springgreen", {0, 255, 127}},
    {"steelblue", {70, 130, 180}},
    {"tan", {210, 180, 140}},
    {"teal", {0, 128, 128}},
    {"thistle", {216, 191, 216}},
    {"tomato", {255, 99, 71}},
    {"turquoise", {64, 224, 208}},
    {"violet", {238, 130, 238}},
    {"wheat", {245, 222, 179}},
    {"white", {255, 255, 255}},
    {"whitesmoke", {245, 245, 245}},
    {"yellow", {255, 255, 0}},
    {"yellowgreen", {154, 205, 50}},
};
static_assert(sizeof(known_color_values) / sizeof(known_color_values[0]) ==
              HtmlColor::kNumKnownColors);

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

int TwoXDigitsToNum(StringPiece s) { return HexValue(s[0]) * 16 + HexValue(s[1]); }

const unsigned char* GetKnownColorValue(StringPiece name) {
  char lower[24];
  if (name.size() < 3 || static_cast<size_t>(name.size()) >= sizeof(lower)) return nullptr;
  for (size_t i = 0; i < static_cast<size_t>(name.size()); ++i) {
    char c = name[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  lower[name.size()] = '\0';
  const KnownColor* end = known_color_values + HtmlColor::kNumKnownColors;
  const KnownColor* it = std::lower_bound(
      known_color_values, end, lower,
      [](const KnownColor& k, const char* n) { return strcmp(k.name, n) < 0; });
  return it != end && strcmp(it->name, lower) == 0 ? it->rgb : nullptr;
}

bool HSLtoRGB(double h, double s, double l, unsigned char* r, unsigned char* g,
              unsigned char* b) {
  if (!(h >= 0 && h < 1 && s >= 0 && s <= 1 && l >= 0 && l <= 1)) return false;
  const double c = (1 - fabs(2 * l - 1)) * s;
  const double m = l - c / 2;
  const double h6 = 6 * h;
  const double x = c * (1 - fabs(fmod(h6, 2) - 1));
  const unsigned char p = static_cast<unsigned char>(static_cast<int>(floor((c + m) * 255 + 0.5)));
  const unsigned char q = static_cast<unsigned char>(static_cast<int>(floor((x + m) * 255 + 0.5)));
  const unsigned char z = static_cast<unsigned char>(static_cast<int>(floor(m * 255 + 0.5)));
  unsigned char rgb[3];
  if (h6 < 1) {
    rgb[0] = p, rgb[1] = q, rgb[2] = z;
  } else if (h6 < 2) {
    rgb[0] = q, rgb[1] = p, rgb[2] = z;
  } else if (h6 < 3) {
    rgb[0] = z, rgb[1] = p, rgb[2] = q;
  } else if (h6 < 4) {
    rgb[0] = z, rgb[1] = q, rgb[2] = p;
  } else if (h6 < 5) {
    rgb[0] = q, rgb[1] = z, rgb[2] = p;
  } else {
    rgb[0] = p, rgb[1] = z, rgb[2] = q;
  }
  *r = rgb[0], *g = rgb[1], *b = rgb[2];
  return true;
}

void RGBtoHSL(const HtmlColor& color, double* h, double* s, double* l) {
  const int r = color.r(), g = color.g(), b = color.b();
  const int max = std::max({r, g, b});
  const int min = std::min({r, g, b});
  const double d = max - min;
  double hue = 0;
  if (max != min) {
    const double dr = (max - r) / d, dg = (max - g) / d, db = (max - b) / d;
    if (r == max) {
      hue = (db - dg) / 6;
    } else if (g == max) {
      hue = (2 + dr - db) / 6;
    } else {
      hue = (4 + dg - dr) / 6;
    }
    if (hue < 0) hue += 1;
    if (hue >= 1) hue -= 1;
  }
  *h = hue;
  *l = 0.5 * (max + min) / 255;
  if (max == 0 || min == 255) {
    *s = 0;
  } else if (max + min <= 255) {
    *s = d / (max + min);
  } else {
    *s = d / (510 - max - min);
  }
}

double HSLDistance(double h1, double s1, double l1, double h2, double s2, double l2) {
  const double c1 = l1 <= 0.5 ? s1 * l1 : s1 * (1 - l1);
  const double c2 = l2 <= 0.5 ? s2 * l2 : s2 * (1 - l2);
  const double pi = 3.141592653589793;
  return (l1 - l2) * (l1 - l2) + c1 * c1 + c2 * c2 - 2 * c1 * c2 * cos(2 * pi * (h1 - h2));
}

}  // namespace

void HtmlColor::SetValueFromStr(StringPiece text) {
  if (!text.empty() && text[0] == '#') {
    SetValueFromHexStr(text.substr(1));
    return;
  }
  SetValueFromName(text);
  if (IsDefined()) return;
  if (text.size() == 6) {
    SetValueFromHexStr(text);
    if (!IsDefined()) SetBadNameValue();
  }
}

void HtmlColor::SetValueFromHexStr(StringPiece digits) {
  if (digits.size() != 3 && digits.size() != 6) {
    SetBadHexValue();
    return;
  }
  for (char c : digits) {
    if (!IsHexDigit(c)) {
      SetBadHexValue();
      return;
    }
  }
  char six[6];
  if (digits.size() == 3) {
    for (int i = 0; i < 3; ++i) six[2 * i] = six[2 * i + 1] = digits[i];
  } else {
    memcpy(six, digits.data(), 6);
  }
  r_ = TwoXDigitsToNum(StringPiece(six, 2));
  g_ = TwoXDigitsToNum(StringPiece(six + 2, 2));
  b_ = TwoXDigitsToNum(StringPiece(six + 4, 2));
  code_ = kGoodColorValue;
}

void HtmlColor::SetValueFromName(StringPiece name) {
  const unsigned char* rgb = GetKnownColorValue(name);
  if (rgb == nullptr) {
    SetBadNameValue();
    return;
  }
  SetValueFromRGB(rgb[0], rgb[1], rgb[2]);
}

void HtmlColor::SetValueFromRGB(unsigned char r, unsigned char g, unsigned char b) {
  r_ = r;
  g_ = g;
  b_ = b;
  code_ = kGoodColorValue;
}

void HtmlColor::SetValueFromHSL(double h, double s, double l) {
  unsigned char r, g, b;
  if (HSLtoRGB(h, s, l, &r, &g, &b)) {
    SetValueFromRGB(r, g, b);
  } else {
    SetBadHslValue();
  }
}

std::string HtmlColor::ToString() const {
  char buf[8];
  snprintf(buf, sizeof(buf), "#%02x%02x%02x", r_, g_, b_);
  return buf;
}

bool HtmlColor::Equals(const HtmlColor& other) const {
  if (IsDefined() != other.IsDefined()) return false;
  if (!IsDefined()) return true;
  return rgb() == other.rgb();
}

bool HtmlColor::GetValueInHSL(double* h, double* s, double* l) const {
  if (!IsDefined()) return false;
  RGBtoHSL(*this, h, s, l);
  return true;
}

bool HtmlColor::IsSimilarInHSL(const HtmlColor& other, double threshold) const {
  double h1, s1, l1, h2, s2, l2;
  RGBtoHSL(*this, &h1, &s1, &l1);
  RGBtoHSL(other, &h2, &s2, &l2);
  return threshold >= HSLDistance(h1, s1, l1, h2, s2, l2);
}

int HtmlColor::Luminance() const {
  if (!IsDefined()) return 0;
  return static_cast<int>((0.3f * r_ + 0.59f * g_) + 0.11f * b_);
}

void HtmlColor::BlendWithColor(float weight, const HtmlColor& other) {
  if (!IsDefined() || weight < 0 || weight > 1) return;
  r_ = static_cast<unsigned char>(static_cast<int>(weight * r_ + (1 - weight) * other.r_));
  g_ = static_cast<unsigned char>(static_cast<int>(weight * g_ + (1 - weight) * other.g_));
  b_ = static_cast<unsigned char>(static_cast<int>(weight * b_ + (1 - weight) * other.b_));
}

void HtmlColor::Lighten(float amount) {
  BlendWithColor(static_cast<float>(1.0 - amount), HtmlColor("ffffff"));
}

void HtmlColor::Darken(float amount) {
  BlendWithColor(static_cast<float>(1.0 - amount), HtmlColor("000000"));
}

void HtmlColor::Desaturate(float amount) {
  if (!IsDefined() || amount < 0 || amount > 1) return;
  const unsigned char y = static_cast<unsigned char>(Luminance());
  BlendWithColor(static_cast<float>(1.0 - amount), HtmlColor(y, y, y));
}

std::string HtmlColorUtils::MaybeConvertToCssShorthand(const HtmlColor& color) {
  static const struct {
    unsigned char r, g, b;
    const char* name;
  } kNamed[] = {{0, 0, 128, "navy"},      {0, 128, 0, "green"},    {0, 128, 128, "teal"},
                {128, 0, 0, "maroon"},    {128, 0, 128, "purple"}, {128, 128, 0, "olive"},
                {128, 128, 128, "gray"},  {192, 192, 192, "silver"}, {255, 0, 0, "red"}};
  for (const auto& n : kNamed) {
    if (color.r() == n.r && color.g() == n.g && color.b() == n.b) return n.name;
  }
  const int r = color.r(), g = color.g(), b = color.b();
  if (r >> 4 == (r & 15) && g >> 4 == (g & 15) && b >> 4 == (b & 15)) {
    char buf[5];
    snprintf(buf, sizeof(buf), "#%01x%01x%01x", r & 15, g & 15, b & 15);
    return buf;
  }
  return color.ToString();
}

std::string HtmlColorUtils::MaybeConvertToCssShorthand(StringPiece text) {
  HtmlColor color(text);
  const std::string original(text.data(), text.size());
  if (!color.IsDefined()) return original;
  std::string shorthand = MaybeConvertToCssShorthand(color);
  return shorthand.size() < original.size() ? shorthand : original;
}
