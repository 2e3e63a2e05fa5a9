#include "util/utf8/internal/unilib.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "base/logging.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "util/utf/utf.h"
#include "util/utf8/internal/utf8statetable.h"
#include "util/utf8/internal/utf8tables.h"
#include "util/utf8/internal/utf8validity.h"

namespace {

// 0 exactly for TAB, LF, FF, CR and 0x20-0x7E.
constexpr std::array<uint8_t, 256> MakeAcceptInterchange7BitFast() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    const bool ok = i == 0x09 || i == 0x0A || i == 0x0C || i == 0x0D || (i >= 0x20 && i <= 0x7E);
    t[i] = ok ? 0 : 1;
  }
  return t;
}

constexpr std::array<uint8_t, 256> utf8acceptinterchange7bit_fast =
    MakeAcceptInterchange7BitFast();

// As above, and also 0xA0-0xFF.
constexpr std::array<uint8_t, 256> MakeValidLatin1() {
  std::array<uint8_t, 256> t = MakeAcceptInterchange7BitFast();
  for (int i = 0xA0; i < 256; ++i) t[i] = 0;
  return t;
}

constexpr std::array<uint8_t, 256> kValidLatin1Reject = MakeValidLatin1();

inline uint32_t LoadLE32(const char* p) {
  uint32_t w;
  memcpy(&w, p, sizeof w);
  return w;
}

// True when some byte of the eight at p lies outside 0x20-0x7E.
inline bool OutsidePrintable(const char* p) {
  const uint32_t w0 = LoadLE32(p), w1 = LoadLE32(p + 4);
  return (((w0 - 0x20202020) | (w0 + 0x01010101) | (w1 - 0x20202020) | (w1 + 0x01010101)) &
          0x80808080) != 0;
}

inline bool Rejected7Bit(char c) {
  return utf8acceptinterchange7bit_fast[static_cast<unsigned char>(c)] != 0;
}

void CheckCoercionArgs(int src_bytes, char replace_char, int dst_bytes) {
  CHECK_GE(dst_bytes, src_bytes);
  CHECK(replace_char >= 0x20 && replace_char <= 0x7E);
}

}  // namespace

