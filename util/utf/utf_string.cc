// Rune counting and searching in NUL-terminated UTF-8 strings.
#include <string.h>

#include "util/utf/utf.h"

namespace {

inline unsigned char Byte(const char* s) {
  return static_cast<unsigned char>(*s);
}

}  // namespace

extern "C" {

int utflen(const char* s) {
  int n = 0;
  for (;;) {
    const unsigned char c = Byte(s);
    if (c < Runeself) {
      if (c == 0) return n;
      ++s;
    } else {
      Rune r;
      s += chartorune(&r, s);
    }
    ++n;
  }
}

int utfnlen(const char* s, long m) {
  const char* const end = s + m;
  int n = 0;
  while (s < end) {
    const unsigned char c = Byte(s);
    if (c < Runeself) {
      if (c == 0) break;
      ++s;
    } else {
      if (!fullrune(s, static_cast<int>(end - s))) break;
      Rune r;
      s += chartorune(&r, s);
    }
    ++n;
  }
  return n;
}

const char* utfrune(const char* s, Rune c) {
  if (c < Runeself) return strchr(s, c);
  for (;;) {
    const unsigned char c1 = Byte(s);
    if (c1 < Runeself) {
      if (c1 == 0) return nullptr;
      ++s;
      continue;
    }
    Rune r;
    const int n = chartorune(&r, s);
    if (r == c) return s;
    s += n;
  }
}

const char* utfrrune(const char* s, Rune c) {
  if (c < Runeself) return strrchr(s, c);
  const char* last = nullptr;
  for (;;) {
    const unsigned char c1 = Byte(s);
    if (c1 < Runeself) {
      if (c1 == 0) return last;
      ++s;
      continue;
    }
    Rune r;
    const int n = chartorune(&r, s);
    if (r == c) last = s;
    s += n;
  }
}

const char* utfutf(const char* s1, const char* s2) {
  Rune first;
  const int n1 = chartorune(&first, s2);
  if (first <= Runeself) return strstr(s1, s2);
  const size_t n2 = strlen(s2);
  for (const char* p = s1; (p = utfrune(p, first)) != nullptr; p += n1) {
    if (strncmp(p, s2, n2) == 0) return p;
  }
  return nullptr;
}

char* utfecpy(char* to, char* end, const char* from) {
  if (to >= end) return to;
  char* e = static_cast<char*>(memccpy(to, from, '\0', end - to));
  if (e != nullptr) return e - 1;  // the NUL fitted; e is just past it
  // Cut before the last character that starts at or before end - 2.
  e = end - 1;
  while (e > to && (Byte(--e) & 0xC0) == 0x80) {
  }
  *e = '\0';
  return e;
}

}  // extern "C"
