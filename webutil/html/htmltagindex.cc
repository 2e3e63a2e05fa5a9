#include "webutil/html/htmltagindex.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <string>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "webutil/html/htmltagenum.h"

namespace {

struct BuiltinName {
  const char* name;  // lower case
  int tag;
};

// The names matched by FindHtmlTag: the lower-cased display names of the
// real tags, and "!--".
constexpr BuiltinName kBuiltinNames[] = {
    {"a", 1},
    {"abbr", 2},
    {"acronym", 3},
    {"address", 4},
    {"applet", 5},
    {"area", 6},
    {"b", 7},
    {"base", 8},
    {"basefont", 9},
    {"bdo", 10},
    {"big", 11},
    {"blockquote", 12},
    {"body", 13},
    {"br", 14},
    {"button", 15},
    {"caption", 16},
    {"center", 17},
    {"cite", 18},
    {"code", 19},
    {"col", 20},
    {"colgroup", 21},
    {"dd", 22},
    {"del", 23},
    {"dfn", 24},
    {"dir", 25},
    {"div", 26},
    {"dl", 27},
    {"dt", 28},
    {"em", 29},
    {"fieldset", 30},
    {"font", 31},
    {"form", 32},
    {"frame", 33},
    {"frameset", 34},
    {"h1", 35},
    {"h2", 36},
    {"h3", 37},
    {"h4", 38},
    {"h5", 39},
    {"h6", 40},
    {"head", 41},
    {"hr", 42},
    {"html", 43},
    {"i", 44},
    {"iframe", 45},
    {"img", 46},
    {"input", 47},
    {"ins", 48},
    {"isindex", 49},
    {"kbd", 50},
    {"label", 51},
    {"legend", 52},
    {"li", 53},
    {"link", 54},
    {"map", 55},
    {"menu", 56},
    {"meta", 57},
    {"noframes", 58},
    {"noscript", 59},
    {"object", 60},
    {"ol", 61},
    {"optgroup", 62},
    {"option", 63},
    {"p", 64},
    {"param", 65},
    {"pre", 66},
    {"q", 67},
    {"s", 68},
    {"samp", 69},
    {"script", 70},
    {"select", 71},
    {"small", 72},
    {"span", 73},
    {"strike", 74},
    {"strong", 75},
    {"style", 76},
    {"sub", 77},
    {"sup", 78},
    {"table", 79},
    {"tbody", 80},
    {"td", 81},
    {"textarea", 82},
    {"tfoot", 83},
    {"th", 84},
    {"thead", 85},
    {"title", 86},
    {"tr", 87},
    {"tt", 88},
    {"u", 89},
    {"ul", 90},
    {"var", 91},
    {"!--", 93},
    {"blink", 94},
    {"embed", 95},
    {"marquee", 96},
    {"nobr", 97},
    {"wbr", 98},
    {"bgsound", 99},
    {"image", 100},
    {"listing", 101},
    {"noembed", 102},
    {"plaintext", 103},
    {"spacer", 104},
    {"xmp", 105},
    {"ilayer", 106},
    {"keygen", 107},
    {"layer", 108},
    {"multicol", 109},
    {"nolayer", 110},
    {"server", 111},
    {"noindex", 113},
    {"article", 115},
    {"aside", 116},
    {"audio", 117},
    {"bdi", 118},
    {"canvas", 119},
    {"command", 120},
    {"datalist", 121},
    {"details", 122},
    {"figcaption", 123},
    {"figure", 124},
    {"footer", 125},
    {"header", 126},
    {"hgroup", 127},
    {"mark", 128},
    {"meter", 129},
    {"nav", 130},
    {"output", 131},
    {"progress", 132},
    {"rp", 133},
    {"rt", 134},
    {"ruby", 135},
    {"section", 136},
    {"source", 137},
    {"summary", 138},
    {"time", 139},
    {"track", 140},
    {"video", 141},
    {"data", 142},
    {"main", 143},
    {"rb", 144},
    {"rtc", 145},
    {"template", 146},
};
constexpr int kNumBuiltins = sizeof(kBuiltinNames) / sizeof(kBuiltinNames[0]);
constexpr int kMaxBuiltinLength = 10;

constexpr int Length(const char* s) {
  int n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A built-in name packed little-endian: its first eight bytes in head, the
// rest in tail, and a bit per byte that is not a letter.
struct Packed {
  uint64 head;
  uint32 tail;
  uint16 non_letters;
  uint8 len;
  uint8 tag;
};

constexpr bool operator<(const Packed& a, const Packed& b) {
  if (a.len != b.len) return a.len < b.len;
  if (a.head != b.head) return a.head < b.head;
  return a.tail < b.tail;
}

constexpr Packed Pack(const char* s, int tag) {
  Packed p{0, 0, 0, static_cast<uint8>(Length(s)), static_cast<uint8>(tag)};
  for (int i = 0; i < p.len; ++i) {
    const uint64 byte = static_cast<unsigned char>(s[i]);
    if (i < 8) {
      p.head |= byte << (8 * i);
    } else {
      p.tail |= static_cast<uint32>(byte << (8 * (i - 8)));
    }
    if (!IsLetter(s[i])) p.non_letters |= static_cast<uint16>(1u << i);
  }
  return p;
}

// The packed names sorted by length, then words, and where each length's
// run begins.
struct Table {
  std::array<Packed, kNumBuiltins> entries;
  std::array<int, kMaxBuiltinLength + 2> begin;
};

constexpr Table BuildTable() {
  Table t{};
  for (int i = 0; i < kNumBuiltins; ++i) {
    t.entries[i] = Pack(kBuiltinNames[i].name, kBuiltinNames[i].tag);
  }
  std::sort(t.entries.begin(), t.entries.end());
  int i = 0;
  for (int len = 0; len <= kMaxBuiltinLength + 1; ++len) {
    while (i < kNumBuiltins && t.entries[i].len < len) ++i;
    t.begin[len] = i;
  }
  return t;
}

constexpr Table kTable = BuildTable();

// Up to eight bytes of s packed little-endian.
uint64 Load(const char* s, int n) {
  uint64 word = 0;
  memcpy(&word, s, static_cast<size_t>(n));
  return word;
}

// The low n bytes of a mask.
uint64 WidthMask(int n) { return n >= 8 ? ~uint64{0} : (uint64{1} << (8 * n)) - 1; }

}  // namespace

HtmlTagIndex::HtmlTagIndex() { SetCaseSensitive(false); }

HtmlTagIndex::~HtmlTagIndex() = default;

void HtmlTagIndex::SetCaseSensitive(bool case_sensitive) {
  CHECK(!case_sensitive_fixed_);
  case_sensitive_ = case_sensitive;
  const uint64 fold = case_sensitive ? 0 : 0x2020202020202020ULL;
  for (int i = 0; i < 4; ++i) {
    case_mask_32_[i] = static_cast<uint32>(fold & WidthMask(i + 1));
    case_mask_64_[i] = fold & WidthMask(i + 5);
  }
}

int HtmlTagIndex::FindHtmlTag(const char* name, int len) const {
  if (len == 0) return kHtmlTagZeroLength;
  if (len > 0 && len <= kMaxBuiltinLength) {
    // Names of up to four bytes are one 32-bit word, of five to eight one
    // 64-bit word, longer ones eight bytes and a tail; letters fold case
    // through the masks, other bytes are checked exactly below.
    uint64 head;
    uint32 tail = 0;
    if (len <= 4) {
      head = static_cast<uint32>(Load(name, len)) | case_mask_32_[len - 1];
    } else if (len <= 8) {
      head = Load(name, len) | case_mask_64_[len - 5];
    } else {
      head = Load(name, 8) | case_mask_64_[3];
      tail = static_cast<uint32>(Load(name + 8, len - 8)) | case_mask_32_[len - 9];
    }
    const Packed* first = kTable.entries.data() + kTable.begin[len];
    const Packed* last = kTable.entries.data() + kTable.begin[len + 1];
    const Packed key{head, tail, 0, static_cast<uint8>(len), 0};
    const Packed* it = std::lower_bound(first, last, key);
    if (it != last && it->head == head && it->tail == tail) {
      bool exact = true;
      for (uint16 bits = it->non_letters; bits != 0 && exact; bits &= bits - 1) {
        const int i = __builtin_ctz(bits);
        const uint64 want = i < 8 ? it->head >> (8 * i) : it->tail >> (8 * (i - 8));
        exact = static_cast<unsigned char>(name[i]) == static_cast<unsigned char>(want);
      }
      if (exact) return it->tag;
    }
  }
  if (len >= 8 && name[0] == '!') {
    const uint64 word = Load(name, 8) | case_mask_64_[3];
    // "!" is exact by the test above; the letters fold as configured.
    if (word == Load("!doctype", 8)) return kHtmlTagDoctype;
  }
  if (len > 0 && (name[0] == '!' || name[0] == '?')) return kHtmlTagDeclaration;
  if (custom_tags_ != nullptr) {
    auto it = custom_tags_->find(CaseAwareString(name, len));
    if (it != custom_tags_->end()) return it->second;
  }
  return kHtmlTagUnknown;
}

int HtmlTagIndex::AddHtmlTag(const char* name, int len) {
  case_sensitive_fixed_ = true;
  const int found = FindHtmlTag(name, len);
  if (found != kHtmlTagUnknown) return found;
  if (custom_tags_ == nullptr) {
    custom_tags_.reset(new CustomTags);
    custom_tags_->set_empty_key(std::string());
  }
  const int number = next_custom_++;
  (*custom_tags_)[CaseAwareString(name, len)] = number;
  return number;
}

int HtmlTagIndex::AddHtmlTag(const char* name) {
  return AddHtmlTag(name, static_cast<int>(strlen(name)));
}

std::string HtmlTagIndex::CaseAwareString(const char* name, int length) const {
  CHECK(length >= 0);
  std::string s(name, static_cast<size_t>(length));
  if (!case_sensitive_) {
    for (char& c : s) c = static_cast<char>(ascii_tolower(static_cast<unsigned char>(c)));
  }
  return s;
}
