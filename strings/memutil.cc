#include "strings/memutil.h"

#include <string.h>

#include "strings/ascii_ctype.h"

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
