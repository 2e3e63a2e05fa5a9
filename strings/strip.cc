#include "strings/strip.h"

#include <assert.h>
#include <string.h>

#include "strings/ascii_ctype.h"
#include "strings/charset.h"

std::string StripPrefixString(StringPiece str, StringPiece prefix) {
  if (str.starts_with(prefix)) str.remove_prefix(prefix.size());
  return str.ToString();
}

bool TryStripPrefixString(StringPiece str, StringPiece prefix,
                          std::string* result) {
  const bool has_prefix = str.starts_with(prefix);
  if (has_prefix) str.remove_prefix(prefix.size());
  // assign copes with str viewing *result's own bytes.
  result->assign(str.data(), static_cast<size_t>(str.size()));
  return has_prefix;
}

std::string StripSuffixString(StringPiece str, StringPiece suffix) {
  if (str.ends_with(suffix)) str.remove_suffix(suffix.size());
  return str.ToString();
}

bool TryStripSuffixString(StringPiece str, StringPiece suffix,
                          std::string* result) {
  const bool has_suffix = str.ends_with(suffix);
  if (has_suffix) str.remove_suffix(suffix.size());
  result->assign(str.data(), static_cast<size_t>(str.size()));
  return has_suffix;
}

void ReplaceCharacters(char* str, size_t length, StringPiece remove,
                       char replace_with) {
  const strings::CharSet set(remove);
  for (size_t i = 0; i < length; ++i) {
    if (set.Test(str[i])) str[i] = replace_with;
  }
}

void ReplaceCharacters(std::string* s, StringPiece remove, char replace_with) {
  if (s->empty()) return;
  ReplaceCharacters(&(*s)[0], s->size(), remove, replace_with);
}

void StripWhitespace(const char** str, long* length) {
  const char* p = *str;
  long n = *length;
  while (n > 0 && ascii_isspace(p[n - 1])) --n;
  while (n > 0 && ascii_isspace(*p)) {
    ++p;
    --n;
  }
  *str = p;
  *length = n;
}

void StripWhitespace(std::string* s) {
  const char* p = s->data();
  long n = static_cast<long>(s->size());
  StripWhitespace(&p, &n);
  const size_t start = static_cast<size_t>(p - s->data());
  s->erase(start + static_cast<size_t>(n));
  s->erase(0, start);
}

char* StripLeadingWhitespace(const char* str) {
  while (ascii_isspace(*str)) ++str;
  return *str == '\0' ? nullptr : const_cast<char*>(str);
}

char* StripLeadingWhitespace(char* str) {
  return StripLeadingWhitespace(static_cast<const char*>(str));
}

void StripLeadingWhitespace(std::string* s) {
  size_t i = 0;
  while (i < s->size() && ascii_isspace((*s)[i])) ++i;
  s->erase(0, i);
}

void StripTrailingWhitespace(std::string* s) {
  size_t n = s->size();
  while (n > 0 && ascii_isspace((*s)[n - 1])) --n;
  s->erase(n);
}

bool StripTrailingNewline(std::string* s) {
  if (s->empty() || s->back() != '\n') return false;
  size_t n = s->size() - 1;
  if (n > 0 && (*s)[n - 1] == '\r') --n;
  s->erase(n);
  return true;
}

void StripBrackets(char left, char right, std::string* s) {
  char* const text = s->empty() ? nullptr : &(*s)[0];
  const size_t n = s->size();
  size_t out = 0;
  size_t in = 0;
  while (in < n) {
    if (text[in] == left) {
      const void* close = memchr(text + in + 1, right, n - in - 1);
      if (close != nullptr) {
        in = static_cast<size_t>(static_cast<const char*>(close) - text) + 1;
        continue;
      }
      // No closing byte: the rest stays as it is.
      memmove(text + out, text + in, n - in);
      out += n - in;
      break;
    }
    text[out++] = text[in++];
  }
  s->resize(out);
}

void StripCurlyBraces(std::string* s) { StripBrackets('{', '}', s); }

