#include "base/safe_fnmatch.h"

bool AllStars(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '*') return false;
  }
  return true;
}

bool SafeFNMatch_(const char* pattern, size_t pattern_length, const char* text,
                  size_t text_length) {
  size_t p = 0;
  size_t s = 0;
  while (true) {
    if (p == pattern_length) return s == text_length;
    if (s == text_length) return AllStars(pattern + p, pattern_length - p);
    if ((pattern[p] == text[s] && text[s] != '*') || pattern[p] == '?') {
      ++p;
      ++s;
      continue;
    }
    if (pattern[p] != '*') return false;
    if (p + 1 == pattern_length) return true;
    for (; s < text_length; ++s) {
      if (SafeFNMatch_(pattern + p + 1, pattern_length - p - 1, text + s, text_length - s)) {
        return true;
      }
    }
    return false;
  }
}
