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
// rest in tail, with masks of the bytes that are not letters (0xFF each),
// which must match exactly rather than case-folded.
struct Packed {
  uint64 head;
  uint64 head_exact;
  uint32 tail;
  uint32 tail_exact;
  int tag;
  int len;
};

// The index of a first byte: a letter's position in the alphabet, 26 for
// any other byte.
constexpr int FirstIndex(char c) {
  return IsLetter(c) ? (c | 0x20) - 'a' : 26;
}

constexpr Packed Pack(const char* s, int tag) {
  Packed p{0, 0, 0, 0, tag, Length(s)};
  for (int i = 0; i < p.len; ++i) {
    const uint64 byte = static_cast<unsigned char>(s[i]);
    const uint64 exact = IsLetter(s[i]) ? 0 : 0xFF;
    if (i < 8) {
      p.head |= byte << (8 * i);
      p.head_exact |= exact << (8 * i);
    } else {
      p.tail |= static_cast<uint32>(byte << (8 * (i - 8)));
      p.tail_exact |= static_cast<uint32>(exact << (8 * (i - 8)));
    }
  }
  return p;
}

constexpr bool Before(const Packed& a, const Packed& b) {
  if (a.len != b.len) return a.len < b.len;
  const int fa = FirstIndex(static_cast<char>(a.head & 0xFF));
  const int fb = FirstIndex(static_cast<char>(b.head & 0xFF));
  if (fa != fb) return fa < fb;
  return a.head < b.head;
}

// The packed names grouped by length and first byte, and where each group
// begins: a name's candidates are the few of its group, found by direct
// indexing, then compared word by word.
struct Table {
  std::array<Packed, kNumBuiltins> entries;
  std::array<std::array<uint8, 28>, kMaxBuiltinLength + 1> begin;
};

constexpr Table BuildTable() {
  Table t{};
  for (int i = 0; i < kNumBuiltins; ++i) {
    t.entries[i] = Pack(kBuiltinNames[i].name, kBuiltinNames[i].tag);
  }
  std::sort(t.entries.begin(), t.entries.end(), Before);
  int i = 0;
  for (int len = 0; len <= kMaxBuiltinLength; ++len) {
    for (int first = 0; first <= 27; ++first) {
      while (i < kNumBuiltins &&
             (t.entries[i].len < len ||
              (t.entries[i].len == len &&
               FirstIndex(static_cast<char>(t.entries[i].head & 0xFF)) < first))) {
        ++i;
      }
      t.begin[len][first] = static_cast<uint8>(i);
    }
  }
  return t;
}

constexpr Table kTable = BuildTable();

template <typename T>
T LoadFixed(const char* s) {
  T v;
  memcpy(&v, s, sizeof(v));
  return v;
}

// The first n bytes of s (1 to 8) packed little-endian, read in at most
// three fixed-size loads.
uint64 Load(const char* s, int n) {
  switch (n) {
    case 1:
      return static_cast<unsigned char>(s[0]);
    case 2:
      return LoadFixed<uint16>(s);
    case 3:
      return LoadFixed<uint16>(s) | uint64{static_cast<unsigned char>(s[2])} << 16;
    case 4:
      return LoadFixed<uint32>(s);
    case 5:
      return LoadFixed<uint32>(s) | uint64{static_cast<unsigned char>(s[4])} << 32;
    case 6:
      return LoadFixed<uint32>(s) | uint64{LoadFixed<uint16>(s + 4)} << 32;
    case 7:
      return LoadFixed<uint32>(s) | uint64{LoadFixed<uint16>(s + 4)} << 32 |
             uint64{static_cast<unsigned char>(s[6])} << 48;
    default:
      return LoadFixed<uint64>(s);
  }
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
    // 64-bit word, longer ones eight bytes and a tail. Letters fold case
    // through the masks; other bytes must match exactly.
    uint64 raw_head;
    uint64 head;
    uint32 raw_tail = 0;
    uint32 tail = 0;
    if (len <= 4) {
      raw_head = Load(name, len);
      head = raw_head | case_mask_32_[len - 1];
    } else if (len <= 8) {
      raw_head = Load(name, len);
      head = raw_head | case_mask_64_[len - 5];
    } else {
      raw_head = Load(name, 8);
      head = raw_head | case_mask_64_[3];
      raw_tail = static_cast<uint32>(Load(name + 8, len - 8));
      tail = raw_tail | case_mask_32_[len - 9];
    }
    const int first = FirstIndex(name[0]);
    const Packed* it = kTable.entries.data() + kTable.begin[len][first];
    const Packed* const last = kTable.entries.data() + kTable.begin[len][first + 1];
    for (; it < last; ++it) {
      if (it->head == head && it->tail == tail && ((raw_head ^ head) & it->head_exact) == 0 &&
          ((raw_tail ^ tail) & it->tail_exact) == 0) {
        return it->tag;
      }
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
