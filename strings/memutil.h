// Functions on counted byte ranges, which need not be NUL-terminated and
// may hold NUL bytes: case-insensitive comparison and substring search.
//
//   const char* hit = memmatch(text, text_len, "key=", 4);
//
// Pure functions; any thread.
#ifndef STRINGS_MEMUTIL_H_
#define STRINGS_MEMUTIL_H_

#include <stddef.h>

// Compares len bytes after ASCII lower-casing both sides; the result is the
// difference of the first differing pair of lower-cased bytes, as values
// 0-255 (negative, zero or positive).
int memcasecmp(const char* s1, const char* s2, size_t len);

// The first occurrence of the needle in the haystack, or null. An empty
// needle matches at the start of the haystack, even an empty one.
const char* memmatch(const char* haystack, size_t haylen, const char* needle,
                     size_t neelen);

#endif  // STRINGS_MEMUTIL_H_
