#include "util/utf8/internal/unilib.h"

#include <string.h>

#include <cstdint>

namespace UniLib {

namespace {

// True when the eight bytes at p are all below 0x80.
inline bool EightAscii(const unsigned char* p) {
  uint64_t w;
  memcpy(&w, p, sizeof w);
  return (w & 0x8080808080808080ULL) == 0;
}

}  // namespace

int SpanStructurallyValid(const char* src, int byte_length) {
  const unsigned char* const begin = reinterpret_cast<const unsigned char*>(src);
  const unsigned char* p = begin;
  const unsigned char* const end = begin + (byte_length > 0 ? byte_length : 0);
  while (p < end) {
    if (end - p >= 8 && EightAscii(p)) {
      p += 8;
      continue;
    }
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    // The lead byte fixes the length and the allowed range of the first
    // continuation byte, which excludes overlong forms, surrogates and
    // values above U+10FFFF.
    int n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      break;
    }
    if (end - p < n) break;
    if (p[1] < lo || p[1] > hi) break;
    bool ok = true;
    for (int i = 2; i < n; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
    }
    if (!ok) break;
    p += n;
  }
  return static_cast<int>(p - begin);
}

}  // namespace UniLib
