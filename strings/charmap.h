// Charmap: a constant set of byte values, 256 bits in four 64-bit words
// (byte c is bit c % 64 of word c / 64), built from a list of bytes.
//
//   constexpr Charmap kDigits("0123456789");
//   if (kDigits.contains(c)) ...
//
// Immutable value; any thread.
#ifndef STRINGS_CHARMAP_H_
#define STRINGS_CHARMAP_H_

#include <stddef.h>

#include "base/integral_types.h"

class Charmap {
 public:
  constexpr Charmap() : m_{0, 0, 0, 0} {}
  // The bytes of a NUL-terminated list.
  constexpr explicit Charmap(const char* chars) : m_{0, 0, 0, 0} {
    for (; *chars != '\0'; ++chars) Add(static_cast<unsigned char>(*chars));
  }
  // The bytes of a counted list (NUL bytes included).
  constexpr Charmap(const char* chars, size_t len) : m_{0, 0, 0, 0} {
    for (size_t i = 0; i < len; ++i) Add(static_cast<unsigned char>(chars[i]));
  }

  constexpr bool contains(unsigned char c) const {
    return ((m_[c / 64] >> (c % 64)) & 1) != 0;
  }
  constexpr bool IsZero() const {
    return (m_[0] | m_[1] | m_[2] | m_[3]) == 0;
  }
  constexpr bool IntersectsWith(const Charmap& c) const {
    return ((m_[0] & c.m_[0]) | (m_[1] & c.m_[1]) | (m_[2] & c.m_[2]) |
            (m_[3] & c.m_[3])) != 0;
  }

 private:
  constexpr void Add(unsigned char c) { m_[c / 64] |= uint64{1} << (c % 64); }

  uint64 m_[4];
};

#endif  // STRINGS_CHARMAP_H_
