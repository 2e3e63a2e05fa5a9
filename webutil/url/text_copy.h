// The copy a URL parse makes of its input: every TAB, LF and CR is dropped
// wherever it occurs, the other bytes (NUL included) are kept.
//
//   char* end = webutil_url::CopyWithoutTabsAndNewlines(text, n, dst);
//
// Blocks of 64 bytes move together through AVX2 (or SSE2 on processors
// without it), and only a block holding a byte below 14 (one more than CR,
// the largest of the three) goes byte by byte. The last bytes move eight at
// a time while none of them is below 14, then byte by byte. Pure; any
// thread.
#ifndef WEBUTIL_URL_TEXT_COPY_H_
#define WEBUTIL_URL_TEXT_COPY_H_

#include <stddef.h>

namespace webutil_url {

// Copies n bytes of src to dst (room for n bytes) without TAB, LF and CR;
// returns the end of the copy.
char* CopyWithoutTabsAndNewlines(const char* src, size_t n, char* dst);

namespace text_copy_internal {

// The block loops behind it, one per instruction set, exposed for tests:
// each copies 64-byte blocks from *src while *n >= 64, advancing *src and
// *n, and returns the end of the copy. The AVX2 one needs a processor with
// AVX2.
char* CopyBlocksSse2(const char** src, size_t* n, char* dst);
char* CopyBlocksAvx2(const char** src, size_t* n, char* dst);

}  // namespace text_copy_internal

}  // namespace webutil_url

#endif  // WEBUTIL_URL_TEXT_COPY_H_
