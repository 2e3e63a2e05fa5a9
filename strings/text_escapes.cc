#include "strings/text_escapes.h"

#include <string.h>

#include "base/integral_types.h"
#include "strings/ascii_ctype.h"
#include "strings/charset.h"
#include "strings/escaping.h"
#include "strings/hex.h"

namespace strings {
namespace {

// Decodes into dest, stopping at the end of src, at a NUL byte in it, or
// when dest is full; returns the bytes written.
size_t QuotedPrintableUnescapeInternal(const char* src, size_t slen, char* dest,
                                       size_t szdest, bool q_encoding) {
  const char* p = src;
  const char* const end = src + slen;
  char* d = dest;
  char* const dest_end = dest + szdest;
  while (p < end && *p != '\0' && d < dest_end) {
    char c = *p;
    if (c != '=') {
      if (q_encoding && c == '_') c = ' ';
      *d++ = c;
      ++p;
      continue;
    }
    if (!q_encoding && p + 1 < end && p[1] == '\n') {
      p += 2;  // soft line break
      continue;
    }
    if (p + 2 < end) {
      if (ascii_isxdigit(p[1]) && ascii_isxdigit(p[2])) {
        *d++ = static_cast<char>(hex_digit_to_int(p[1]) * 16 + hex_digit_to_int(p[2]));
        p += 3;
        continue;
      }
      if (p[1] == '\r' && p[2] == '\n') {
        p += 3;  // soft line break
        continue;
      }
    }
    ++p;  // a stray '=' is dropped
  }
  return static_cast<size_t>(d - dest);
}

std::string Unescape(StringPiece src, bool q_encoding) {
  std::string dest(static_cast<size_t>(src.size()), '\0');
  const size_t len = QuotedPrintableUnescapeInternal(
      src.data(), static_cast<size_t>(src.size()), &dest[0], dest.size(), q_encoding);
  dest.resize(len);
  return dest;
}

// True when the 8 bytes of v hold a byte below 0x0E (n <= 128 trick).
inline bool HasByteBelow0E(uint64 v) {
  constexpr uint64 kOnes = ~uint64{0} / 255;
  return ((v - kOnes * 0x0E) & ~v & (kOnes * 0x80)) != 0;
}

const CharSet& FileNameSafeBytes() {
  static const CharSet escape_file_name_exceptions(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._");
  return escape_file_name_exceptions;
}

constexpr char kDontNeedShellEscapeChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.=/:,@";

}  // namespace

std::string QuotedPrintableUnescape(StringPiece src) { return Unescape(src, false); }

std::string QEncodingUnescape(StringPiece src) { return Unescape(src, true); }

ptrdiff_t EscapeStrForCSV(const char* src, char* dest, ptrdiff_t dest_len) {
  ptrdiff_t used = 0;
  for (;;) {
    if (*src == '\0' && used < dest_len) {
      dest[used] = '\0';
      return used;
    }
    if (used + 1 >= dest_len) return -1;
    if (*src == '"') dest[used++] = '"';
    dest[used++] = *src++;
  }
}

void EscapeFileName(StringPiece src, std::string* dst) {
  static const char kHex[] = "0123456789abcdef";
  dst->reserve(dst->size() + static_cast<size_t>(src.size()));
  const CharSet& safe = FileNameSafeBytes();
  for (char c : src) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (safe.Test(u)) {
      dst->push_back(c);
    } else if (c == '/') {
      dst->push_back('~');
    } else {
      dst->push_back('%');
      dst->push_back(kHex[u >> 4]);
      dst->push_back(kHex[u & 0xF]);
    }
  }
}

void UnescapeFileName(StringPiece src, std::string* dst) {
  const char* p = src.begin();
  const char* const end = src.end();
  while (p < end) {
    const char c = *p;
    if (c == '~') {
      dst->push_back('/');
      ++p;
    } else if (c == '%' && end - p >= 3) {
      char byte;
      a2b_hex(p + 1, &byte, 1);
      dst->push_back(byte);
      p += 3;
    } else {
      dst->push_back(c);
      ++p;
    }
  }
}

std::string ShellEscape(StringPiece src) {
  if (!src.empty() &&
      src.find_first_not_of(kDontNeedShellEscapeChars) == StringPiece::npos) {
    return src.ToString();
  }
  if (src.find('\'') == StringPiece::npos) {
    return "'" + src.ToString() + "'";
  }
  std::string result = "\"";
  for (char c : src) {
    if (c == '"' || c == '$' || c == '\\' || c == '`') result.push_back('\\');
    result.push_back(c);
  }
  result.push_back('"');
  return result;
}

void CleanStringLineEndings(std::string* str, bool auto_end_last_line) {
  const size_t len = str->size();
  char* const p = &(*str)[0];
  size_t output_pos = 0;
  bool r_seen = false;
  for (size_t input_pos = 0; input_pos < len;) {
    if (!r_seen && input_pos + 8 < len) {
      uint64 v;
      memcpy(&v, p + input_pos, 8);
      if (!HasByteBelow0E(v)) {
        // Neither CR nor LF among these eight.
        if (output_pos != input_pos) memmove(p + output_pos, &v, 8);
        input_pos += 8;
        output_pos += 8;
        continue;
      }
    }
    const char in = p[input_pos++];
    if (in == '\r') {
      if (r_seen) p[output_pos++] = '\n';
      r_seen = true;
    } else if (in == '\n') {
      p[output_pos++] = '\n';
      r_seen = false;
    } else {
      // A pending CR was read without being written, so there is room.
      if (r_seen) p[output_pos++] = '\n';
      r_seen = false;
      p[output_pos++] = in;
    }
  }
  if (r_seen || (auto_end_last_line && output_pos > 0 && p[output_pos - 1] != '\n')) {
    str->resize(output_pos + 1);
    (*str)[output_pos] = '\n';
  } else {
    str->resize(output_pos);
  }
}

void CleanStringLineEndings(const std::string& src, std::string* dst,
                            bool auto_end_last_line) {
  if (dst->empty()) {
    dst->append(src);
    CleanStringLineEndings(dst, auto_end_last_line);
    return;
  }
  std::string cleaned = src;
  CleanStringLineEndings(&cleaned, auto_end_last_line);
  dst->append(cleaned);
}

}  // namespace strings
