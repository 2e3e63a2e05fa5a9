// Rune classification and case mapping over the generated Unicode 5.0
// tables of runetype_tables.cc.
#include "util/utf/runetype_tables.h"
#include "util/utf/utf.h"

namespace {

using namespace utf_tables;

// r in a (lo, hi) range of a table of width 2 or 3.
inline bool InRange(Rune r, const Rune* table, int n, int width) {
  const Rune* p = rbsearch(r, table, n, width);
  return p != nullptr && r <= p[1];
}

// r in an alternating (lo, hi) range: lo, lo+2, ..., hi.
inline bool InAlternating(Rune r, const Rune* table, int n, int width) {
  const Rune* p = rbsearch(r, table, n, width);
  return p != nullptr && r <= p[1] && ((r - p[0]) & 1) == 0;
}

inline bool InSingletons(Rune r, const Rune* table, int n, int width) {
  const Rune* p = rbsearch(r, table, n, width);
  return p != nullptr && r == p[0];
}

#define IN_TABLE(kind, r, table, width) In##kind(r, table, table##_size, width)

// The ranges, else the alternating ranges, else the singletons.
int Classify3(Rune r, const Rune* ranges, int nranges, const Rune* alternates,
              int nalternates, const Rune* singles, int nsingles) {
  return InRange(r, ranges, nranges, 2) || InAlternating(r, alternates, nalternates, 2) ||
         InSingletons(r, singles, nsingles, 1);
}

Rune Map(Rune r, const Rune* ranges, int nranges, const Rune* alternates, int nalternates,
         const Rune* singles, int nsingles) {
  const Rune* p = rbsearch(r, ranges, nranges, 3);
  if (p != nullptr && r <= p[1]) return r + p[2] - kMappingBias;
  p = rbsearch(r, alternates, nalternates, 3);
  if (p != nullptr && r <= p[1] && ((r - p[0]) & 1) == 0) {
    return r + p[2] - kMappingBias;
  }
  p = rbsearch(r, singles, nsingles, 2);
  if (p != nullptr && r == p[0]) return r + p[1] - kMappingBias;
  return r;
}

#define TABLES3(prefix)                                                 \
  prefix##_ranges, prefix##_ranges_size, prefix##_alternating,          \
      prefix##_alternating_size, prefix##_singletons, prefix##_singletons_size

}  // namespace

extern "C" {

const Rune* rbsearch(Rune r, const Rune* table, int n, int width) {
  while (n > 1) {
    const int m = n / 2;
    const Rune* p = table + m * width;
    if (r >= p[0]) {
      table = p;
      n -= m;
    } else {
      n = m;
    }
  }
  if (n > 0 && r >= table[0]) return table;
  return nullptr;
}

int isspacerune(Rune r) { return IN_TABLE(Range, r, space_ranges, 2); }
int isdigitrune(Rune r) { return IN_TABLE(Range, r, digit_ranges, 2); }
int isideographicrune(Rune r) {
  return IN_TABLE(Range, r, ideograph_ranges, 2);
}

int isalpharune(Rune r) {
  return IN_TABLE(Range, r, alpha_ranges, 2) ||
         IN_TABLE(Singletons, r, alpha_singletons, 1);
}

int isupperrune(Rune r) { return Classify3(r, TABLES3(upper)); }
int islowerrune(Rune r) { return Classify3(r, TABLES3(lower)); }
int istitlerune(Rune r) { return Classify3(r, TABLES3(title)); }

Rune toupperrune(Rune r) { return Map(r, TABLES3(toupper)); }
Rune tolowerrune(Rune r) { return Map(r, TABLES3(tolower)); }
Rune totitlerune(Rune r) { return Map(r, TABLES3(totitle)); }

}  // extern "C"
