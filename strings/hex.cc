#include "strings/hex.h"

#include <array>

#include "base/logging.h"
#include "strings/ascii_ctype.h"

namespace strings {

namespace {

// The two digits of every byte value, 00 to ff.
constexpr std::array<char, 512> kHexTable = [] {
  const char* digits = "0123456789abcdef";
  std::array<char, 512> table{};
  for (int i = 0; i < 256; ++i) {
    table[2 * i] = digits[i >> 4];
    table[2 * i + 1] = digits[i & 15];
  }
  return table;
}();

// The value of each hexadecimal digit of either case; 0 for other bytes.
constexpr std::array<unsigned char, 256> kHexValue = [] {
  std::array<unsigned char, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<unsigned char>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<unsigned char>(c - 'A' + 10);
  return table;
}();

unsigned char HexPair(const char* p) {
  return static_cast<unsigned char>(
      kHexValue[static_cast<unsigned char>(p[0])] * 16 +
      kHexValue[static_cast<unsigned char>(p[1])]);
}

}  // namespace

void b2a_hex(const unsigned char* from, char* to, ptrdiff_t num) {
  for (ptrdiff_t i = 0; i < num; ++i) {
    const char* hex = &kHexTable[2 * from[i]];
    to[2 * i] = hex[0];
    to[2 * i + 1] = hex[1];
  }
}

std::string b2a_hex(const char* from, ptrdiff_t num) {
  std::string result;
  b2a_hex(reinterpret_cast<const unsigned char*>(from), &result, num);
  return result;
}

std::string b2a_hex(StringPiece from) { return b2a_hex(from.data(), from.size()); }

void b2a_hex(const unsigned char* from, std::string* to, ptrdiff_t num) {
  to->resize(static_cast<size_t>(2 * num));
  b2a_hex(from, to->data(), num);
}

void a2b_hex(const char* from, unsigned char* to, ptrdiff_t num) {
  for (ptrdiff_t i = 0; i < num; ++i) to[i] = HexPair(from + 2 * i);
}

void a2b_hex(const char* from, char* to, ptrdiff_t num) {
  a2b_hex(from, reinterpret_cast<unsigned char*>(to), num);
}

std::string a2b_hex(StringPiece from) {
  std::string result;
  a2b_hex(from.data(), &result, from.size() / 2);
  return result;
}

void a2b_hex(const char* from, std::string* to, ptrdiff_t num) {
  to->resize(static_cast<size_t>(num));
  a2b_hex(from, to->data(), num);
}

void ByteStringToAscii(const std::string& from, int num_bytes,
                       std::string* to) {
  int bytes_to_read = num_bytes;
  if (bytes_to_read >= 0 && static_cast<size_t>(bytes_to_read) > from.size()) {
    bytes_to_read = static_cast<int>(from.size());
  }
  CHECK_GE(bytes_to_read, 0);
  b2a_hex(reinterpret_cast<const unsigned char*>(from.data()), to,
          bytes_to_read);
}

bool ByteStringFromAscii(const std::string& from, std::string* to) {
  to->clear();
  if (from.size() % 2 != 0) return false;
  for (size_t i = 0; i < from.size(); i += 2) {
    if (!ascii_isxdigit(from[i]) || !ascii_isxdigit(from[i + 1])) return false;
    to->push_back(static_cast<char>(HexPair(&from[i])));
  }
  return true;
}

std::string b2a_bin(const std::string& b, bool byte_order_msb) {
  std::string result;
  result.reserve(b.size() * 8);
  for (char c : b) {
    const unsigned char byte = static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) {
      const int shift = byte_order_msb ? 7 - bit : bit;
      result += ((byte >> shift) & 1) != 0 ? '1' : '0';
    }
  }
  return result;
}

std::string a2b_bin(const std::string& b, bool byte_order_msb) {
  std::string result((b.size() + 7) / 8, '\0');
  size_t i = 0;
  for (size_t byte = 0; byte < result.size(); ++byte) {
    unsigned char value = 0;
    for (int bit = 0; bit < 8 && i < b.size() && b[i] != '\0'; ++bit, ++i) {
      if (b[i] != '0') {
        value |= static_cast<unsigned char>(1u << (byte_order_msb ? 7 - bit : bit));
      }
    }
    result[byte] = static_cast<char>(value);
    if (i < b.size() && b[i] == '\0') break;
  }
  return result;
}

}  // namespace strings
