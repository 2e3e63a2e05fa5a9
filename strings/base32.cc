#include "strings/base32.h"

#include <assert.h>
#include <string.h>

#include <limits>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/hex.h"

namespace strings {

namespace {

const char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
const char kBase32HexAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

// Bytes a group yields, by the number of data characters before its first
// '=' (8 when there is none).
const int kBase32NumUnescapedBytes[] = {0, 5, 1, 5, 2, 3, 5, 4, 5};

// 'A'-'Z' 0-25, '2'-'7' 26-31, '=' 0; 99 for everything else (never used:
// callers validate first).
unsigned char Base32Value(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A');
  if (c >= '2' && c <= '7') return static_cast<unsigned char>(c - '2' + 26);
  if (c == '=') return 0;
  return 99;
}

}  // namespace

size_t CalculateBase32EscapedLen(size_t input_len) {
  assert(input_len <= std::numeric_limits<size_t>::max() / 8);
  const size_t digits = (input_len * 8 + 4) / 5;
  return (digits + 7) / 8 * 8;
}

void GeneralFiveBytesToEightBase32Digits(const unsigned char* in, char* out,
                                         const char* alphabet) {
  const uint64 v = (uint64{in[0]} << 32) | (uint64{in[1]} << 24) |
                   (uint64{in[2]} << 16) | (uint64{in[3]} << 8) | in[4];
  for (int i = 0; i < 8; ++i) out[i] = alphabet[(v >> (35 - 5 * i)) & 31];
}

void FiveBytesToEightBase32Digits(const unsigned char* in, char* out) {
  GeneralFiveBytesToEightBase32Digits(in, out, kBase32Alphabet);
}

void EightBase32DigitsToFiveBytes(const char* in, unsigned char* out) {
  uint64 v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 5) | Base32Value(in[i]);
  for (int i = 0; i < 5; ++i) {
    out[i] = static_cast<unsigned char>(v >> (32 - 8 * i));
  }
}

bool ValidBase32Byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7') || c == '=';
}

size_t GeneralBase32Escape(const unsigned char* src, size_t szsrc, char* dest,
                           size_t szdest, const char* alphabet) {
  if (szsrc == 0) return 0;
  char* cur_dest = dest;
  size_t room = szdest;
  while (szsrc > 4) {
    if (room < 8) return 0;
    GeneralFiveBytesToEightBase32Digits(src, cur_dest, alphabet);
    src += 5;
    szsrc -= 5;
    cur_dest += 8;
    room -= 8;
  }
  if (szsrc > 0) {
    if (room < 8) return 0;
    unsigned char last[5] = {0, 0, 0, 0, 0};
    memcpy(last, src, szsrc);
    GeneralFiveBytesToEightBase32Digits(last, cur_dest, alphabet);
    const size_t data_digits = szsrc * 8 / 5 + 1;
    memset(cur_dest + data_digits, '=', 8 - data_digits);
    cur_dest += 8;
  }
  return static_cast<size_t>(cur_dest - dest);
}

size_t Base32Escape(const unsigned char* src, size_t szsrc, char* dest,
                    size_t szdest) {
  return GeneralBase32Escape(src, szsrc, dest, szdest, kBase32Alphabet);
}

size_t Base32HexEscape(const unsigned char* src, size_t szsrc, char* dest,
                       size_t szdest) {
  return GeneralBase32Escape(src, szsrc, dest, szdest, kBase32HexAlphabet);
}

bool GeneralBase32Escape(const std::string& src, std::string* dest,
                         const char* alphabet) {
  const size_t max_escaped_size = CalculateBase32EscapedLen(src.size());
  dest->resize(max_escaped_size);
  const size_t escaped_len = GeneralBase32Escape(
      reinterpret_cast<const unsigned char*>(src.data()), src.size(),
      dest->data(), dest->size(), alphabet);
  CHECK_EQ(max_escaped_size, escaped_len);
  return true;
}

bool Base32Escape(const std::string& src, std::string* dest) {
  return GeneralBase32Escape(src, dest, kBase32Alphabet);
}

bool Base32HexEscape(const std::string& src, std::string* dest) {
  return GeneralBase32Escape(src, dest, kBase32HexAlphabet);
}

ptrdiff_t Base32Unescape(const char* src, ptrdiff_t slen, char* dest,
                         ptrdiff_t szdest) {
  if (slen < 0) return -1;
  ptrdiff_t destidx = 0;
  for (ptrdiff_t start = 0; start < slen; start += 8) {
    // A short last group is completed with '='.
    char group[8];
    int first_pad = 8;
    for (int i = 0; i < 8; ++i) {
      const char c = start + i < slen ? ascii_toupper(src[start + i]) : '=';
      if (!ValidBase32Byte(c)) return -1;
      if (c == '=' && first_pad == 8) first_pad = i;
      group[i] = c;
    }
    unsigned char bytes[5];
    EightBase32DigitsToFiveBytes(group, bytes);
    const int n = kBase32NumUnescapedBytes[first_pad];
    if (szdest - destidx < n) return -1;
    memcpy(dest + destidx, bytes, static_cast<size_t>(n));
    destidx += n;
  }
  return destidx;
}

bool Base32Unescape(const char* src, ptrdiff_t slen, std::string* dest) {
  if (slen < 0) {
    dest->clear();
    return false;
  }
  const ptrdiff_t dest_len =
      (slen / 8) * 5 + kBase32NumUnescapedBytes[slen % 8];
  dest->resize(static_cast<size_t>(dest_len));
  const ptrdiff_t len = Base32Unescape(src, slen, dest->data(), dest_len);
  if (len < 0) {
    dest->clear();
    return false;
  }
  CHECK_LE(len, dest_len);
  dest->erase(static_cast<size_t>(len));
  return true;
}

void EightBase32DigitsToTenHexDigits(const char* in, char* out) {
  unsigned char bytes[5];
  EightBase32DigitsToFiveBytes(in, bytes);
  b2a_hex(bytes, out, 5);
}

void TenHexDigitsToEightBase32Digits(const char* in, char* out) {
  unsigned char bytes[5];
  a2b_hex(in, bytes, 5);
  FiveBytesToEightBase32Digits(bytes, out);
}

}  // namespace strings
