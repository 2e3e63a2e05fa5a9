// Base-128 varints of 32 and 64 bits: a value is written low 7 bits first,
// one group per byte, with the top bit (0x80) set on every byte but the
// last. A 32-bit value takes 1 to 5 bytes, a 64-bit value 1 to 10. The
// encoders write the one shortest form; the parsers also accept redundant
// forms (80 00 is 0) but reject a 5th byte of a 32-bit varint above 0x0F
// and a 10th byte of a 64-bit varint above 1, so that malformed input fails
// instead of wrapping.
//
//   char buf[Varint::kMax64];
//   char* end = Varint::Encode64(buf, v);
//   const char* next = Varint::Parse64WithLimit(buf, end, &v);  // null: bad
//
// The parsers without a limit read as many bytes as the varint has (up to
// 5 or 10) with no bound: callers that cannot promise them use the
// WithLimit forms. Static functions on the caller's memory; thread-safe.
#ifndef UTIL_CODING_VARINT_H_
#define UTIL_CODING_VARINT_H_

#include <string.h>

#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "util/coding/bits.h"

class Varint {
 public:
  Varint() = delete;

  static constexpr int kMax32 = 5;
  static constexpr int kMax64 = 10;

  // Entry w is the encoded length of a value of bit width w (0 to 64).
  static const uint8 kLengthBytesRequired[65];

  // Encoded lengths: 1 to 5 and 1 to 10.
  static int Length32(uint32 v) {
    return kLengthBytesRequired[32 - Bits::CountLeadingZeros32(v)];
  }
  static int Length64(uint64 v) {
    return kLengthBytesRequired[64 - Bits::CountLeadingZeros64(v)];
  }
  static int Length32NonInline(uint32 v);
  static int FastLength32(uint32 v) {
    if (v < (1u << 7)) return 1;
    if (v < (1u << 14)) return 2;
    if (v < (1u << 21)) return 3;
    if (v < (1u << 28)) return 4;
    return 5;
  }

  // Write v at ptr and return the address just past it.
  static char* Encode32(char* ptr, uint32 v);
  static char* Encode32Inline(char* ptr, uint32 v);
  static char* Encode64(char* ptr, uint64 v);

  // Append the varint of value to *s.
  static void Append32(std::string* s, uint32 value) {
    if (value < 128 && s->size() < s->capacity()) {
      s->push_back(static_cast<char>(value));
    } else {
      Append32Slow(s, value);
    }
  }
  static void Append64(std::string* s, uint64 value) {
    if (value < 128 && s->size() < s->capacity()) {
      s->push_back(static_cast<char>(value));
    } else {
      Append64Slow(s, value);
    }
  }

  // Parse the varint at ptr into *OUTPUT; return the address just past it,
  // or null when it is malformed (*OUTPUT is then unspecified).
  static const char* Parse32(const char* ptr, uint32* OUTPUT) {
    uint32 byte = static_cast<uint8>(*ptr);
    if (PREDICT_TRUE(byte < 128)) {
      *OUTPUT = byte;
      return ptr + 1;
    }
    return Parse32Fallback(ptr, OUTPUT);
  }
  static const char* Parse64(const char* ptr, uint64* OUTPUT) {
    uint32 byte = static_cast<uint8>(*ptr);
    if (PREDICT_TRUE(byte < 128)) {
      *OUTPUT = byte;
      return ptr + 1;
    }
    return Parse64Fallback(ptr, OUTPUT);
  }

  // As Parse32 and Parse64, but the varint must end before limit: null when
  // it does not, or when it is malformed.
  static const char* Parse32WithLimit(const char* ptr, const char* limit,
                                      uint32* OUTPUT);
  static const char* Parse64WithLimit(const char* ptr, const char* limit,
                                      uint64* OUTPUT);

  // The start of the varint that ends just before ptr, no earlier than
  // base; null when the byte before ptr cannot end a varint or the varint
  // would be longer than 5 (10) bytes.
  static const char* Skip32BackwardSlow(const char* ptr, const char* base);
  static const char* Skip64BackwardSlow(const char* ptr, const char* base);
  // Skip backward as above, then parse forward from the start found;
  // returns that start, or null.
  static const char* Parse32BackwardSlow(const char* ptr, const char* base,
                                         uint32* OUTPUT);
  static const char* Parse64BackwardSlow(const char* ptr, const char* base,
                                         uint64* OUTPUT);

