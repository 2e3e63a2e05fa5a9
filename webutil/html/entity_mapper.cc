#include "webutil/html/entity_mapper.h"

#include <stdint.h>

namespace webutil {
namespace html {
namespace {

constexpr HtmlEntity kEntities[] = {
    // HTML 4.01, Latin-1 (U+00A0 to U+00FF in order).
    {"nbsp", 160}, {"iexcl", 161}, {"cent", 162}, {"pound", 163}, {"curren", 164},
    {"yen", 165}, {"brvbar", 166}, {"sect", 167}, {"uml", 168}, {"copy", 169},
    {"ordf", 170}, {"laquo", 171}, {"not", 172}, {"shy", 173}, {"reg", 174},
    {"macr", 175}, {"deg", 176}, {"plusmn", 177}, {"sup2", 178}, {"sup3", 179},
    {"acute", 180}, {"micro", 181}, {"para", 182}, {"middot", 183}, {"cedil", 184},
    {"sup1", 185}, {"ordm", 186}, {"raquo", 187}, {"frac14", 188}, {"frac12", 189},
    {"frac34", 190}, {"iquest", 191}, {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},
    {"Atilde", 195}, {"Auml", 196}, {"Aring", 197}, {"AElig", 198}, {"Ccedil", 199},
    {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203}, {"Igrave", 204},
    {"Iacute", 205}, {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209},
    {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214},
    {"times", 215}, {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},
    {"Uuml", 220}, {"Yacute", 221}, {"THORN", 222}, {"szlig", 223}, {"agrave", 224},
    {"aacute", 225}, {"acirc", 226}, {"atilde", 227}, {"auml", 228}, {"aring", 229},
    {"aelig", 230}, {"ccedil", 231}, {"egrave", 232}, {"eacute", 233}, {"ecirc", 234},
    {"euml", 235}, {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239},
    {"eth", 240}, {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244},
    {"otilde", 245}, {"ouml", 246}, {"divide", 247}, {"oslash", 248}, {"ugrave", 249},
    {"uacute", 250}, {"ucirc", 251}, {"uuml", 252}, {"yacute", 253}, {"thorn", 254},
    {"yuml", 255},
    // HTML 4.01, symbols and Greek letters.
    {"fnof", 402},
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917},
    {"Zeta", 918}, {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922},
    {"Lambda", 923}, {"Mu", 924}, {"Nu", 925}, {"Xi", 926}, {"Omicron", 927},
    {"Pi", 928}, {"Rho", 929}, {"Sigma", 931}, {"Tau", 932}, {"Upsilon", 933},
    {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949},
    {"zeta", 950}, {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954},
    {"lambda", 955}, {"mu", 956}, {"nu", 957}, {"xi", 958}, {"omicron", 959},
    {"pi", 960}, {"rho", 961}, {"sigmaf", 962}, {"sigma", 963}, {"tau", 964},
    {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968}, {"omega", 969},
    {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    {"bull", 8226}, {"hellip", 8230}, {"prime", 8242}, {"Prime", 8243}, {"oline", 8254},
    {"frasl", 8260},
    {"weierp", 8472}, {"image", 8465}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501},
    {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596},
    {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659},
    {"hArr", 8660},
    {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711},
    {"isin", 8712}, {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721},
    {"minus", 8722}, {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734},
    {"ang", 8736}, {"and", 8743}, {"or", 8744}, {"cap", 8745}, {"cup", 8746},
    {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773}, {"asymp", 8776},
    {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834},
    {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901},
    {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001},
    {"rang", 9002}, {"loz", 9674},
    {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830},
    // HTML 4.01, markup-significant and internationalization characters.
    {"quot", 34}, {"amp", 38}, {"lt", 60}, {"gt", 62},
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376},
    {"circ", 710}, {"tilde", 732},
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205},
    {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216},
    {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222},
    {"dagger", 8224}, {"Dagger", 8225}, {"permil", 8240}, {"lsaquo", 8249},
    {"rsaquo", 8250}, {"euro", 8364},
    // Further names.
    {"QUOT", 0x22}, {"AMP", 0x26}, {"apos", 0x27}, {"ast", 0x2A}, {"LT", 0x3C},
    {"GT", 0x3E}, {"Dot", 0xA8}, {"angst", 0xC5}, {"amacr", 0x101}, {"Abreve", 0x102},
    {"abreve", 0x103}, {"Aogon", 0x104}, {"aogon", 0x105}, {"Cacute", 0x106},
    {"cacute", 0x107}, {"Ccirc", 0x108}, {"ccirc", 0x109}, {"Ccaron", 0x10C},
    {"ccaron", 0x10D}, {"Dcaron", 0x10E}, {"dcaron", 0x10F}, {"Dstrok", 0x110},
    {"dstrok", 0x111}, {"Emacr", 0x112}, {"emacr", 0x113}, {"Edot", 0x116},
    {"edot", 0x117}, {"Eogon", 0x118}, {"eogon", 0x119}, {"Ecaron", 0x11A},
    {"ecaron", 0x11B}, {"Gbreve", 0x11E}, {"gbreve", 0x11F}, {"Itilde", 0x128},
    {"itilde", 0x129}, {"Imacr", 0x12A}, {"imacr", 0x12B}, {"Idot", 0x130},
    {"inodot", 0x131}, {"Kcedil", 0x136}, {"kcedil", 0x137}, {"Lacute", 0x139},
    {"lacute", 0x13A}, {"Lcaron", 0x13D}, {"lcaron", 0x13E}, {"Lstrok", 0x141},
    {"lstrok", 0x142}, {"Nacute", 0x143}, {"nacute", 0x144}, {"Ncedil", 0x145},
    {"ncedil", 0x146}, {"Ncaron", 0x147}, {"ncaron", 0x148}, {"Omacr", 0x14C},
    {"omacr", 0x14D}, {"Odblac", 0x150}, {"odblac", 0x151}, {"Racute", 0x154},
    {"racute", 0x155}, {"Rcaron", 0x158}, {"rcaron", 0x159}, {"Sacute", 0x15A},
    {"sacute", 0x15B}, {"Scirc", 0x15C}, {"scirc", 0x15D}, {"Scedil", 0x15E},
    {"scedil", 0x15F}, {"Tcaron", 0x164}, {"tcaron", 0x165}, {"Umacr", 0x16A},
    {"umacr", 0x16B}, {"Uring", 0x16E}, {"uring", 0x16F}, {"Udblac", 0x170},
    {"udblac", 0x171}, {"Ycirc", 0x176}, {"ycirc", 0x177}, {"Zacute", 0x179},
    {"zacute", 0x17A}, {"Zdot", 0x17B}, {"zdot", 0x17C}, {"Zcaron", 0x17D},
    {"zcaron", 0x17E}, {"gacute", 0x1F5}, {"caron", 0x2C7}, {"Breve", 0x2D8},
    {"breve", 0x2D8}, {"dot", 0x2D9}, {"ogon", 0x2DB}, {"dash", 0x2010},
    {"endash", 0x2013}, {"emdash", 0x2014}, {"odot", 0x2299},
};
static_assert(sizeof(kEntities) / sizeof(kEntities[0]) == EntityMapper::kNumEntities);

