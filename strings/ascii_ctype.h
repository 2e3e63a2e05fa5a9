// Locale-independent byte classes and case conversion by the ASCII rules.
// Every part of the system that inspects text uses these instead of the C
// library's <ctype.h>, whose answers depend on the process locale (which a
// JVM may have set). Bytes 0x80-0xff belong to no class and are never
// changed by case conversion; nothing here knows about UTF-8.
//
//   if (ascii_isdigit(c)) value = value * 10 + (c - '0');
//
// Pure functions over constant tables; any thread, no initialisation.
#ifndef STRINGS_ASCII_CTYPE_H_
#define STRINGS_ASCII_CTYPE_H_

// One byte of class bits per byte value: 0x01 letter, 0x04 letter or digit,
// 0x08 whitespace (9-13 and 32), 0x10 punctuation, 0x20 blank (9 and 32),
// 0x40 control, 0x80 hexadecimal digit.
extern const unsigned char kAsciiPropertyBits[256];
// Each byte maps to itself, except A-Z to a-z (lower) and a-z to A-Z (upper).
extern const unsigned char kAsciiToLower[256];
extern const unsigned char kAsciiToUpper[256];

inline bool ascii_isalpha(unsigned char c) {
  return (kAsciiPropertyBits[c] & 0x01) != 0;
}
inline bool ascii_isalnum(unsigned char c) {
  return (kAsciiPropertyBits[c] & 0x04) != 0;
}
inline bool ascii_isspace(unsigned char c) {
  return (kAsciiPropertyBits[c] & 0x08) != 0;
}
inline bool ascii_ispunct(unsigned char c) {
  return (kAsciiPropertyBits[c] & 0x10) != 0;
}
inline bool ascii_isblank(unsigned char c) {
  return (kAsciiPropertyBits[c] & 0x20) != 0;
}
inline bool ascii_iscntrl(unsigned char c) {
  return (kAsciiPropertyBits[c] & 0x40) != 0;
}
inline bool ascii_isxdigit(unsigned char c) {
  return (kAsciiPropertyBits[c] & 0x80) != 0;
}
inline bool ascii_isdigit(unsigned char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}
inline bool ascii_isupper(unsigned char c) {
  return static_cast<unsigned char>(c - 'A') < 26;
}
inline bool ascii_islower(unsigned char c) {
  return static_cast<unsigned char>(c - 'a') < 26;
}
inline bool ascii_isprint(unsigned char c) {
  return static_cast<unsigned char>(c - 0x20) < 95;
}
inline bool ascii_isgraph(unsigned char c) {
  return static_cast<unsigned char>(c - 0x21) < 94;
}
inline bool ascii_isascii(unsigned char c) { return c < 0x80; }

inline char ascii_tolower(unsigned char c) {
  return static_cast<char>(kAsciiToLower[c]);
}
inline char ascii_toupper(unsigned char c) {
  return static_cast<char>(kAsciiToUpper[c]);
}

#endif  // STRINGS_ASCII_CTYPE_H_
