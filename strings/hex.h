// Bytes as lower-case hexadecimal digits and as strings of binary digits,
// and back.
//
//   std::string digits = strings::b2a_hex(fingerprint_bytes);  // "0aff..."
//   std::string raw;
//   if (!strings::ByteStringFromAscii(digits, &raw)) return false;
//
// Pure functions of their arguments; any thread.
#ifndef STRINGS_HEX_H_
#define STRINGS_HEX_H_

#include <stddef.h>

#include <string>

#include "strings/stringpiece.h"

namespace strings {

// 2 * num digits, high nibble first (no NUL).
void b2a_hex(const unsigned char* from, char* to, ptrdiff_t num);
std::string b2a_hex(const char* from, ptrdiff_t num);
std::string b2a_hex(StringPiece from);
void b2a_hex(const unsigned char* from, std::string* to, ptrdiff_t num);

// 2 * num characters into num bytes, without validation: a character that
// is not a hexadecimal digit counts as 0.
void a2b_hex(const char* from, unsigned char* to, ptrdiff_t num);
void a2b_hex(const char* from, char* to, ptrdiff_t num);
// from.size() / 2 bytes (an odd last character is ignored).
std::string a2b_hex(StringPiece from);
void a2b_hex(const char* from, std::string* to, ptrdiff_t num);

// *to becomes the digits of the first min(num_bytes, from.size()) bytes;
// num_bytes must not be negative (CHECKed).
void ByteStringToAscii(const std::string& from, int num_bytes,
                       std::string* to);
// Validating decoder (digits of either case). An odd length gives false and
// an empty *to; a pair with a non-hexadecimal character gives false and the
// bytes of the pairs before it.
bool ByteStringFromAscii(const std::string& from, std::string* to);

// Eight '0'/'1' characters per byte, bit 7 first when byte_order_msb.
std::string b2a_bin(const std::string& b, bool byte_order_msb);
// (b.size() + 7) / 8 bytes; any character other than '0' is a 1 bit;
// reading stops at a NUL character and missing bits are 0.
std::string a2b_bin(const std::string& b, bool byte_order_msb);

}  // namespace strings

#endif  // STRINGS_HEX_H_
