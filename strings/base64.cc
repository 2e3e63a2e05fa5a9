#include "strings/base64.h"

#include <assert.h>

#include <array>
#include <limits>

#include "base/logging.h"
#include "strings/ascii_ctype.h"

namespace strings {

namespace {

const char kBase64Chars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kWebSafeBase64Chars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const char kPad64 = '=';

// The inverse of an alphabet: each character's 6-bit value, -1 elsewhere.
constexpr std::array<signed char, 256> Invert(const char* alphabet) {
  std::array<signed char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = -1;
  for (int i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(alphabet[i])] =
        static_cast<signed char>(i);
  }
  return table;
}

constexpr std::array<signed char, 256> kUnBase64 = Invert(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
constexpr std::array<signed char, 256> kUnWebSafeBase64 = Invert(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

ptrdiff_t Base64EscapeInternal(const unsigned char* src, ptrdiff_t szsrc,
                               char* dest, ptrdiff_t szdest,
                               const char* base64, bool do_padding) {
  if (szsrc < 0 || szdest < 0) return 0;
  if (4 * szsrc > 3 * szdest) return 0;

  char* cur_dest = dest;
  const unsigned char* cur_src = src;
  char* const limit_dest = dest + szdest;
  const unsigned char* const limit_src = src + szsrc;

  // Three bytes of input become four characters, most significant first.
  while (limit_src - cur_src > 3) {
    const uint32 in = (uint32{cur_src[0]} << 16) |
                      (uint32{cur_src[1]} << 8) | uint32{cur_src[2]};
    cur_dest[0] = base64[in >> 18];
    cur_dest[1] = base64[(in >> 12) & 63];
    cur_dest[2] = base64[(in >> 6) & 63];
    cur_dest[3] = base64[in & 63];
    cur_dest += 4;
    cur_src += 3;
  }

  switch (limit_src - cur_src) {
    case 0:
      break;
    case 1: {
      if (limit_dest - cur_dest < 2) return 0;
      const uint32 in = cur_src[0];
      cur_dest[0] = base64[in >> 2];
      cur_dest[1] = base64[(in & 3) << 4];
      cur_dest += 2;
      if (do_padding) {
        if (limit_dest - cur_dest < 2) return 0;
        cur_dest[0] = kPad64;
        cur_dest[1] = kPad64;
        cur_dest += 2;
      }
      break;
    }
    case 2: {
      if (limit_dest - cur_dest < 3) return 0;
      const uint32 in = (uint32{cur_src[0]} << 8) | uint32{cur_src[1]};
      cur_dest[0] = base64[in >> 10];
      cur_dest[1] = base64[(in >> 4) & 63];
      cur_dest[2] = base64[(in & 15) << 2];
      cur_dest += 3;
      if (do_padding) {
        if (limit_dest - cur_dest < 1) return 0;
        cur_dest[0] = kPad64;
        cur_dest += 1;
      }
      break;
    }
    case 3: {
      if (limit_dest - cur_dest < 4) return 0;
      const uint32 in = (uint32{cur_src[0]} << 16) |
                        (uint32{cur_src[1]} << 8) | uint32{cur_src[2]};
      cur_dest[0] = base64[in >> 18];
      cur_dest[1] = base64[(in >> 12) & 63];
      cur_dest[2] = base64[(in >> 6) & 63];
      cur_dest[3] = base64[in & 63];
      cur_dest += 4;
      break;
    }
  }
  return cur_dest - dest;
}

void Base64EscapeToString(const unsigned char* src, ptrdiff_t szsrc,
                          std::string* dest, const char* base64,
                          bool do_padding) {
  if (szsrc < 0) return;
  const ptrdiff_t calc_escaped_size =
      CalculateBase64EscapedLen(szsrc, do_padding);
  dest->resize(static_cast<size_t>(calc_escaped_size));
  const ptrdiff_t escaped_len = Base64EscapeInternal(
      src, szsrc, dest->data(), calc_escaped_size, base64, do_padding);
  CHECK_EQ(calc_escaped_size, escaped_len);
}

bool IsPad(unsigned char c) { return c == '=' || c == '.'; }

// The tolerant decoder. Bytes are emitted from the high bits of the value
// accumulated from held characters; emitting fails when dest is given and
// lacks room.
bool Base64UnescapeInternal(const char* src_param, size_t szsrc, char* dest,
                            size_t szdest, const signed char* table,
                            size_t* len) {
  const unsigned char* src = reinterpret_cast<const unsigned char*>(src_param);
  size_t destidx = 0;
  uint32 held_bits = 0;  // the 6-bit values of the held characters
  int held = 0;          // how many characters are held (0 to 3)

  auto emit = [&](int count, uint32 value) {
    if (dest != nullptr) {
      if (szdest - destidx < static_cast<size_t>(count)) return false;
      for (int i = count - 1; i >= 0; --i) {
        dest[destidx + static_cast<size_t>(count - 1 - i)] =
            static_cast<char>((value >> (8 * i)) & 0xff);
      }
    }
    destidx += static_cast<size_t>(count);
    return true;
  };

  // Grouped phase: whole groups of four decodable characters.
  bool stopped = false;     // the phase ended on a stop byte
  unsigned char stop_byte = 0;
  while (szsrc >= 4 && !stopped) {
    const int a = table[src[0]];
    const int b = table[src[1]];
    const int c = table[src[2]];
    const int d = table[src[3]];
    if ((a | b | c | d) >= 0) {
      if (!emit(3, (uint32(a) << 18) | (uint32(b) << 12) | (uint32(c) << 6) |
                       uint32(d))) {
        return false;
      }
      src += 4;
      szsrc -= 4;
      continue;
    }
    // Read the group byte by byte, dropping whitespace while enough input
    // remains to complete it.
    uint32 bits = 0;
    int k = 0;
    while (k < 4) {
      const unsigned char byte = *src++;
      --szsrc;
      const int value = table[byte];
      if (value >= 0) {
        bits = (bits << 6) | uint32(value);
        ++k;
      } else if (ascii_isspace(byte) && szsrc >= static_cast<size_t>(4 - k)) {
        continue;
      } else {
        stopped = true;
        stop_byte = byte;
        break;
      }
    }
    if (stopped) {
      held = k;
      held_bits = bits;
    } else if (!emit(3, bits)) {
      return false;
    }
  }

  bool in_byte_phase = true;
  if (stopped) {
    if (IsPad(stop_byte)) {
      --src;  // the pad goes back to the input
      ++szsrc;
      in_byte_phase = false;
    } else if (stop_byte != '\0' && !ascii_isspace(stop_byte)) {
      return false;
    }
  }

  // Byte phase: whatever is left, one byte at a time.
  if (in_byte_phase) {
    while (szsrc > 0) {
      const unsigned char byte = *src;
      if (IsPad(byte)) break;  // left in the input for the pad count
      ++src;
      --szsrc;
      if (byte == '\0') break;
      if (ascii_isspace(byte)) continue;
      const int value = table[byte];
      if (value < 0) return false;
      held_bits = (held_bits << 6) | uint32(value);
      if (++held == 4) {
        if (!emit(3, held_bits)) return false;
        held = 0;
        held_bits = 0;
      }
    }
  }

  // What the held characters give, and how many pads that asks for.
  int expected_equals = 0;
  switch (held) {
    case 0:
      break;
    case 1:
      return false;  // six bits cannot make a byte
    case 2:
      if (!emit(1, held_bits >> 4)) return false;
      expected_equals = 2;
      break;
    case 3:
      if (!emit(2, held_bits >> 2)) return false;
      expected_equals = 1;
      break;
  }

  // Only pads and whitespace may follow, up to the end or a NUL.
  int equals = 0;
  for (; szsrc > 0 && *src != '\0'; ++src, --szsrc) {
    if (IsPad(*src)) {
      ++equals;
    } else if (!ascii_isspace(*src)) {
      return false;
    }
  }
  if (equals != 0 && equals != expected_equals) return false;
  *len = destidx;
  return true;
}

bool Base64UnescapeToString(StringPiece src, std::string* dest,
                            const signed char* table) {
  const size_t n = static_cast<size_t>(src.size());
  const size_t dest_len = 3 * (n / 4) + (n % 4);
  dest->resize(dest_len);
  size_t len;
  if (!Base64UnescapeInternal(src.data(), n, dest->data(), dest_len, table,
                              &len)) {
    dest->clear();
    return false;
  }
  dest->erase(len);
  return true;
}

}  // namespace

ptrdiff_t CalculateBase64EscapedLen(ptrdiff_t input_len, bool do_padding) {
  assert(input_len >= 0);
  ptrdiff_t len = (input_len / 3) * 4;
  const ptrdiff_t remainder = input_len % 3;
  if (remainder != 0) {
    if (do_padding) {
      len += 4;
    } else {
      len += remainder == 1 ? 2 : 3;
    }
  }
  assert(len <= std::numeric_limits<int>::max());
  return len;
}

ptrdiff_t CalculateBase64EscapedLen(ptrdiff_t input_len) {
  return CalculateBase64EscapedLen(input_len, true);
}

ptrdiff_t Base64Escape(const unsigned char* src, ptrdiff_t szsrc, char* dest,
                       ptrdiff_t szdest) {
  return Base64EscapeInternal(src, szsrc, dest, szdest, kBase64Chars, true);
}

ptrdiff_t WebSafeBase64Escape(const unsigned char* src, ptrdiff_t szsrc,
                              char* dest, ptrdiff_t szdest, bool do_padding) {
  return Base64EscapeInternal(src, szsrc, dest, szdest, kWebSafeBase64Chars,
                              do_padding);
}

void Base64Escape(const unsigned char* src, ptrdiff_t szsrc, std::string* dest,
                  bool do_padding) {
  Base64EscapeToString(src, szsrc, dest, kBase64Chars, do_padding);
}

void WebSafeBase64Escape(const unsigned char* src, ptrdiff_t szsrc,
                         std::string* dest, bool do_padding) {
  Base64EscapeToString(src, szsrc, dest, kWebSafeBase64Chars, do_padding);
}

void Base64Escape(StringPiece src, std::string* dest) {
  Base64Escape(reinterpret_cast<const unsigned char*>(src.data()), src.size(),
               dest, true);
}

void WebSafeBase64Escape(StringPiece src, std::string* dest) {
  WebSafeBase64Escape(reinterpret_cast<const unsigned char*>(src.data()),
                      src.size(), dest, false);
}

void WebSafeBase64EscapeWithPadding(StringPiece src, std::string* dest) {
  WebSafeBase64Escape(reinterpret_cast<const unsigned char*>(src.data()),
                      src.size(), dest, true);
}

bool Base64Unescape(StringPiece src, std::string* dest) {
  return Base64UnescapeToString(src, dest, kUnBase64.data());
}

bool WebSafeBase64Unescape(StringPiece src, std::string* dest) {
  return Base64UnescapeToString(src, dest, kUnWebSafeBase64.data());
}

ptrdiff_t WebSafeBase64Unescape(const char* src, ptrdiff_t szsrc, char* dest,
                                ptrdiff_t szdest) {
  if (szsrc < 0 || szdest < 0) return -1;
  size_t len;
  if (!Base64UnescapeInternal(src, static_cast<size_t>(szsrc), dest,
                              static_cast<size_t>(szdest),
                              kUnWebSafeBase64.data(), &len)) {
    return -1;
  }
  return static_cast<ptrdiff_t>(len);
}

}  // namespace strings
