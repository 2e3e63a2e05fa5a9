// Writes the Unicode tables that the rune classification functions
// (util/utf) and the regular-expression case folding (util/regexp/rgx) are
// compiled with, and (through gen_utf8_state_tables.cc) the UTF-8 state
// tables of util/utf8/internal. The data come from ICU, restricted by
// character age to the Unicode versions those tables are fixed to: 5.0 for
// the classification and case-mapping tables, 8.0 for the case-folding
// orbits and the state tables. Run through tools/gen_unicode_tables.sh; the
// outputs are committed.
//
//   gen_unicode_tables runetype <out.cc>
//   gen_unicode_tables casefold <out.cc>
//   gen_unicode_tables utf8states <out.cc>
//   gen_unicode_tables utf8states_test <out.inc>
#include <unicode/uchar.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/gen_utf8_state_tables.h"
#include "tools/unicode_gen_util.h"

namespace {

using unicode_gen::AssignedBy;
using unicode_gen::Header;
using unicode_gen::kMaxRune;
using unicode_gen::Writer;

constexpr int kDeltaBias = 1 << 20;  // mapping deltas are stored biased

// A run of runes: lo..hi, every rune (step 1) or every other rune (step 2).
struct Run {
  int lo, hi;
  int value;  // the mapping delta for mapping tables, 0 for sets
};

// Splits a rune -> value map into maximal runs of consecutive runes with
// equal values (ranges: at least min_range runes), then the runes left into
// maximal runs of every other rune with equal values (alternating: at least
// two runes), then singletons. With alternating false, everything that is
// not a range is a singleton.
void Partition(const std::map<int, int>& m, int min_range, bool alternating,
               std::vector<Run>* ranges, std::vector<Run>* alternates,
               std::vector<Run>* singles) {
  std::map<int, int> rest;
  for (auto it = m.begin(); it != m.end();) {
    const int lo = it->first, value = it->second;
    int hi = lo;
    auto next = std::next(it);
    while (next != m.end() && next->first == hi + 1 && next->second == value) {
      hi = next->first;
      ++next;
    }
    if (hi - lo + 1 >= min_range) {
      ranges->push_back({lo, hi, value});
    } else {
      for (int c = lo; c <= hi; ++c) rest[c] = value;
    }
    it = next;
  }
  std::set<int> used;
  for (const auto& [lo, value] : rest) {
    if (used.count(lo)) continue;
    int hi = lo;
    if (alternating) {
      for (;;) {
        auto n = rest.find(hi + 2);
        if (n == rest.end() || n->second != value || used.count(hi + 2)) break;
        hi += 2;
      }
    }
    for (int c = lo; c <= hi; c += 2) used.insert(c);
    if (hi > lo) {
      alternates->push_back({lo, hi, value});
    } else {
      singles->push_back({lo, lo, value});
    }
  }
}

// Writes one table and its size; columns is 1 (runes), 2 (pairs) or 3.
void Table(Writer& w, const char* name, const std::vector<Run>& runs,
           int columns, bool mapping) {
  if (runs.empty()) {
    w.Printf("\nconst Rune* const %s = nullptr;\nconst int %s_size = 0;\n",
             name, name);
    return;
  }
  w.Printf("\nstatic const Rune %s_data[] = {\n", name);
  for (const Run& r : runs) {
    w.Printf("    0x%04x,", r.lo);
    if (columns >= 2 && !(columns == 2 && mapping)) w.Printf(" 0x%04x,", r.hi);
    if (mapping) w.Printf(" %d,", r.value + kDeltaBias);
    w.Printf("\n");
  }
  w.Printf("};\nconst Rune* const %s = %s_data;\nconst int %s_size = %zu;\n",
           name, name, name, runs.size());
}

void WriteSet(Writer& w, const char* prefix, const std::set<int>& s,
              bool singles_table, bool alternating) {
  std::map<int, int> m;
  for (int c : s) m[c] = 0;
  std::vector<Run> ranges, alternates, singles;
  Partition(m, singles_table ? 2 : 1, alternating, &ranges, &alternates, &singles);
  std::string n(prefix);
  Table(w, (n + "_ranges").c_str(), ranges, 2, false);
  if (alternating) Table(w, (n + "_alternating").c_str(), alternates, 2, false);
  if (singles_table) Table(w, (n + "_singletons").c_str(), singles, 1, false);
  if (!singles_table && (!singles.empty() || !alternates.empty())) {
    fprintf(stderr, "%s: unexpected singletons\n", prefix);
    exit(1);
  }
}

void WriteMapping(Writer& w, const char* prefix, UChar32 (*map)(UChar32)) {
  std::map<int, int> m;
  for (int c = 0; c <= kMaxRune; ++c) {
    if (!AssignedBy(c, 5, 0)) continue;
    const int to = map(c);
    if (to != c && AssignedBy(to, 5, 0)) m[c] = to - c;
  }
  std::vector<Run> ranges, alternates, singles;
  Partition(m, 2, true, &ranges, &alternates, &singles);
  std::string n(prefix);
  Table(w, (n + "_ranges").c_str(), ranges, 3, true);
  Table(w, (n + "_alternating").c_str(), alternates, 3, true);
  Table(w, (n + "_singletons").c_str(), singles, 2, true);
}

void Runetype(const char* path) {
  std::set<int> space, digit, alpha, upper, lower, title, ideograph;
  for (int c = 0; c <= kMaxRune; ++c) {
    if (!AssignedBy(c, 5, 0)) continue;
    const int8_t gc = u_charType(c);
    // White space, with the byte-order mark, which text readers skip.
    if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) || c == 0xFEFF) {
      space.insert(c);
    }
    const int nt = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE);
    if (nt == U_NT_DECIMAL || nt == U_NT_DIGIT) digit.insert(c);
    if (gc == U_UPPERCASE_LETTER || gc == U_LOWERCASE_LETTER ||
        gc == U_TITLECASE_LETTER || gc == U_MODIFIER_LETTER ||
        gc == U_OTHER_LETTER) {
      alpha.insert(c);
    }
    if (gc == U_UPPERCASE_LETTER) upper.insert(c);
    if (gc == U_LOWERCASE_LETTER) lower.insert(c);
    if (gc == U_TITLECASE_LETTER) title.insert(c);
    // The compatibility ideographs stay those of the original block
    // (up to U+FA2D); the later additions to it are left out.
    if (u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC) && !(c >= 0xFA30 && c <= 0xFAFF)) {
      ideograph.insert(c);
    }
  }

  Writer w(path);
  Header(w, "rune classes and case mappings of Unicode 5.0");
  w.Printf(
      "//\n"
      "// Range and alternating tables hold (lo, hi) pairs; alternating\n"
      "// ranges hold lo, lo+2, ... only. Mapping tables hold (lo, hi,\n"
      "// delta + 2^20) and singleton mappings (rune, delta + 2^20).\n"
      "#include \"util/utf/runetype_tables.h\"\n\n"
      "namespace utf_tables {\n");
  WriteSet(w, "space", space, false, false);
  WriteSet(w, "digit", digit, false, false);
  WriteSet(w, "alpha", alpha, true, false);
  WriteSet(w, "upper", upper, true, true);
  WriteSet(w, "lower", lower, true, true);
  WriteSet(w, "title", title, true, true);
  WriteSet(w, "ideograph", ideograph, false, false);
  WriteMapping(w, "toupper", u_toupper);
  WriteMapping(w, "tolower", u_tolower);
  WriteMapping(w, "totitle", u_totitle);
  w.Printf("\n}  // namespace utf_tables\n");
}