namespace UniLib {

bool IsStructurallyValid(const char* src, int byte_length) {
  return UTF8IsStructurallyValid(StringPiece(src, byte_length));
}

int SpanStructurallyValid(const char* src, int byte_length) {
  return UTF8SpnStructurallyValid(StringPiece(src, byte_length));
}

bool CordIsStructurallyValid(const Cord& cord) {
  // A character may straddle fragments: up to three bytes of one that has
  // not ended yet are carried into the next fragment.
  char carried[UTFmax];
  int carried_size = 0;
  CordReader reader(cord);
  StringPiece fragment;
  while (reader.ReadFragment(&fragment)) {
    if (carried_size > 0) {
      CHECK(UTFmax > carried_size);
      const int k = std::min(static_cast<int>(fragment.size()), UTFmax - carried_size);
      char joined[UTFmax];
      memcpy(joined, carried, static_cast<size_t>(carried_size));
      memcpy(joined + carried_size, fragment.data(), static_cast<size_t>(k));
      const int s = SpanStructurallyValid(joined, carried_size + k);
      if (s > 0 && s >= carried_size) {
        fragment.remove_prefix(s - carried_size);
        carried_size = 0;
      } else if (k == static_cast<int>(fragment.size()) && carried_size + k < UTFmax) {
        // A fragment shorter than the rest of the character: keep
        // gathering its bytes.
        memcpy(carried, joined, static_cast<size_t>(carried_size + k));
        carried_size += k;
        continue;
      } else {
        return false;
      }
    }
    const int s = SpanStructurallyValid(fragment);
    fragment.remove_prefix(s);
    if (fragment.size() >= UTFmax) return false;
    memcpy(carried, fragment.data(), fragment.size());
    carried_size = static_cast<int>(fragment.size());
  }
  return carried_size == 0;
}

int CoerceToStructurallyValid(const char* src, int src_bytes, char replace_char, char* dst,
                              int dst_bytes) {
  CheckCoercionArgs(src_bytes, replace_char, dst_bytes);
  const char* out = UTF8CoerceToStructurallyValid(StringPiece(src, src_bytes), dst, replace_char);
  if (out == src && dst != src) memcpy(dst, src, static_cast<size_t>(src_bytes));
  return src_bytes;
}

std::string CoerceToStructurallyValid(const char* src, int byte_length, char replace_char) {
  std::string s(src, static_cast<size_t>(byte_length));
  CoerceToStructurallyValid(&s, replace_char);
  return s;
}

void CoerceToStructurallyValid(std::string* s, char replace_char) {
  if (s == nullptr || s->empty()) return;
  const int n = static_cast<int>(s->size());
  CoerceToStructurallyValid(s->data(), n, replace_char, s->data(), n);
}

bool IsInterchangeValid(const char* src, int byte_length) {
  return SpanInterchangeValid(src, byte_length) == byte_length;
}

bool IsInterchangeValid(char32 c) {
  if (!IsValidCodepoint(c)) return false;
  char buf[UTFmax];
  const Rune r = c;
  const int n = runetochar(buf, &r);
  return IsInterchangeValid(buf, n);
}

int SpanInterchangeValid(const char* src, int byte_length) {
  int consumed;
  UTF8GenericScan(&utf8acceptinterchange_obj, StringPiece(src, byte_length), &consumed);
  return consumed;
}

int CoerceToInterchangeValid(const char* src, int src_bytes, char replace_char, char* dst,
                             int dst_bytes) {
  CheckCoercionArgs(src_bytes, replace_char, dst_bytes);
  const char* s = src;
  const char* const end = src + src_bytes;
  char* d = dst;
  while (s < end) {
    const int n = SpanInterchangeValid(s, static_cast<int>(end - s));
    if (d != s) memmove(d, s, static_cast<size_t>(n));
    s += n;
    d += n;
    if (s < end) {
      *d++ = replace_char;
      ++s;
    }
  }
  return src_bytes;
}

std::string CoerceToInterchangeValid(StringPiece src, char replace_char) {
  CHECK(replace_char >= 0x20 && replace_char <= 0x7E);
  std::string s(src.data(), src.size());
  const int n = static_cast<int>(s.size());
  CoerceToInterchangeValid(s.data(), n, replace_char, s.data(), n);
  return s;
}

void CoerceToInterchangeValid(std::string* s, char replace_char) {
  if (s == nullptr || s->empty()) return;
  const int n = static_cast<int>(s->size());
  CoerceToInterchangeValid(s->data(), n, replace_char, s->data(), n);
}

bool IsInterchangeValid7BitAscii(const char* src, int byte_length) {
  const int whole = byte_length & ~7;
  int i = 0;
  for (; i < whole; i += 8) {
    if (!OutsidePrintable(src + i)) continue;
    for (int k = 0; k < 8; ++k) {
      if (Rejected7Bit(src[i + k])) return false;
    }
  }
  for (; i < byte_length; ++i) {
    if (Rejected7Bit(src[i])) return false;
  }
  return true;
}

int SpanInterchangeValid7BitAscii(const char* src, int byte_length) {
  const int whole = byte_length & ~7;
  int i = 0;
  for (; i < whole; i += 8) {
    if (!OutsidePrintable(src + i)) continue;
    bool first = false, second = false;
    for (int k = 0; k < 4; ++k) first = first || Rejected7Bit(src[i + k]);
    if (first) break;
    for (int k = 4; k < 8; ++k) second = second || Rejected7Bit(src[i + k]);
    if (second) {
      i += 4;
      break;
    }
  }
  while (i < byte_length && !Rejected7Bit(src[i])) ++i;
  return i;
}

bool IsUTF8ValidCodepoint(const char* src) {
  Rune r;
  const int n = chartorune(&r, src);
  if (r == Runeerror && n != 3) return false;
  return IsValidCodepoint(r);
}

int CompleteCharLength(const char* src, int len) {
  if (len <= 0) return 0;
  if (static_cast<unsigned char>(src[len - 1]) < 0x80) return len;
  int i = len - 1;
  while (i >= 0 && IsTrailByte(src[i])) --i;
  if (i < 0) return 0;
  const int n = OneCharLen(src + i);
  return i + n <= len ? i + n : i;
}

bool UTF8CharEqual(const char* a, const char* b) {
  return strncmp(a, b, static_cast<size_t>(OneCharLen(a))) == 0;
}

bool IsValidLatin1(const char* src, int len) {
  for (int i = 0; i < len; ++i) {
    if (kValidLatin1Reject[static_cast<unsigned char>(src[i])] != 0) return false;
  }
  return true;
}

bool IsValidLatin1(const std::string& src) {
  return IsValidLatin1(src.data(), static_cast<int>(src.size()));
}

}  // namespace UniLib