  // Appends one 64-bit varint that interleaves the nibbles of a and b: byte
  // k holds nibble k of b in its high half and nibble k of a in its low half.
  static void EncodeTwo32Values(std::string* s, uint32 a, uint32 b);
  // The inverse, for an encoding of two or more bytes; null (with a and b 0)
  // when the varint is malformed.
  static const char* DecodeTwo32ValuesSlow(const char* ptr, uint32* a,
                                           uint32* b);

 private:
  friend class Decoder;

  // Parse64 for a caller that can read 10 bytes at ptr: varints of up to 8
  // bytes are decoded from one 8-byte load without branching on the length.
  static const char* Parse64WithTenBytes(const char* ptr, uint64* OUTPUT);

  // Entered only with a first byte of 0x80 or more.
  static const char* Parse32Fallback(const char* ptr, uint32* OUTPUT);
  static const char* Parse32FallbackInline(const char* ptr, uint32* OUTPUT);
  static const char* Parse64Fallback(const char* ptr, uint64* OUTPUT);

  static void Append32Slow(std::string* s, uint32 value);
  static void Append64Slow(std::string* s, uint64 value);
};

inline char* Varint::Encode32Inline(char* sptr, uint32 v) {
  uint8* ptr = reinterpret_cast<uint8*>(sptr);
  static constexpr uint32 B = 128;
  if (v < (1u << 7)) {
    *(ptr++) = static_cast<uint8>(v);
  } else if (v < (1u << 14)) {
    *(ptr++) = static_cast<uint8>(v | B);
    *(ptr++) = static_cast<uint8>(v >> 7);
  } else if (v < (1u << 21)) {
    *(ptr++) = static_cast<uint8>(v | B);
    *(ptr++) = static_cast<uint8>((v >> 7) | B);
    *(ptr++) = static_cast<uint8>(v >> 14);
  } else if (v < (1u << 28)) {
    *(ptr++) = static_cast<uint8>(v | B);
    *(ptr++) = static_cast<uint8>((v >> 7) | B);
    *(ptr++) = static_cast<uint8>((v >> 14) | B);
    *(ptr++) = static_cast<uint8>(v >> 21);
  } else {
    *(ptr++) = static_cast<uint8>(v | B);
    *(ptr++) = static_cast<uint8>((v >> 7) | B);
    *(ptr++) = static_cast<uint8>((v >> 14) | B);
    *(ptr++) = static_cast<uint8>((v >> 21) | B);
    *(ptr++) = static_cast<uint8>(v >> 28);
  }
  return reinterpret_cast<char*>(ptr);
}

inline const char* Varint::Parse64WithTenBytes(const char* ptr,
                                               uint64* OUTPUT) {
  uint64 w;
  memcpy(&w, ptr, sizeof w);
  // The first byte with its top bit clear ends the varint.
  const uint64 stop = ~w & 0x8080808080808080ull;
  // Keep the varint's bytes (all 8 when it is longer), drop the
  // continuation bits, then close the 1-bit gaps between bytes, the 2-bit
  // gaps between byte pairs and the 4-bit gap between halves.
  w &= (stop ^ (stop - 1)) & 0x7F7F7F7F7F7F7F7Full;
  w = (w & 0x007F007F007F007Full) | ((w & 0x7F007F007F007F00ull) >> 1);
  w = (w & 0x00003FFF00003FFFull) | ((w & 0x3FFF00003FFF0000ull) >> 2);
  w = (w & 0x000000000FFFFFFFull) | ((w & 0x0FFFFFFF00000000ull) >> 4);
  if (PREDICT_TRUE(stop != 0)) {
    *OUTPUT = w;
    return ptr + 1 + (static_cast<uint64>(__builtin_ctzll(stop)) >> 3);
  }
  // 9 or 10 bytes: the 9th carries bits 56-62, the 10th bit 63 alone.
  const uint64 b8 = static_cast<uint8>(ptr[8]);
  w |= (b8 & 0x7F) << 56;
  if (b8 < 128) {
    *OUTPUT = w;
    return ptr + 9;
  }
  const uint64 b9 = static_cast<uint8>(ptr[9]);
  if (b9 > 1) return nullptr;
  *OUTPUT = w | (b9 << 63);
  return ptr + 10;
}

#endif  // UTIL_CODING_VARINT_H_