// The case-folding orbits: runes equal under simple case folding, each
// mapped to the next larger member, the largest to the smallest. A delta
// of +1 or -1 is written as the even/odd pairing code that fits the rune's
// parity, and consecutive runes with the same code share one entry.
void Casefold(const char* path) {
  std::map<int, std::vector<int>> by_fold;
  for (int c = 0; c <= kMaxRune; ++c) {
    if (!AssignedBy(c, 8, 0)) continue;
    by_fold[u_foldCase(c, U_FOLD_CASE_DEFAULT)].push_back(c);
  }
  std::map<int, int> next;
  for (auto& [fold, members] : by_fold) {
    if (members.size() < 2) continue;
    for (size_t i = 0; i < members.size(); ++i) {
      next[members[i]] = members[(i + 1) % members.size()];
    }
  }
  enum { kEvenOdd = 1, kOddEven = -1 };
  struct Entry {
    int lo, hi;
    int delta;
    bool pairing;
  };
  std::vector<Entry> entries;
  for (const auto& [c, to] : next) {
    int delta = to - c;
    bool pairing = false;
    if (delta == 1 || delta == -1) {
      const bool even = c % 2 == 0;
      delta = (even == (delta == 1)) ? kEvenOdd : kOddEven;
      pairing = true;
    }
    if (!entries.empty() && entries.back().hi == c - 1 &&
        entries.back().delta == delta && entries.back().pairing == pairing) {
      entries.back().hi = c;
    } else {
      entries.push_back({c, c, delta, pairing});
    }
  }

  Writer w(path);
  Header(w, "case-folding orbits of Unicode 8.0");
  w.Printf(
      "#include \"util/regexp/rgx/unicode_casefold.h\"\n\n"
      "namespace rgx {\n\n"
      "const CaseFold unicode_casefold[] = {\n");
  for (const Entry& e : entries) {
    if (e.pairing) {
      w.Printf("    {0x%04x, 0x%04x, %s},\n", e.lo, e.hi,
               e.delta == kEvenOdd ? "kFoldEvenOdd" : "kFoldOddEven");
    } else {
      w.Printf("    {0x%04x, 0x%04x, %d},\n", e.lo, e.hi, e.delta);
    }
  }
  w.Printf(
      "};\n\nconst int num_unicode_casefold = %zu;\n\n}  // namespace rgx\n",
      entries.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s runetype|casefold|utf8states|utf8states_test <out>\n",
            argv[0]);
    return 2;
  }
  if (strcmp(argv[1], "runetype") == 0) {
    Runetype(argv[2]);
  } else if (strcmp(argv[1], "casefold") == 0) {
    Casefold(argv[2]);
  } else if (strcmp(argv[1], "utf8states") == 0) {
    utf8_state_tables::Write(argv[2]);
  } else if (strcmp(argv[1], "utf8states_test") == 0) {
    utf8_state_tables::WriteTestTables(argv[2]);
  } else {
    fprintf(stderr, "unknown table set %s\n", argv[1]);
    return 2;
  }
  return 0;
}
