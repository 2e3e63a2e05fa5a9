#include "util/compression/flate/internal/deflate_commands.h"

namespace util {
namespace compression {
namespace {

struct LengthTables {
  std::array<uint8_t, 259> code{};
  std::array<uint8_t, 259> bits{};
};

// Lengths 3 to 10 have one symbol each; then every four symbols the number
// of lengths per symbol doubles; 258 has a symbol of its own.
constexpr LengthTables MakeLengthTables() {
  LengthTables t;
  int l = 3;
  for (int symbol = 257; symbol <= 284; ++symbol) {
    const int extra = symbol < 265 ? 0 : (symbol - 261) >> 2;
    for (int k = 0; k < (1 << extra) && l <= 258; ++k, ++l) {
      t.code[l] = static_cast<uint8_t>(symbol - 256);
      t.bits[l] = static_cast<uint8_t>(extra);
    }
  }
  t.code[258] = 29;
  t.bits[258] = 0;
  return t;
}

}  // namespace

const std::array<uint8_t, 259> LiteralOrCopy::lookup_length_code =
    MakeLengthTables().code;
const std::array<uint8_t, 259> LiteralOrCopy::lookup_length_bits =
    MakeLengthTables().bits;

}  // namespace compression
}  // namespace util
