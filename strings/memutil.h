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

// A malloc'ed copy of the len bytes (release with free), or null when
// allocation fails.
char* memdup(const char* s, size_t len);
// The last byte equal to c (0 to 255), or null.
const char* memrchr(const char* s, int c, size_t len);
// Length of the leading run of bytes that occur in accept.
size_t memspn(const char* s, size_t len, const char* accept);
// Length of the leading run of bytes that do not occur in reject.
size_t memcspn(const char* s, size_t len, const char* reject);
// The first byte that occurs in accept, or null.
const char* mempbrk(const char* s, size_t len, const char* accept);

// The first occurrence of the needle by a simple restarting scan; the
// false form compares after ASCII lower-casing.
template <bool case_sensitive>
const char* int_memmatch(const char* haystack, size_t haylen,
                         const char* needle, size_t neelen);
extern template const char* int_memmatch<true>(const char*, size_t, const char*, size_t);
extern template const char* int_memmatch<false>(const char*, size_t, const char*, size_t);

// int_memmatch with a NUL-terminated needle.
const char* memstr(const char* haystack, size_t haylen, const char* needle);
const char* memcasestr(const char* haystack, size_t haylen, const char* needle);

#endif  // STRINGS_MEMUTIL_H_
