// Base64 in the standard and the web-safe alphabet (RFC 4648 sections 4 and
// 5), with or without padding, and a tolerant decoder: whitespace is
// ignored anywhere, padding is optional but must be exactly right when
// present, '.' counts as a pad, and nothing but pads and whitespace may
// follow the data (except after a NUL byte).
//
//   std::string text, raw;
//   strings::Base64Escape(bytes, &text);
//   if (!strings::Base64Unescape(text, &raw)) return false;
//
// Pure functions of their arguments; any thread.
#ifndef STRINGS_BASE64_H_
#define STRINGS_BASE64_H_

#include <stddef.h>

#include <string>

#include "strings/stringpiece.h"

namespace strings {

// The exact encoded length of input_len bytes: 4 per 3 bytes, plus 4 for a
// remainder with padding, else 2 or 3. input_len >= 0 and a result that
// fits an int are asserted.
ptrdiff_t CalculateBase64EscapedLen(ptrdiff_t input_len, bool do_padding);
ptrdiff_t CalculateBase64EscapedLen(ptrdiff_t input_len);

// Buffer forms: the number of characters written (no NUL), or 0 when a size
// is negative or szdest is too small.
ptrdiff_t Base64Escape(const unsigned char* src, ptrdiff_t szsrc, char* dest,
                       ptrdiff_t szdest);
ptrdiff_t WebSafeBase64Escape(const unsigned char* src, ptrdiff_t szsrc,
                              char* dest, ptrdiff_t szdest, bool do_padding);

// String forms: replace *dest with the encoding; nothing happens for a
// negative szsrc.
void Base64Escape(const unsigned char* src, ptrdiff_t szsrc, std::string* dest,
                  bool do_padding);
void WebSafeBase64Escape(const unsigned char* src, ptrdiff_t szsrc,
                         std::string* dest, bool do_padding);
void Base64Escape(StringPiece src, std::string* dest);          // padded
void WebSafeBase64Escape(StringPiece src, std::string* dest);   // unpadded
void WebSafeBase64EscapeWithPadding(StringPiece src, std::string* dest);

// Decoders. Each accepts only its own alphabet. The string forms size *dest
// to the largest possible result, cut it to the decoded length on success
// and clear it on failure.
bool Base64Unescape(StringPiece src, std::string* dest);
bool WebSafeBase64Unescape(StringPiece src, std::string* dest);
// The decoded length, or -1 when a size is negative or decoding fails.
ptrdiff_t WebSafeBase64Unescape(const char* src, ptrdiff_t szsrc, char* dest,
                                ptrdiff_t szdest);

}  // namespace strings

#endif  // STRINGS_BASE64_H_
