#include "util/regexp/rgx/unicode_casefold.h"

namespace rgx {

const CaseFold* LookupCaseFold(const CaseFold* table, int n, Rune r) {
  const CaseFold* const end = table + n;
  // Binary search for the entry containing r.
  while (n > 0) {
    const int m = n / 2;
    if (table[m].lo <= r && r <= table[m].hi) return &table[m];
    if (r < table[m].lo) {
      n = m;
    } else {
      table += m + 1;
      n -= m + 1;
    }
  }
  // table now points at the first entry above r, if any.
  if (table < end) return table;
  return nullptr;
}

Rune ApplyFold(const CaseFold* f, Rune r) {
  switch (f->delta) {
    default:
      return r + f->delta;

    case kFoldEvenOddSkip:
      if ((r - f->lo) % 2) return r;
      [[fallthrough]];
    case kFoldEvenOdd:
      if (r % 2 == 0) return r + 1;
      return r - 1;

    case kFoldOddEvenSkip:
      if ((r - f->lo) % 2) return r;
      [[fallthrough]];
    case kFoldOddEven:
      if (r % 2 == 1) return r + 1;
      return r - 1;
  }
}

Rune CycleFoldRune(Rune r) {
  const CaseFold* f = LookupCaseFold(unicode_casefold, num_unicode_casefold, r);
  if (f == nullptr || r < f->lo) return r;
  return ApplyFold(f, r);
}

}  // namespace rgx
