// Base32 in the standard and the extended-hex alphabet (RFC 4648 sections 6
// and 7). Encodings are always padded to whole groups of eight characters;
// the decoder (standard alphabet only) accepts lowercase input, a missing
// final padding, and decodes each eight-character group on its own.
//
//   std::string text;
//   strings::Base32Escape(bytes, &text);   // "f" -> "MY======"
//
// Pure functions of their arguments; any thread.
#ifndef STRINGS_BASE32_H_
#define STRINGS_BASE32_H_

#include <stddef.h>

#include <string>

namespace strings {

// (input_len * 8 + 4) / 5 rounded up to a multiple of 8; input_len must not
// exceed the largest size_t / 8 (asserted).
size_t CalculateBase32EscapedLen(size_t input_len);

// Buffer forms: the number of characters written (no NUL), 0 for empty
// input and 0 when dest lacks room for a group of eight.
size_t Base32Escape(const unsigned char* src, size_t szsrc, char* dest,
                    size_t szdest);
size_t Base32HexEscape(const unsigned char* src, size_t szsrc, char* dest,
                       size_t szdest);
size_t GeneralBase32Escape(const unsigned char* src, size_t szsrc, char* dest,
                           size_t szdest, const char* alphabet);
// String forms: replace *dest with the encoding; always true.
bool Base32Escape(const std::string& src, std::string* dest);
bool Base32HexEscape(const std::string& src, std::string* dest);
bool GeneralBase32Escape(const std::string& src, std::string* dest,
                         const char* alphabet);

// Five bytes to eight digits, five bits at a time from the most significant.
void FiveBytesToEightBase32Digits(const unsigned char* in, char* out);
void GeneralFiveBytesToEightBase32Digits(const unsigned char* in, char* out,
                                         const char* alphabet);
// The inverse, for eight uppercase standard digits or '=' (counted as 0);
// other characters give meaningless bytes, so callers validate first.
void EightBase32DigitsToFiveBytes(const char* in, unsigned char* out);

// 'A'-'Z', '2'-'7' and '='.
bool ValidBase32Byte(char c);

// The decoded length, or -1 for an invalid character or a full buffer.
ptrdiff_t Base32Unescape(const char* src, ptrdiff_t slen, char* dest,
                         ptrdiff_t szdest);
// *dest is sized from slen, cut to the decoded length on success and
// cleared on failure.
bool Base32Unescape(const char* src, ptrdiff_t slen, std::string* dest);

// Eight standard digits to ten lowercase hexadecimal digits, and back.
void EightBase32DigitsToTenHexDigits(const char* in, char* out);
void TenHexDigitsToEightBase32Digits(const char* in, char* out);

}  // namespace strings

#endif  // STRINGS_BASE32_H_
