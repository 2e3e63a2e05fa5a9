#include "strings/memutil.h"

#include <stdlib.h>
#include <string.h>

#include "strings/ascii_ctype.h"
#include "strings/charset.h"

int memcasecmp(const char* s1, const char* s2, size_t len) {
  const unsigned char* us1 = reinterpret_cast<const unsigned char*>(s1);
  const unsigned char* us2 = reinterpret_cast<const unsigned char*>(s2);
  for (size_t i = 0; i < len; ++i) {
    const int diff = int{ascii_tolower(us1[i])} - int{ascii_tolower(us2[i])};
    if (diff != 0) return diff;
  }
  return 0;
}

const char* memmatch(const char* haystack, size_t haylen, const char* needle,
                     size_t neelen) {
  if (neelen == 0) return haystack;
  if (haylen < neelen) return nullptr;
  // Candidates are the positions where a whole needle still fits.
  const char* const last_start = haystack + (haylen - neelen);
  const char* p = haystack;
  for (;;) {
    p = static_cast<const char*>(
        memchr(p, needle[0], static_cast<size_t>(last_start - p) + 1));
    if (p == nullptr) return nullptr;
    if (memcmp(p, needle, neelen) == 0) return p;
    if (p == last_start) return nullptr;
    ++p;
  }
}

char* memdup(const char* s, size_t len) {
  char* copy = static_cast<char*>(malloc(len == 0 ? 1 : len));
  if (copy != nullptr && len != 0) memcpy(copy, s, len);
  return copy;
}

const char* memrchr(const char* s, int c, size_t len) {
  for (const char* p = s + len; p > s;) {
    --p;
    if (static_cast<unsigned char>(*p) == c) return p;
  }
  return nullptr;
}

size_t memspn(const char* s, size_t len, const char* accept) {
  const strings::CharSet set(accept);
  size_t i = 0;
  while (i < len && set.Test(s[i])) ++i;
  return i;
}

size_t memcspn(const char* s, size_t len, const char* reject) {
  const strings::CharSet set(reject);
  size_t i = 0;
  while (i < len && !set.Test(s[i])) ++i;
  return i;
}

const char* mempbrk(const char* s, size_t len, const char* accept) {
  const size_t i = memcspn(s, len, accept);
  return i < len ? s + i : nullptr;
}

template <bool case_sensitive>
const char* int_memmatch(const char* haystack, size_t haylen,
                         const char* needle, size_t neelen) {
  if (neelen == 0) return haystack;
  const char* const hayend = haystack + haylen;
  const char* const needlestart = needle;
  const char* const needleend = needle + neelen;
  for (; haystack < hayend; ++haystack) {
    const char hay = case_sensitive ? *haystack : ascii_tolower(*haystack);
    const char nee = case_sensitive ? *needle : ascii_tolower(*needle);
    if (hay == nee) {
      if (++needle == needleend) return haystack + 1 - neelen;
    } else if (needle != needlestart) {
      // Restart one byte after the failed start.
      haystack -= needle - needlestart;
      needle = needlestart;
    }
  }
  return nullptr;
}

template const char* int_memmatch<true>(const char*, size_t, const char*, size_t);
template const char* int_memmatch<false>(const char*, size_t, const char*, size_t);

const char* memstr(const char* haystack, size_t haylen, const char* needle) {
  return int_memmatch<true>(haystack, haylen, needle, strlen(needle));
}

const char* memcasestr(const char* haystack, size_t haylen, const char* needle) {
  return int_memmatch<false>(haystack, haylen, needle, strlen(needle));
}