constexpr int kSlots = 1024;  // a power of two, under a third full
constexpr uint16_t kEmpty = 0xFFFF;

constexpr uint32_t Hash(const char* s, unsigned int len) {
  uint32_t h = 2166136261u;
  for (unsigned int i = 0; i < len; ++i) {
    h ^= static_cast<unsigned char>(s[i]);
    h *= 16777619u;
  }
  return h ^ (h >> 15);
}

constexpr unsigned int Length(const char* s) {
  unsigned int n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

struct Slots {
  uint16_t index[kSlots];
};

// Open addressing with linear probing, laid out by the compiler.
constexpr Slots BuildSlots() {
  Slots slots{};
  for (int i = 0; i < kSlots; ++i) slots.index[i] = kEmpty;
  for (int e = 0; e < EntityMapper::kNumEntities; ++e) {
    uint32_t h = Hash(kEntities[e].name, Length(kEntities[e].name)) & (kSlots - 1);
    while (slots.index[h] != kEmpty) h = (h + 1) & (kSlots - 1);
    slots.index[h] = static_cast<uint16_t>(e);
  }
  return slots;
}

constexpr Slots kSlotTable = BuildSlots();

}  // namespace

const HtmlEntity* EntityMapper::Lookup(const char* name, unsigned int len) {
  if (len < 2 || len > 8) return nullptr;
  uint32_t h = Hash(name, len) & (kSlots - 1);
  for (;;) {
    uint16_t e = kSlotTable.index[h];
    if (e == kEmpty) return nullptr;
    const char* candidate = kEntities[e].name;
    unsigned int i = 0;
    while (i < len && candidate[i] != '\0' && candidate[i] == name[i]) ++i;
    if (i == len && candidate[len] == '\0') return &kEntities[e];
    h = (h + 1) & (kSlots - 1);
  }
}

const HtmlEntity* EntityMapper::Table() { return kEntities; }

}  // namespace html
}  // namespace webutil
