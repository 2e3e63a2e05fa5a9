// The command word of the deflate compressor, and the length and distance
// codes of its copies. A command is one 32-bit word: a literal byte, or a
// copy of an earlier stretch of the stream.
//
//   LiteralOrCopy c = LiteralOrCopy::Copy(/*length=*/10, /*distance=*/300);
//   int code = LiteralOrCopy::lookup_length_code[c.length()];   // 8
//
// Distance codes 0 to 29 are those of the deflate format; codes 30 to 47
// continue their pattern for windows above 2^15 bytes.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_COMMANDS_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_COMMANDS_H_

#include <stdint.h>

#include <array>

namespace util {
namespace compression {

// A literal (value below 512, the byte in the low bits) or a copy
// ((distance << 9) | length, length 4 to 258, distance 1 to 2^22).
struct LiteralOrCopy {
  uint32_t value;

  static LiteralOrCopy Literal(uint8_t byte) { return {byte}; }
  static LiteralOrCopy Copy(uint32_t length, uint32_t distance) {
    return {distance << 9 | length};
  }

  bool is_literal() const { return value < 512; }
  uint32_t literal() const { return value & 511; }
  uint32_t length() const { return value & 511; }
  uint32_t distance() const { return value >> 9; }

  // For l = 3 to 258: the length symbol minus 256 (1 to 29), and its number
  // of extra bits (0 to 5), which carry (l - 3) masked to that many bits.
  static const std::array<uint8_t, 259> lookup_length_code;
  static const std::array<uint8_t, 259> lookup_length_bits;
};

// The code of a backward distance.
class BackwardDistance {
 public:
  // The code of distance d (1 to 2^23), its number of extra bits in *bits
  // and their value in *extra.
  static int Code(uint32_t d, int* bits, uint32_t* extra) {
    if (d <= 4) {
      *bits = 0;
      *extra = 0;
      return static_cast<int>(d) - 1;
    }
    const uint32_t m = d - 1;
    const int k = 31 - __builtin_clz(m);
    *bits = k - 1;
    *extra = m & ((1u << (k - 1)) - 1);
    return 2 * k + static_cast<int>((m >> (k - 1)) & 1);
  }

  // The number of extra bits of distance code c.
  static int ExtraBits(int c) { return c < 4 ? 0 : (c - 2) >> 1; }
};

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_COMMANDS_H_
