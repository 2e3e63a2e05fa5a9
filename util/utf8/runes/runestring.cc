#include "util/utf8/runes/runestring.h"

#include <stdlib.h>
#include <string.h>

extern "C" {

Rune* runestrcat(Rune* s1, const Rune* s2) {
  runestrcpy(s1 + runestrlen(s1), s2);
  return s1;
}

Rune* runestrncat(Rune* s1, const Rune* s2, int64_t n) {
  Rune* d = s1 + runestrlen(s1);
  for (;;) {
    const Rune r = *s2++;
    *d = r;
    if (r == 0) break;
    if (--n < 0) {
      *d = 0;  // one rune past the limit: it becomes the terminator
      break;
    }
    ++d;
  }
  return s1;
}

const Rune* runestrchr(const Rune* s, Rune c) {
  if (c == 0) return s + runestrlen(s);
  for (; *s != 0; ++s) {
    if (*s == c) return s;
  }
  return nullptr;
}

const Rune* runestrrchr(const Rune* s, Rune c) {
  if (c == 0) return runestrchr(s, 0);
  const Rune* last = nullptr;
  while ((s = runestrchr(s, c)) != nullptr) last = s++;
  return last;
}

int runestrcmp(const Rune* s1, const Rune* s2) {
  for (;; ++s1, ++s2) {
    if (*s1 != *s2) return *s1 > *s2 ? 1 : -1;
    if (*s1 == 0) return 0;
  }
}

int runestrncmp(const Rune* s1, const Rune* s2, int64_t n) {
  for (; n > 0; --n, ++s1, ++s2) {
    if (*s1 != *s2) return *s1 > *s2 ? 1 : -1;
    if (*s1 == 0) return 0;
  }
  return 0;
}

Rune* runestrcpy(Rune* d, const Rune* s) {
  Rune* p = d;
  while ((*p++ = *s++) != 0) {
  }
  return d;
}

Rune* runestrncpy(Rune* d, const Rune* s, int64_t n) {
  int64_t i = 0;
  for (; i < n && s[i] != 0; ++i) d[i] = s[i];
  for (; i < n; ++i) d[i] = 0;
  return d;
}

Rune* runestrecpy(Rune* s1, Rune* es1, const Rune* s2) {
  if (s1 >= es1) return s1;
  for (;;) {
    const Rune r = *s2++;
    *s1++ = r;
    if (r == 0) return s1;
    if (s1 == es1) {
      s1[-1] = 0;
      return s1 - 1;
    }
  }
}

Rune* runestrdup(const Rune* s) {
  const size_t bytes = static_cast<size_t>(runestrlen(s) + 1) * sizeof(Rune);
  Rune* d = static_cast<Rune*>(malloc(bytes));
  if (d == nullptr) return nullptr;
  memcpy(d, s, bytes);
  return d;
}

int64_t runestrlen(const Rune* s) {
  const Rune* p = s;
  while (*p != 0) ++p;
  return p - s;
}

const Rune* runestrstr(const Rune* s1, const Rune* s2) {
  const Rune first = s2[0];
  if (first == 0) return s1;
  for (const Rune* p = runestrchr(s1, first); p != nullptr; p = runestrchr(p + 1, first)) {
    int64_t i = 1;
    while (s2[i] != 0 && p[i] == s2[i]) ++i;
    if (s2[i] == 0) return p;
  }
  return nullptr;
}

bool isvalidcharntorune(const char* str, int length, Rune* rune, int* consumed) {
  *consumed = charntorune(rune, str, length);
  return *rune != Runeerror || *consumed == 3;
}

}  // extern "C"
