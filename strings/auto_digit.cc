#include "strings/auto_digit.h"

#include <string.h>

#include "strings/ascii_ctype.h"

namespace {

int Compare(const char* a, size_t alen, const char* b, size_t blen, bool strict) {
  size_t ai = 0;
  size_t bi = 0;
  while (ai < alen && bi < blen) {
    const unsigned char ac = static_cast<unsigned char>(a[ai]);
    const unsigned char bc = static_cast<unsigned char>(b[bi]);
    if (ascii_isdigit(ac) && ascii_isdigit(bc)) {
      const size_t a_zeros_start = ai;
      while (ai < alen && a[ai] == '0') ++ai;
      const size_t b_zeros_start = bi;
      while (bi < blen && b[bi] == '0') ++bi;
      const size_t a_zeros = ai - a_zeros_start;
      const size_t b_zeros = bi - b_zeros_start;
      const size_t a_start = ai;
      while (ai < alen && ascii_isdigit(a[ai])) ++ai;
      const size_t b_start = bi;
      while (bi < blen && ascii_isdigit(b[bi])) ++bi;
      const size_t a_digits = ai - a_start;
      const size_t b_digits = bi - b_start;
      if (a_digits != b_digits) return a_digits < b_digits ? -1 : 1;
      const int c = memcmp(a + a_start, b + b_start, a_digits);
      if (c != 0) return c;
      if (strict && a_zeros != b_zeros) return a_zeros > b_zeros ? -1 : 1;
      continue;
    }
    if (ac != bc) return ac < bc ? -1 : 1;
    ++ai;
    ++bi;
  }
  if (ai < alen) return 1;
  if (bi < blen) return -1;
  return 0;
}

}  // namespace

int AutoDigitStrCmp(StringPiece a, StringPiece b, bool strict) {
  return Compare(a.data(), static_cast<size_t>(a.size()), b.data(),
                 static_cast<size_t>(b.size()), strict);
}

int AutoDigitStrCmpZ(const char* a, const char* b, bool strict) {
  return Compare(a, strlen(a), b, strlen(b), strict);
}

bool AutoDigitLessThan(StringPiece a, StringPiece b) {
  return AutoDigitStrCmp(a, b, false) < 0;
}

bool StrictAutoDigitLessThan(StringPiece a, StringPiece b) {
  return AutoDigitStrCmp(a, b, true) < 0;
}
