// Writes the UTF-8 state tables of util/utf8/internal: the property, scan
// and replace tables behind UTF-8 validity, whitespace, case mapping and
// width conversion, fixed to Unicode 8.0. The data come from ICU, filtered
// by character age: a character later than 8.0 is left alone, and so is a
// mapping whose result holds a character later than 8.0.
//
// Each table is first built as an abstract automaton over the bytes of
// every well-shaped UTF-8 sequence: one state per distinct set of
// continuations (identical states are shared, which makes the automaton
// minimal), with the entry of a character's last byte saying what happens
// to it. The automaton is then laid out in the engine's format (8-bit or
// 16-bit entries, 256- or 64-entry states with their replacement rows),
// checked by running every character through the laid-out table, and
// written as C++.
#include "tools/gen_utf8_state_tables.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/unicode_gen_util.h"

namespace utf8_state_tables {
namespace {

using unicode_gen::AssignedBy;
using unicode_gen::kMaxRune;
using unicode_gen::Writer;

[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  fprintf(stderr, "gen_utf8_state_tables: ");
  vfprintf(stderr, format, ap);
  fprintf(stderr, "\n");
  va_end(ap);
  exit(1);
}

// Exit codes of 8-bit tables; 16-bit tables use 0x8000 + (code - 240).
enum {
  kIllegal = 240,
  kReject = 242,
  kReplace1 = 243,
  kReplace2 = 244,
  kReplace3 = 245,
  kReplace21 = 246,
  kReplace31 = 247,
  kReplace32 = 248,
  kReplaceOffset1 = 249,
  kReplaceOffset2 = 250,
  kReplace1S0 = 251,
  kSpecial = 252,
  kDoAgain = 253,
};

enum Kind { kProperty, kScan, kReplace };

// What a table does with one character (a code point, surrogates included).
struct Action {
  int value = 0;         // property tables: the property byte or entry
  bool accept = true;    // scan tables
  std::string to;        // replace tables: non-empty when rewritten
  std::string html;      // the HTML form, when `to` is the plain-text one
  bool special = false;  // a halfwidth katakana base: the fix-up follows
};

struct TableDef {
  const char* name;
  const char* what;
  Kind kind;
  int entry_shift;    // 8 or 6
  int region_states;  // 1, or 4 for a chain that hands ASCII runs back
  uint32_t losub, hiadd;
  std::function<Action(int)> action;
};

// ---------------------------------------------------------------------------
// Unicode data.

std::string Utf8(int cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

bool IsSurrogate(int cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

bool In80(int cp) { return AssignedBy(cp, 8, 0); }

std::vector<int> CodePoints(const UChar* s, int32_t n) {
  std::vector<int> out;
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U16_NEXT(s, i, n, c);
    out.push_back(c);
  }
  return out;
}

// The UTF-8 form of cps, or "" when one of them is later than 8.0.
std::string Utf8If80(const std::vector<int>& cps) {
  std::string s;
  for (int c : cps) {
    if (!In80(c)) return "";
    s += Utf8(c);
  }
  return s;
}

// A simple (one to one) mapping under the age rule, or "" for none.
std::string SimpleMapping(int cp, UChar32 (*map)(UChar32)) {
  if (IsSurrogate(cp) || !In80(cp)) return "";
  const int to = map(cp);
  if (to == cp) return "";
  return Utf8If80({to});
}

std::string FullFolding(int cp) {
  if (IsSurrogate(cp) || !In80(cp)) return "";
  UChar src[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(src, n, cp);
  UChar dst[8];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t len = u_strFoldCase(dst, 8, src, n, U_FOLD_CASE_DEFAULT, &err);
  if (U_FAILURE(err)) Fail("u_strFoldCase(%04X): %s", cp, u_errorName(err));
  const std::vector<int> cps = CodePoints(dst, len);
  if (cps.size() == 1 && cps[0] == cp) return "";
  return Utf8If80(cps);
}

// The raw decomposition mapping of cp when its decomposition type is dt.
std::vector<int> Decomposition(int cp, int dt) {
  if (IsSurrogate(cp) || !In80(cp)) return {};
  if (u_getIntPropertyValue(cp, UCHAR_DECOMPOSITION_TYPE) != dt) return {};
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* norm = dt == U_DT_CANONICAL ? unorm2_getNFDInstance(&err)
                                                  : unorm2_getNFKDInstance(&err);
  if (U_FAILURE(err)) Fail("normalizer: %s", u_errorName(err));
  UChar buf[32];
  const int32_t len = unorm2_getRawDecomposition(norm, cp, buf, 32, &err);
  if (U_FAILURE(err) || len <= 0) return {};
  return CodePoints(buf, len);
}

bool IsWhitespace(int cp) {
  return !IsSurrogate(cp) && In80(cp) && u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE);
}

bool IsInterchangeValid(int cp) {
  if (IsSurrogate(cp)) return false;
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0C || cp == 0x0D;
  if (cp >= 0x7F && cp <= 0x9F) return false;
  if (cp >= 0xFDD0 && cp <= 0xFDEF) return false;
  if ((cp & 0xFFFE) == 0xFFFE) return false;
  return true;
}

// Fullwidth forms to their wide decomposition (U+3000, U+FF01-FF60,
// U+FFE0-FFE6).
std::string Wide(int cp) { return Utf8If80(Decomposition(cp, U_DT_WIDE)); }

bool IsFullwidthAlnum(int cp) {
  return (cp >= 0xFF10 && cp <= 0xFF19) || (cp >= 0xFF21 && cp <= 0xFF3A) ||
         (cp >= 0xFF41 && cp <= 0xFF5A);
}

// The halfwidth katakana (U+FF65-FF9F) and their fullwidth forms.
std::string NarrowOfHalfwidthKatakana(int cp) {
  if (cp < 0xFF65 || cp > 0xFF9F) return "";
  return Utf8If80(Decomposition(cp, U_DT_NARROW));
}

// The bases whose voiced form the sound-mark fix-up of the engine builds:
// U, KA to TO and HA to HO.
bool IsFixupBase(int cp) {
  return cp == 0xFF73 || (cp >= 0xFF76 && cp <= 0xFF84) || (cp >= 0xFF8A && cp <= 0xFF8E);
}

// Fullwidth katakana and punctuation to halfwidth: the inverse of the
// narrow decompositions of U+FF61-FF9F, the white corner brackets and the
// spacing sound marks beside them, and voiced katakana through their
// canonical decomposition.
const std::map<int, int>& HalfwidthOf() {
  static const std::map<int, int>* m = [] {
    auto* r = new std::map<int, int>;
    for (int h = 0xFF61; h <= 0xFF9F; ++h) {
      const std::vector<int> d = Decomposition(h, U_DT_NARROW);
      if (d.size() == 1) (*r)[d[0]] = h;
    }
    (*r)[0x300E] = 0xFF62;
    (*r)[0x300F] = 0xFF63;
    (*r)[0x309B] = 0xFF9E;
    (*r)[0x309C] = 0xFF9F;
    return r;
  }();
  return *m;
}

std::string ToHalfwidthKatakana(int cp) {
  const std::map<int, int>& half = HalfwidthOf();
  auto it = half.find(cp);
  if (it != half.end()) return Utf8If80({it->second});
  if (cp < 0x30A0 || cp > 0x30FF) return "";
  const std::vector<int> d = Decomposition(cp, U_DT_CANONICAL);
  if (d.size() != 2) return "";
  auto a = half.find(d[0]), b = half.find(d[1]);
  if (a == half.end() || b == half.end()) return "";
  return Utf8If80({a->second, b->second});
}

// Lowercase with fullwidth digits and letters folded to ASCII; with ja,
// halfwidth katakana become fullwidth.
Action LowerOrig(int cp, bool ja) {
  Action a;
  if (IsFullwidthAlnum(cp)) {
    a.to = Wide(cp);
    for (char& c : a.to) c = static_cast<char>(u_tolower(static_cast<unsigned char>(c)));
    return a;
  }
  if (ja && cp >= 0xFF65 && cp <= 0xFF9F) {
    a.to = NarrowOfHalfwidthKatakana(cp);
    a.special = IsFixupBase(cp);
    return a;
  }
  a.to = SimpleMapping(cp, u_tolower);
  return a;
}

std::vector<TableDef> TableDefs() {
  auto scan = [](std::function<bool(int)> accept) {
    return [accept](int cp) {
      Action a;
      a.accept = accept(cp);
      return a;
    };
  };
  auto replace = [](std::function<std::string(int)> to) {
    return [to](int cp) {
      Action a;
      a.to = to(cp);
      return a;
    };
  };
  std::vector<TableDef> defs = {
      {"utf8acceptnonsurrogates", "structurally valid UTF-8", kScan, 8, 1, 0x20202020, 0,
       scan([](int cp) { return !IsSurrogate(cp); })},
      {"utf8acceptinterchange", "interchange-valid characters", kScan, 8, 4, 0x20202020,
       0x01010101, scan(IsInterchangeValid)},
      {"utf8propwhitespace", "Unicode whitespace", kProperty, 8, 1, 0x80808080, 0,
       [](int cp) {
         Action a;
         a.value = IsWhitespace(cp) ? 1 : 0;
         return a;
       }},
      {"utf8scanwhitespace", "runs of whitespace", kScan, 8, 1, 0x20202020, 0x5F5F5F5F,
       scan(IsWhitespace)},
      {"utf8scannotwhitespace", "runs of non-whitespace", kScan, 8, 1, 0x21212121, 0,
       scan([](int cp) { return !IsWhitespace(cp); })},
      {"utf8scannotfw", "characters that fullwidth-to-halfwidth leaves alone", kScan, 8, 1,
       0x20202020, 0, scan([](int cp) { return Wide(cp).empty(); })},
      {"utf8cvtfw", "fullwidth forms to halfwidth", kReplace, 6, 4, 0x20202020, 0,
       [](int cp) {
         Action a;
         a.to = Wide(cp);
         static const std::map<std::string, std::string> kHtml = {
             {"\"", "&quot;"}, {"&", "&amp;"}, {"'", "&apos;"}, {"<", "&lt;"}, {">", "&gt;"}};
         auto it = kHtml.find(a.to);
         if (it != kHtml.end()) a.html = it->second;
         return a;
       }},
      {"utf8scannotfw_an", "characters other than fullwidth digits and letters", kScan, 8,
       1, 0x20202020, 0, scan([](int cp) { return !IsFullwidthAlnum(cp); })},
      {"utf8cvtfw_an", "fullwidth digits and letters to ASCII", kReplace, 6, 4, 0x20202020,
       0, replace([](int cp) { return IsFullwidthAlnum(cp) ? Wide(cp) : std::string(); })},
      {"utf8scannothwk", "characters other than convertible fullwidth katakana", kScan, 8, 1,
       0x20202020, 0, scan([](int cp) { return ToHalfwidthKatakana(cp).empty(); })},
      {"utf8cvthwk", "fullwidth katakana to halfwidth", kReplace, 6, 4, 0x20202020, 0,
       replace(ToHalfwidthKatakana)},
      {"utf8cvtlower", "lowercase", kReplace, 6, 4, 0x5B5B5B5B, 0,
       replace([](int cp) { return SimpleMapping(cp, u_tolower); })},
      {"utf8cvtlowerorig", "lowercase plus fullwidth ASCII folding", kReplace, 6, 4,
       0x5B5B5B5B, 0, [](int cp) { return LowerOrig(cp, false); }},
      {"utf8cvtlowerorigja",
       "lowercase plus fullwidth ASCII folding and halfwidth katakana to fullwidth", kReplace,
       6, 4, 0x5B5B5B5B, 0, [](int cp) { return LowerOrig(cp, true); }},
      {"utf8cvtupper", "uppercase", kReplace, 6, 1, 0x20202020, 0x1F1F1F1F,
       replace([](int cp) { return SimpleMapping(cp, u_toupper); })},
      {"utf8cvttitle", "titlecase", kReplace, 6, 1, 0x20202020, 0x1F1F1F1F,
       replace([](int cp) { return SimpleMapping(cp, u_totitle); })},
      {"utf8cvtfolded", "case folding", kReplace, 6, 4, 0x5B5B5B5B, 0,
       replace(FullFolding)},
  };
  // A "rewrite" into the same bytes is no rewrite.
  for (TableDef& def : defs) {
    def.action = [f = def.action](int cp) {
      Action a = f(cp);
      if (a.to == Utf8(cp)) a.to.clear();
      return a;
    };
  }
  return defs;
}

// ---------------------------------------------------------------------------
// Abstract automata.

// One entry of a state before layout.
struct Cell {
  enum Type { kState, kCode, kValue };
  Type type = kValue;
  int n = 0;                    // state id, exit code or property value
  int bytes[3] = {-1, -1, -1};  // replacement bytes 1, 2, 3
  int remap = -1;               // remap entry index

  std::string Key() const {
    char buf[64];
    snprintf(buf, sizeof buf, "%d:%d:%d:%d:%d:%d;", type, n, bytes[0], bytes[1], bytes[2],
             remap);
    return buf;
  }
};

// Region states have 256 cells (any byte); the others 64, for the
// continuation bytes 0x80-0xBF.
struct State {
  bool region = false;
  std::vector<Cell> cells;
};

struct Remap {
  int del, add;
  bool plaintext_flag;
  std::string text;
};

struct Machine {
  const TableDef* def;
  std::vector<State> states;  // ids 0 .. region_states-1 are the region
  std::map<std::string, int> interned;
  std::vector<Remap> remaps;
  std::map<std::string, int> remap_index;
};

Cell StateCell(int id) {
  Cell c;
  c.type = Cell::kState;
  c.n = id;
  return c;
}

Cell CodeCell(int code) {
  Cell c;
  c.type = Cell::kCode;
  c.n = code;
  return c;
}

Cell ValueCell(int v) {
  Cell c;
  c.type = Cell::kValue;
  c.n = v;
  return c;
}

Cell IllegalCell(const Machine& m) {
  return m.def->kind == kProperty ? ValueCell(0) : CodeCell(kIllegal);
}

size_t CommonPrefix(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

bool NeedsRemap(const std::string& src, const Action& a) {
  if (a.special || !a.html.empty()) return true;
  const size_t m = src.size(), k = a.to.size();
  if (m == k) return m == 1 || m - CommonPrefix(src, a.to) > 3;
  return !((m == 2 && k == 1) || (m == 3 && k == 1) || (m == 3 && k == 2));
}

// The remap entries that rewrite src as a says (two for a plain-text and
// HTML pair): the bytes both forms share with src at the front stay.
std::vector<Remap> RemapsFor(const std::string& src, const Action& a) {
  size_t keep = CommonPrefix(src, a.to);
  if (!a.html.empty()) keep = std::min(keep, CommonPrefix(src, a.html));
  const int del = static_cast<int>(src.size() - keep);
  std::vector<Remap> r;
  r.push_back({del, static_cast<int>(a.to.size() - keep), !a.html.empty(), a.to.substr(keep)});
  if (!a.html.empty()) {
    r.push_back({del, static_cast<int>(a.html.size() - keep), false, a.html.substr(keep)});
  }
  return r;
}

std::string RemapKey(const std::vector<Remap>& r) {
  std::string key;
  for (const Remap& e : r) {
    key += std::to_string(e.del) + "," + std::to_string(e.add) + (e.plaintext_flag ? "p" : "") +
           ":" + e.text + '\0';
  }
  return key;
}

// Registers the remap entries every rewritten character needs: the
// entries of the sound-mark bases first, since their exit code carries a
// one-byte index.
void CollectRemaps(Machine& m) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int cp = 0; cp <= kMaxRune; ++cp) {
      const Action a = m.def->action(cp);
      if (a.to.empty() || a.special != (pass == 0)) continue;
      const std::string src = Utf8(cp);
      if (!NeedsRemap(src, a)) continue;
      // A one-byte character rewritten into one byte has its own exit code.
      if (src.size() == 1 && a.to.size() == 1 && a.html.empty() && !a.special) continue;
      const std::vector<Remap> r = RemapsFor(src, a);
      const std::string key = RemapKey(r);
      if (m.remap_index.count(key)) continue;
      m.remap_index[key] = static_cast<int>(m.remaps.size());
      if (a.special && m.remaps.size() > 255) Fail("%s: fix-up entry above 255", m.def->name);
      m.remaps.insert(m.remaps.end(), r.begin(), r.end());
    }
  }
}

Cell RemapCell(const Machine& m, const std::string& src, const Action& a) {
  const int idx = m.remap_index.at(RemapKey(RemapsFor(src, a)));
  Cell c = CodeCell(a.special ? kSpecial : idx < 256 ? kReplaceOffset1 : kReplaceOffset2);
  c.remap = idx;
  return c;
}

// The entry for the last byte of character cp, in a state that is not in
// the region.
Cell FinalCell(const Machine& m, int cp) {
  const Action a = m.def->action(cp);
  switch (m.def->kind) {
    case kProperty:
      return ValueCell(a.value);
    case kScan:
      return a.accept ? StateCell(0) : CodeCell(kReject);
    case kReplace:
      break;
  }
  if (a.to.empty()) return StateCell(0);
  const std::string src = Utf8(cp);
  const std::string& t = a.to;
  if (NeedsRemap(src, a)) return RemapCell(m, src, a);
  auto b = [&](size_t i) { return static_cast<unsigned char>(t[i]); };
  const size_t n = src.size(), k = t.size();
  Cell c;
  if (n == k) {
    const size_t d = n - CommonPrefix(src, t);
    c = CodeCell(d == 1 ? kReplace1 : d == 2 ? kReplace2 : kReplace3);
    for (size_t i = 0; i < d; ++i) c.bytes[i] = b(n - 1 - i);
  } else if (k == 1) {
    c = CodeCell(n == 2 ? kReplace21 : kReplace31);
    c.bytes[0] = b(0);
  } else {  // three bytes to two
    c = CodeCell(kReplace32);
    c.bytes[0] = b(1);
    c.bytes[1] = b(0);
  }
  return c;
}

int Intern(Machine& m, State s) {
  std::string key;
  for (const Cell& c : s.cells) key += c.Key();
  auto it = m.interned.find(key);
  if (it != m.interned.end()) return it->second;
  const int id = static_cast<int>(m.states.size());
  m.states.push_back(std::move(s));
  m.interned[key] = id;
  return id;
}

// A second byte that makes the sequence overlong or too large.
bool InvalidSecond(int lead, int c) {
  return (lead == 0xE0 && c < 0xA0) || (lead == 0xF0 && c < 0x90) || (lead == 0xF4 && c > 0x8F);
}

int BuildMid(Machine& m, int lead, int bits, int remaining, bool second) {
  State s;
  s.cells.resize(64);
  for (int i = 0; i < 64; ++i) {
    const int c = 0x80 + i;
    if (second && InvalidSecond(lead, c)) {
      s.cells[i] = IllegalCell(m);
      continue;
    }
    const int b = (bits << 6) | i;
    s.cells[i] = remaining == 1 ? FinalCell(m, b)
                                : StateCell(BuildMid(m, lead, b, remaining - 1, false));
  }
  return Intern(m, std::move(s));
}

// The entry of ASCII byte b in region state i.
Cell AsciiCell(const Machine& m, int b, int i) {
  const TableDef& def = *m.def;
  const Action a = def.action(b);
  // An unchanged or accepted byte moves along the chain; the last link
  // hands the run back.
  auto pass = [&]() {
    if (def.region_states == 1) return StateCell(0);
    return i + 1 < def.region_states ? StateCell(i + 1) : CodeCell(kDoAgain);
  };
  switch (def.kind) {
    case kProperty:
      return ValueCell(a.value);
    case kScan:
      return a.accept ? pass() : CodeCell(kReject);
    case kReplace:
      break;
  }
  if (a.to.empty()) return pass();
  if (a.to.size() == 1 && a.html.empty() && !a.special) {
    Cell c = CodeCell(kReplace1S0);
    c.bytes[0] = static_cast<unsigned char>(a.to[0]);
    return c;
  }
  return RemapCell(m, Utf8(b), a);
}

Machine Build(const TableDef& def) {
  Machine m;
  m.def = &def;
  if (def.kind == kReplace) CollectRemaps(m);
  m.states.resize(def.region_states);
  std::vector<Cell> leads(256);
  for (int b = 0xC2; b <= 0xF4; ++b) {
    if (b <= 0xDF) {
      leads[b] = StateCell(BuildMid(m, b, b & 0x1F, 1, true));
    } else if (b <= 0xEF) {
      leads[b] = StateCell(BuildMid(m, b, b & 0x0F, 2, true));
    } else {
      leads[b] = StateCell(BuildMid(m, b, b & 0x07, 3, true));
    }
  }
  for (int i = 0; i < def.region_states; ++i) {
    State s;
    s.region = true;
    s.cells.resize(256);
    for (int b = 0; b < 256; ++b) {
      if (b < 0x80) {
        s.cells[b] = AsciiCell(m, b, i);
      } else if (b >= 0xC2 && b <= 0xF4) {
        s.cells[b] = leads[b];
      } else {
        s.cells[b] = IllegalCell(m);
      }
    }
    m.states[i] = std::move(s);
  }
  return m;
}

// ---------------------------------------------------------------------------
// Layout.

enum Layout { kStandard, kBigOneByte };

struct Table {
  std::string name;
  Kind kind;
  bool wide;  // 16-bit entries
  int entry_shift;
  uint32_t state0_size = 0;
  std::vector<uint32_t> entries;
  std::vector<Remap> remaps;
  std::vector<uint8_t> fast;  // empty for property tables
  uint32_t losub, hiadd;
};

// Rows a cell writes, as (distance from its entry, value).
std::vector<std::pair<int, uint32_t>> CellRows(const Cell& c, bool region, bool wide,
                                               int n) {
  std::vector<std::pair<int, uint32_t>> rows;
  if (c.type != Cell::kCode) return rows;
  const int b1 = c.bytes[0], b2 = c.bytes[1], b3 = c.bytes[2];
  if (region) {
    switch (c.n) {
      case kReplace1S0:
        rows.push_back({256, static_cast<uint32_t>(b1)});
        break;
      case kReplaceOffset1:
      case kSpecial:
      case kReplaceOffset2:
        if (wide) {
          rows.push_back({256, static_cast<uint32_t>(c.remap)});
        } else {
          rows.push_back({256, static_cast<uint32_t>(c.remap & 0xFF)});
          if (c.n == kReplaceOffset2) rows.push_back({512, static_cast<uint32_t>(c.remap >> 8)});
        }
        break;
      case kIllegal:
      case kReject:
      case kDoAgain:
        break;
      default:
        Fail("exit %d in a region state", c.n);
    }
    return rows;
  }
  switch (c.n) {
    case kReplace1:
    case kReplace21:
    case kReplace31:
      rows.push_back({n, static_cast<uint32_t>(b1)});
      break;
    case kReplace2:
    case kReplace32:
      if (wide) {
        rows.push_back({n, static_cast<uint32_t>((b2 << 8) | b1)});
      } else {
        rows.push_back({n, static_cast<uint32_t>(b1)});
        rows.push_back({2 * n, static_cast<uint32_t>(b2)});
      }
      break;
    case kReplace3:
      if (wide) {
        rows.push_back({n, static_cast<uint32_t>((b2 << 8) | b1)});
        rows.push_back({2 * n, static_cast<uint32_t>(b3)});
      } else {
        rows.push_back({n, static_cast<uint32_t>(b1)});
        rows.push_back({2 * n, static_cast<uint32_t>(b2)});
        rows.push_back({3 * n, static_cast<uint32_t>(b3)});
      }
      break;
    case kReplaceOffset1:
    case kReplaceOffset2:
    case kSpecial:
      if (wide) {
        if (c.n == kSpecial) Fail("the sound-mark fix-up has no 16-bit form");
        rows.push_back({n, static_cast<uint32_t>(c.remap)});
      } else {
        rows.push_back({n, static_cast<uint32_t>(c.remap & 0xFF)});
        if (c.n == kReplaceOffset2) rows.push_back({2 * n, static_cast<uint32_t>(c.remap >> 8)});
      }
      break;
    default:
      break;
  }
  return rows;
}

// States in breadth-first order from the region, so that the states of
// one lead byte sit near each other.
std::vector<int> Order(const Machine& m) {
  std::vector<int> order;
  std::vector<bool> seen(m.states.size());
  std::deque<int> queue;
  for (int i = 0; i < m.def->region_states; ++i) {
    seen[i] = true;
    queue.push_back(i);
  }
  while (!queue.empty()) {
    const int id = queue.front();
    queue.pop_front();
    order.push_back(id);
    for (const Cell& c : m.states[id].cells) {
      if (c.type == Cell::kState && !seen[c.n]) {
        seen[c.n] = true;
        queue.push_back(c.n);
      }
    }
  }
  return order;
}

uint32_t CellValue(const Cell& c, const std::vector<int>& number, bool wide) {
  switch (c.type) {
    case Cell::kState:
      return static_cast<uint32_t>(number[c.n]);
    case Cell::kCode:
      return wide ? 0x8000u + (c.n - kIllegal) : static_cast<uint32_t>(c.n);
    case Cell::kValue:
      return static_cast<uint32_t>(c.n);
  }
  return 0;
}

// The property layout with large states: ordinary 256-entry states for
// the lead byte of a four-byte character and for the final byte of a
// two-byte one; the states that lead to final rows of three-byte
// characters (after the lead, or after the second byte of a four-byte
// one) become 4096-entry blocks: a row of signed row offsets, indexed by
// the next byte, and the distinct final rows it selects.
Table LayBig(const Machine& m) {
  const TableDef& def = *m.def;
  if (def.kind != kProperty || def.entry_shift != 8) Fail("%s: big layout", def.name);
  Table t;
  t.name = def.name;
  t.kind = def.kind;
  t.wide = false;
  t.entry_shift = 8;
  t.losub = def.losub;
  t.hiadd = def.hiadd;
  t.state0_size = 256;
  const std::vector<int> order = Order(m);
  std::vector<int> depth(m.states.size(), 0);  // continuation bytes still to come
  for (int b = 0xC2; b <= 0xF4; ++b) {
    depth[m.states[0].cells[b].n] = b <= 0xDF ? 1 : b <= 0xEF ? 2 : 3;
  }
  for (int id : order) {
    for (const Cell& c : m.states[id].cells) {
      if (id != 0 && c.type == Cell::kState) depth[c.n] = depth[id] - 1;
    }
  }
  // Unit u holds entries [256u, 256u + 256); block b is units 16b..16b+15.
  std::vector<bool> used(16, false);
  used[0] = true;  // the initial state
  auto take_unit = [&]() {
    for (size_t u = 1;; ++u) {
      if (u >= used.size()) used.resize(u + 1, false);
      if (!used[u]) {
        used[u] = true;
        return static_cast<int>(u);
      }
    }
  };
  auto take_block = [&]() {
    for (size_t b = 1;; ++b) {
      if (used.size() < 16 * b + 16) used.resize(16 * b + 16, false);
      bool free = true;
      for (size_t u = 16 * b; u < 16 * b + 16; ++u) free = free && !used[u];
      if (free) {
        for (size_t u = 16 * b; u < 16 * b + 16; ++u) used[u] = true;
        return static_cast<int>(b);
      }
    }
  };
  std::vector<int> number(m.states.size(), 0);
  for (int id : order) {
    if (id == 0) continue;
    number[id] = depth[id] == 2 ? take_block() : take_unit();
    if (number[id] > 239) Fail("%s: state number %d too large", def.name, number[id]);
  }
  auto put = [&](int unit, const std::vector<uint32_t>& row) {
    const size_t base = static_cast<size_t>(unit) * 256;
    if (t.entries.size() < base + 256) t.entries.resize(base + 256, 0);
    std::copy(row.begin(), row.end(), t.entries.begin() + base);
  };
  auto row_of = [&](int id) {
    std::vector<uint32_t> r(256, 0);
    const State& s = m.states[id];
    for (size_t i = 0; i < s.cells.size(); ++i) {
      const Cell& c = s.cells[i];
      r[(s.region ? 0 : 0x80) + i] = c.type == Cell::kState ? number[c.n] : c.n;
    }
    return r;
  };
  for (int id : order) {
    if (depth[id] != 2) {
      put(id == 0 ? 0 : number[id], row_of(id));
      continue;
    }
    const int block = number[id];
    std::vector<uint32_t> offsets(256, 0);
    std::map<int, int> rows;  // final state id, or -1 for all zeros -> row
    for (int i = 0; i < 64; ++i) {
      const Cell& c = m.states[id].cells[i];
      const int key = c.type == Cell::kState ? c.n : -1;
      if (!rows.count(key)) {
        const int row = static_cast<int>(rows.size()) + 1;
        if (row > 15) Fail("%s: more than 15 final rows in a large state", def.name);
        rows[key] = row;
        put(block * 16 + row, key < 0 ? std::vector<uint32_t>(256, 0) : row_of(key));
      }
      offsets[0x80 + i] = static_cast<uint32_t>(rows[key]);
    }
    put(block * 16, offsets);
  }
  return t;
}

Table Lay(const Machine& m, bool wide, Layout layout) {
  const TableDef& def = *m.def;
  Table t;
  t.name = def.name;
  t.kind = def.kind;
  t.wide = wide;
  t.entry_shift = def.entry_shift;
  t.remaps = m.remaps;
  t.losub = def.losub;
  t.hiadd = def.hiadd;
  const int n = 1 << def.entry_shift;
  const int max_state = wide ? 0x7FFE : 239;
  const std::vector<int> order = Order(m);
  std::vector<int> pos(m.states.size(), -1);
  std::vector<int> number(m.states.size(), -1);
  const uint32_t illegal = CellValue(IllegalCell(m), number, wide);

  if (layout == kBigOneByte) return LayBig(m);

  if (def.entry_shift == 8) {
    int next = 0;
    for (int id : order) {
      number[id] = next;
      pos[id] = next * 256;
      ++next;
    }
    t.state0_size = static_cast<uint32_t>(def.region_states * 256);
    t.entries.assign(static_cast<size_t>(next) * 256, 0);
    for (int id : order) {
      const State& s = m.states[id];
      for (int b = 0; b < 256; ++b) {
        uint32_t v;
        if (s.region) {
          v = CellValue(s.cells[b], number, wide);
        } else if (b >= 0x80 && b < 0xC0) {
          v = CellValue(s.cells[b - 0x80], number, wide);
        } else {
          v = illegal;
        }
        t.entries[pos[id] + b] = v;
      }
    }
    if (def.kind == kReplace) Fail("%s: replacement rows need 64-entry states", def.name);
  } else {
    // 64-entry states. The region states take 256 entries each (any byte
    // may come between characters), followed by the 256-entry rows that
    // their one-byte replacements read at +256 and +512. The others only
    // ever see continuation bytes, so a state at position P uses entries
    // P+0x80..P+0xBF and its replacement rows 64, 128 and 192 entries
    // further; they are packed into whatever space is free.
    std::vector<int> occupied;
    auto is_free = [&](int i) { return i >= static_cast<int>(occupied.size()) || !occupied[i]; };
    auto occupy = [&](int i) {
      if (i >= static_cast<int>(occupied.size())) occupied.resize(i + 1, 0);
      if (occupied[i]) Fail("%s: entry %d taken twice", def.name, i);
      occupied[i] = 1;
    };
    int cursor = 0, last_block = 0;
    for (int i = 0; i < def.region_states; ++i) {
      const State& s = m.states[i];
      pos[i] = cursor;
      int rows = 0;
      for (int b = 0; b < 256; ++b) {
        for (const auto& [off, v] : CellRows(s.cells[b], true, wide, n)) {
          rows = std::max(rows, off / 256);
        }
      }
      last_block = cursor + rows * 256;
      cursor += (rows + 1) * 256;
    }
    t.state0_size = static_cast<uint32_t>(last_block + 64);
    for (int i = 0; i < def.region_states; ++i) {
      const State& s = m.states[i];
      for (int b = 0; b < 256; ++b) {
        occupy(pos[i] + b);
        for (const auto& [off, v] : CellRows(s.cells[b], true, wide, n)) occupy(pos[i] + b + off);
      }
    }
    for (int id : order) {
      if (id < def.region_states) continue;
      const State& s = m.states[id];
      std::vector<int> need;
      for (int i = 0; i < 64; ++i) {
        need.push_back(0x80 + i);
        for (const auto& [off, v] : CellRows(s.cells[i], false, wide, n)) {
          need.push_back(0x80 + i + off);
        }
      }
      for (int p = static_cast<int>(t.state0_size);; p += 64) {
        bool ok = true;
        for (int k : need) ok = ok && is_free(p + k);
        if (!ok) continue;
        for (int k : need) occupy(p + k);
        pos[id] = p;
        break;
      }
    }
    for (int id : order) number[id] = pos[id] >> def.entry_shift;
    size_t total = occupied.size();
    total = (total + 63) / 64 * 64;
    t.entries.assign(total, 0);
    for (int id : order) {
      const State& s = m.states[id];
      const int first = s.region ? 0 : 0x80;
      for (size_t i = 0; i < s.cells.size(); ++i) {
        const int at = pos[id] + first + static_cast<int>(i);
        t.entries[at] = CellValue(s.cells[i], number, wide);
        for (const auto& [off, v] : CellRows(s.cells[i], s.region, wide, n)) {
          t.entries[at + off] = v;
        }
      }
    }
  }
  for (int id : order) {
    if (number[id] > max_state) Fail("%s: state number %d too large", def.name, number[id]);
  }
  if (def.kind != kProperty) {
    t.fast.assign(256, 1);
    for (int b = 0; b < 0x80; ++b) {
      const Cell& c = m.states[0].cells[b];
      if (c.type == Cell::kState || (c.type == Cell::kValue && c.n == 0)) t.fast[b] = 0;
    }
    // Every byte the word-wide range test skips must be skippable.
    for (int b = 0; b < 256; ++b) {
      const uint32_t lo = def.losub & 0xFF, add = def.hiadd & 0xFF;
      const bool in_range = ((b - static_cast<int>(lo)) & 0x180) == 0 && ((b + add) & 0x180) == 0;
      if (in_range && t.fast[b]) Fail("%s: byte %02X in the skip range", def.name, b);
    }
  }
  return t;
}

// ---------------------------------------------------------------------------
// Checks: every character through the laid-out 8-bit table.

void Check(const Machine& m, const Table& t) {
  const TableDef& def = *m.def;
  const int s = t.entry_shift, n = 1 << s;
  auto at = [&](int p) -> int {
    if (p < 0 || p >= static_cast<int>(t.entries.size())) Fail("%s: read out of table", def.name);
    return static_cast<int>(t.entries[p]);
  };
  auto in_region = [&](int p) { return static_cast<uint32_t>(p) < t.state0_size; };
  for (int cp = 0; cp <= kMaxRune; ++cp) {
    const std::string src = Utf8(cp);
    const Action a = def.action(cp);
    if (def.kind == kProperty) {
      const unsigned char* c = reinterpret_cast<const unsigned char*>(src.data());
      int v;
      if (src.size() == 1) {
        v = at(c[0]);
      } else if (src.size() == 2) {
        v = at((at(c[0]) << s) + c[1]);
      } else if (src.size() == 3) {
        v = at((at((at(c[0]) << s) + c[1]) << s) + c[2]);
      } else {
        v = at((at((at((at(c[0]) << s) + c[1]) << s) + c[2]) << s) + c[3]);
      }
      if (v != a.value) Fail("%s: U+%04X has %d, wants %d", def.name, cp, v, a.value);
      continue;
    }
    for (int r = 0; r < def.region_states; ++r) {
      // The position of region state r.
      int p = 0;
      for (int k = 0; k < r; ++k) p = at(p + 'a') << s;  // 'a' passes in every chain table
      if (r > 0 && !in_region(p)) Fail("%s: chain leaves the region", def.name);
      std::string out;
      int e = -1, state = p;
      size_t i = 0;
      for (; i < src.size(); ++i) {
        const int c = static_cast<unsigned char>(src[i]);
        e = at(state + c);
        out += static_cast<char>(c);
        if (e >= 240) break;
        state = e << s;
      }
      const bool last = i + 1 >= src.size();
      if (def.kind == kScan) {
        const bool chained_ascii = src.size() == 1 && def.region_states > 1 && a.accept;
        if (a.accept) {
          if (chained_ascii && r == def.region_states - 1) {
            if (e != kDoAgain) Fail("%s: chain end for U+%04X", def.name, cp);
          } else if (e >= 240 || !in_region(state)) {
            Fail("%s: U+%04X not accepted", def.name, cp);
          }
        } else if (e != kReject || !last) {
          Fail("%s: U+%04X not rejected at its last byte (%d)", def.name, cp, e);
        }
        continue;
      }
      // Replace tables.
      if (a.to.empty()) {
        const bool chained_ascii = src.size() == 1 && def.region_states > 1;
        if (chained_ascii && r == def.region_states - 1) {
          if (e != kDoAgain) Fail("%s: chain end for U+%04X", def.name, cp);
        } else if ((e >= 240 && i < src.size()) || !in_region(state)) {
          Fail("%s: U+%04X not copied (%d)", def.name, cp, e);
        }
        continue;
      }
      if (IsSurrogate(cp)) Fail("%s: surrogate rewritten", def.name);
      const int c = static_cast<unsigned char>(src.back());
      auto row = [&](int k) { return at(state + c + k * n); };
      if (!last) Fail("%s: U+%04X stops early", def.name, cp);
      for (int plain = 0; plain < 2; ++plain) {
        std::string o = out;
        auto set = [&](int back, int v) { o[o.size() - back] = static_cast<char>(v); };
        switch (e) {
          case kReplace1: set(1, row(1)); break;
          case kReplace2: set(2, row(2)); set(1, row(1)); break;
          case kReplace3: set(3, row(3)); set(2, row(2)); set(1, row(1)); break;
          case kReplace21: o.pop_back(); set(1, row(1)); break;
          case kReplace31: o.resize(o.size() - 2); set(1, row(1)); break;
          case kReplace32: o.pop_back(); set(2, row(2)); set(1, row(1)); break;
          case kReplace1S0: set(1, at(state + c + 256)); break;
          case kReplaceOffset1:
          case kReplaceOffset2:
          case kSpecial: {
            const bool s0 = n != 256 && in_region(state);
            int off = 0;
            if (e == kReplaceOffset2) off = (s0 ? at(state + c + 512) : row(2)) << 8;
            off += s0 ? at(state + c + 256) : row(1);
            if (off >= static_cast<int>(t.remaps.size())) Fail("%s: remap index", def.name);
            const Remap* re = &t.remaps[off];
            const int del = re->del;
            if (re->plaintext_flag && !plain) ++re;
            o.resize(o.size() - del);
            o += re->text;
            break;
          }
          default:
            Fail("%s: U+%04X exit %d", def.name, cp, e);
        }
        const std::string& want = (!plain && !a.html.empty()) ? a.html : a.to;
        if (o != want) Fail("%s: U+%04X rewritten wrongly", def.name, cp);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Output.

void WriteArray(Writer& w, const char* type, const std::string& name,
                const std::vector<uint32_t>& v, int per_line) {
  w.Printf("\n%s %s[%zu] = {\n", type, name.c_str(), v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (i % per_line == 0) w.Printf("    ");
    w.Printf("%u,", v[i]);
    w.Printf((i % per_line == static_cast<size_t>(per_line) - 1 || i + 1 == v.size()) ? "\n"
                                                                                        : " ");
  }
  w.Printf("};\n");
}

void WriteTable(Writer& w, const Table& t, const char* what, const char* linkage,
                const std::string& name) {
  w.Printf("\n// %s: %s.\n", name.c_str(), what);
  const char* entry_type = t.wide ? "const uint16_t" : "const uint8_t";
  const std::string prefix = std::string(linkage) + entry_type;
  WriteArray(w, prefix.c_str(), name, t.entries, t.wide ? 16 : 20);

  // Remap entries and their texts; texts already present are reused.
  std::string text;
  std::vector<uint32_t> offsets;
  for (const Remap& r : t.remaps) {
    size_t at = r.text.empty() ? 0 : text.find(r.text);
    if (at == std::string::npos) {
      at = text.size();
      text += r.text;
    }
    if (at > 0xFFFF || r.add > 0x7F || r.del > 0x7F) Fail("%s: remap too large", name.c_str());
    offsets.push_back(static_cast<uint32_t>(at));
  }
  w.Printf("\n%sconst RemapEntry %s_remap_base[%zu] = {\n", linkage, name.c_str(),
           t.remaps.empty() ? size_t{1} : t.remaps.size());
  if (t.remaps.empty()) w.Printf("    {0, 0, 0},\n");
  for (size_t i = 0; i < t.remaps.size(); ++i) {
    const Remap& r = t.remaps[i];
    w.Printf("    {%d, %d, %u},\n", r.del, r.add | (r.plaintext_flag ? 0x80 : 0), offsets[i]);
  }
  w.Printf("};\n");
  std::vector<uint32_t> bytes;
  for (char c : text) bytes.push_back(static_cast<unsigned char>(c));
  if (bytes.empty()) bytes.push_back(0);
  WriteArray(w, (std::string(linkage) + "const uint8_t").c_str(), name + "_remap_string", bytes,
             20);
  if (!t.fast.empty()) {
    std::vector<uint32_t> fast(t.fast.begin(), t.fast.end());
    WriteArray(w, (std::string(linkage) + "const uint8_t").c_str(), name + "_fast", fast, 32);
  }
  w.Printf("\n%sconst UTF8StateMachineObj%s %s_obj = {\n", linkage, t.wide ? "_2" : "",
           name.c_str());
  w.Printf("    0,  // state0\n");
  w.Printf("    %u,  // state0_size\n", t.state0_size);
  w.Printf("    %zu,  // total_size\n", t.entries.size());
  w.Printf("    %d,  // max_expand\n", t.kind == kReplace ? 12 : 0);
  w.Printf("    %d,  // entry_shift\n", t.entry_shift);
  w.Printf("    %d,  // bytes_per_entry\n", t.wide ? 2 : 1);
  w.Printf("    0x%08x,  // losub\n", t.losub);
  w.Printf("    0x%08x,  // hiadd\n", t.hiadd);
  w.Printf("    %s,\n", name.c_str());
  w.Printf("    %s_remap_base,\n", name.c_str());
  w.Printf("    %s_remap_string,\n", name.c_str());
  if (t.fast.empty()) {
    w.Printf("    nullptr,\n");
  } else {
    w.Printf("    %s_fast,\n", name.c_str());
  }
  w.Printf("};\n");
}

}  // namespace

void Write(const char* path) {
  const std::vector<TableDef> defs = TableDefs();
  Writer w(path);
  unicode_gen::Header(w, "the UTF-8 state tables of Unicode 8.0");
  w.Printf("#include \"util/utf8/internal/utf8tables.h\"\n");
  for (const TableDef& def : defs) {
    const Machine m = Build(def);
    const Table t = Lay(m, false, kStandard);
    Check(m, t);
    fprintf(stderr, "%s: %zu states, state0_size %u, total_size %zu, %zu remap entries\n",
            def.name, m.states.size(), t.state0_size, t.entries.size(), t.remaps.size());
    WriteTable(w, t, def.what, "extern ", def.name);
  }
}

void WriteTestTables(const char* path) {
  const std::vector<TableDef> defs = TableDefs();
  Writer w(path);
  unicode_gen::Header(w,
                      "16-bit forms of some UTF-8 state tables, and a property table "
                      "in the layout with large states, for the engine's tests");
  auto find = [&](const char* name) -> const TableDef& {
    for (const TableDef& s : defs) {
      if (strcmp(s.name, name) == 0) return s;
    }
    Fail("no table %s", name);
  };
  // 16-bit scans are read like properties: the final entry is 0 for an
  // accepted character and kExitReject_2 for one outside the set.
  for (const char* name : {"utf8scanwhitespace", "utf8scannotwhitespace"}) {
    TableDef def = find(name);
    const auto accept = def.action;
    def.kind = kProperty;
    def.action = [accept](int cp) {
      Action a;
      a.value = accept(cp).accept ? 0 : 0x8002;
      return a;
    };
    const Machine m = Build(def);
    Table t = Lay(m, true, kStandard);
    t.kind = kScan;
    t.fast.assign(256, 1);
    for (int b = 0; b < 0x80; ++b) t.fast[b] = t.entries[b] == 0 ? 0 : 1;
    WriteTable(w, t, def.what, "static ", std::string(name) + "_2");
  }
  for (const char* name :
       {"utf8propwhitespace", "utf8cvtlower", "utf8cvtfw", "utf8cvthwk"}) {
    const TableDef& def = find(name);
    const Machine m = Build(def);
    const Table t = Lay(m, true, kStandard);
    WriteTable(w, t, def.what, "static ", std::string(name) + "_2");
  }
  {
    const TableDef& def = find("utf8propwhitespace");
    const Machine m = Build(def);
    const Table t = Lay(m, false, kBigOneByte);
    WriteTable(w, t, def.what, "static ", "utf8propwhitespace_big");
  }
}

}  // namespace utf8_state_tables
