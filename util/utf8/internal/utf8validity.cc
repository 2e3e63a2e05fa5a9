#include "util/utf8/internal/utf8validity.h"

#include <string.h>

#include <array>
#include <cstdint>

#include "util/utf8/internal/unilib.h"
#include "util/utf8/internal/utf8statetable.h"
#include "util/utf8/internal/utf8tables.h"

namespace {

// Single bytes as the Windows-1252 code page reads them, with C0 controls
// other than TAB, LF, FF and CR, DEL, and the page's five unassigned
// positions turned into spaces.
constexpr std::array<uint32_t, 256> MakeMicrosoft1252OrSpace() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) t[i] = i;
  for (uint32_t i = 0; i < 0x20; ++i) {
    if (i != 0x09 && i != 0x0A && i != 0x0C && i != 0x0D) t[i] = 0x20;
  }
  t[0x7F] = 0x20;
  constexpr uint32_t k80to9F[32] = {
      0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0020, 0x017D, 0x0020,
      0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178,
  };
  for (uint32_t i = 0; i < 32; ++i) t[0x80 + i] = k80to9F[i];
  return t;
}

constexpr std::array<uint32_t, 256> kMapFullMicrosoft1252OrSpace = MakeMicrosoft1252OrSpace();

// Nonzero for bytes the free IsValidLatin1 rejects.
constexpr std::array<uint8_t, 256> MakeLatin1Reject() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    const bool ok = i == 0x09 || i == 0x0A || i == 0x0D || (i >= 0x20 && i <= 0x7E) || i >= 0xA0;
    t[i] = ok ? 0 : 1;
  }
  return t;
}

constexpr std::array<uint8_t, 256> kLatin1Reject = MakeLatin1Reject();

}  // namespace

int UTF8SpnStructurallyValid(StringPiece str) {
  int consumed;
  UTF8GenericScanFastAscii(&utf8acceptnonsurrogates_obj, str, &consumed);
  return consumed;
}

int UTF8SpnStructurallyValidCharStar(const char* src, int len) {
  return UTF8SpnStructurallyValid(StringPiece(src, len));
}

bool UTF8IsStructurallyValid(StringPiece str) {
  return UTF8SpnStructurallyValid(str) == static_cast<int>(str.size());
}

const char* UTF8CoerceToStructurallyValid(StringPiece src, char* dst, char replace_char) {
  const char* s = src.data();
  const char* const end = s + src.size();
  int n = UTF8SpnStructurallyValid(src);
  if (n == static_cast<int>(src.size())) return src.data();
  char* d = dst;
  memmove(d, s, static_cast<size_t>(n));  // dst may be src's own buffer
  s += n;
  d += n;
  while (s < end) {
    *d++ = replace_char;
    ++s;
    n = UTF8SpnStructurallyValid(StringPiece(s, end - s));
    memmove(d, s, static_cast<size_t>(n));
    s += n;
    d += n;
  }
  return dst;
}

void UTF8TrimToChars(StringPiece* str) {
  if (str->empty()) return;
  const char* const begin = str->data();
  const char* const end = begin + str->size();
  if (!UniLib::IsTrailByte(begin[0]) && static_cast<unsigned char>(end[-1]) < 0x80) return;
  // A partial character at the end.
  ptrdiff_t i = static_cast<ptrdiff_t>(str->size()) - 1;
  while (i >= 0 && UniLib::IsTrailByte(begin[i])) --i;
  if (i < 0) {
    str->clear();
    return;
  }
  const char* const q = begin + i;
  const char* cut = q + UniLib::OneCharLen(q) <= end ? q + UniLib::OneCharLen(q) : q;
  StringPiece trimmed(begin, cut - begin);
  if (trimmed.empty()) {
    *str = trimmed;
    return;
  }
  // Continuation bytes at the start.
  StringPiece::stringpiece_ssize_type skip = 0;
  while (skip < static_cast<StringPiece::stringpiece_ssize_type>(trimmed.size()) && UniLib::IsTrailByte(trimmed[skip])) ++skip;
  trimmed.remove_prefix(skip);
  *str = trimmed;
}

int32 FixUnicodeValue(int32 c) {
  const uint32_t u = static_cast<uint32_t>(c);
  if (u < 0x100) return static_cast<int32>(kMapFullMicrosoft1252OrSpace[u]);
  if (u < 0xD800) return c;
  if (u >= 0xFDD0 && u <= 0xFDEF) return 0xFFFD;
  if ((u & 0xFFFE) == 0xFFFE) return 0xFFFD;
  if (u >= 0xE000 && u <= 0x10FFFF) return c;
  return 0xFFFD;
}

bool IsValidLatin1(StringPiece str) {
  for (char c : str) {
    if (kLatin1Reject[static_cast<unsigned char>(c)] != 0) return false;
  }
  return true;
}

bool IsValidLatin1CharStar(const char* src, int len) {
  return IsValidLatin1(StringPiece(src, len < 0 ? 0 : len));
}