void StripMarkupTags(std::string* s) {
  size_t out = 0;
  size_t in = 0;
  const size_t n = s->size();
  while (in < n) {
    if ((*s)[in] == '<') {
      const size_t close = s->find('>', in + 1);
      if (close == std::string::npos) break;  // an unclosed tag ends the text
      in = close + 1;
      continue;
    }
    (*s)[out++] = (*s)[in++];
  }
  s->resize(out);
}

std::string OutputWithMarkupTagsStripped(const std::string& s) {
  std::string result(s);
  StripMarkupTags(&result);
  return result;
}

size_t TrimStringLeft(std::string* s, StringPiece remove) {
  const strings::CharSet set(remove);
  size_t i = 0;
  while (i < s->size() && set.Test((*s)[i])) ++i;
  s->erase(0, i);
  return i;
}

size_t TrimStringRight(std::string* s, StringPiece remove) {
  const strings::CharSet set(remove);
  size_t n = s->size();
  while (n > 0 && set.Test((*s)[n - 1])) --n;
  const size_t removed = s->size() - n;
  s->erase(n);
  return removed;
}

void TrimRunsInString(std::string* s, StringPiece remove) {
  if (remove.empty()) return;
  const strings::CharSet set(remove);
  const size_t n = s->size();
  size_t out = 0;
  size_t in = 0;
  while (in < n) {
    if (!set.Test((*s)[in])) {
      (*s)[out++] = (*s)[in++];
      continue;
    }
    while (in < n && set.Test((*s)[in])) ++in;
    if (in < n && out > 0) {
      (*s)[out++] = remove[0];
      (*s)[out++] = (*s)[in++];
    }
  }
  s->resize(out);
}

void RemoveExtraWhitespace(std::string* s) {
  // Written with the compiler's null so that a failure reads "s != __null"
  // as callers have always seen it.
  assert(s != __null);
  const size_t n = s->size();
  size_t in = 0;
  while (in < n && ascii_isspace((*s)[in])) ++in;
  if (in == n) {
    s->clear();
    return;
  }
  size_t out = 0;
  for (; in + 1 < n; ++in) {
    if (!(ascii_isspace((*s)[in]) && ascii_isspace((*s)[in + 1]))) {
      (*s)[out++] = (*s)[in];
    }
  }
  if (!ascii_isspace((*s)[n - 1])) (*s)[out++] = (*s)[n - 1];
  s->resize(out);
}

long StripDupCharacters(std::string* s, char c, long start) {
  if (start < 0) start = 0;
  const size_t n = s->size();
  size_t in = static_cast<size_t>(start);
  if (in >= n) return 0;
  size_t out = in;
  while (in < n) {
    const char b = (*s)[in++];
    (*s)[out++] = b;
    if (b == c) {
      while (in < n && (*s)[in] == c) ++in;
    }
  }
  const long removed = static_cast<long>(n - out);
  s->resize(out);
  return removed;
}

void RemoveNullsInString(std::string* s) {
  size_t out = 0;
  for (size_t in = 0; in < s->size(); ++in) {
    if ((*s)[in] != '\0') (*s)[out++] = (*s)[in];
  }
  s->resize(out);
}

long strrm(char* str, char c) {
  char* out = str;
  for (const char* in = str; *in != '\0'; ++in) {
    if (*in != c) *out++ = *in;
  }
  *out = '\0';
  return out - str;
}

long memrm(char* str, long length, char c) {
  char* out = str;
  for (long i = 0; i < length; ++i) {
    if (str[i] != c) *out++ = str[i];
  }
  return out - str;
}

long strrmm(char* str, const char* chars) {
  const strings::CharSet set(chars);
  char* out = str;
  for (const char* in = str; *in != '\0'; ++in) {
    if (!set.Test(*in)) *out++ = *in;
  }
  *out = '\0';
  return out - str;
}

long strrmm(std::string* s, const std::string& chars) {
  const strings::CharSet set{StringPiece(chars)};
  size_t out = 0;
  for (size_t in = 0; in < s->size(); ++in) {
    if (!set.Test((*s)[in])) (*s)[out++] = (*s)[in];
  }
  s->resize(out);
  return static_cast<long>(out);
}
