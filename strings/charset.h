// strings::CharSet: a fixed set of byte values, held as four 64-bit words
// (byte c is bit c % 64 of word c / 64). A plain value: no allocation,
// copyable; concurrent reads are safe.
//
//   const strings::CharSet delimiters(",;");
//   if (delimiters.Test(c)) ...
#ifndef STRINGS_CHARSET_H_
#define STRINGS_CHARSET_H_

#include "base/integral_types.h"
#include "strings/stringpiece.h"

namespace strings {

class CharSet {
 public:
  CharSet() : m_{0, 0, 0, 0} {}
  // The bytes of a NUL-terminated string (the NUL itself is not added).
  explicit CharSet(const char* chars) : CharSet() {
    for (; *chars != '\0'; ++chars) Add(*chars);
  }
  // Every byte of the view, NUL bytes included.
  explicit CharSet(StringPiece chars) : CharSet() {
    for (char c : chars) Add(c);
  }

  void Add(unsigned char c) { m_[Word(c)] |= BitMask(c); }
  bool Test(unsigned char c) const { return (m_[Word(c)] & BitMask(c)) != 0; }

  static int Word(unsigned char c) { return c / 64; }
  static uint64 BitMask(unsigned char c) { return uint64{1} << (c % 64); }

 private:
  uint64 m_[4];
};

}  // namespace strings

#endif  // STRINGS_CHARSET_H_
