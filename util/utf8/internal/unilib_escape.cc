// UniLib::UTF8EscapeString: UTF-8 text as printable ASCII with backslash
// escapes.
#include <string.h>

#include <string>

#include "base/logging.h"
#include "util/utf/utf.h"
#include "util/utf8/internal/unilib.h"
#include "util/utf8/internal/unilib_repair.h"

namespace {

struct EscapePair {
  int32 code;
  char escape;
};

constexpr EscapePair kEscapes[] = {
    {0x0A, 'n'}, {0x0D, 'r'}, {0x09, 't'}, {0x22, '"'}, {0x27, '\''}, {0x5C, '\\'},
};

// The escape letter of c, or 0 when c has none.
char FindEscapeChar(int32 c) {
  for (const EscapePair& p : kEscapes) {
    if (p.code == c) return p.escape;
  }
  return 0;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes the escape of c to out (room for 10 bytes) and returns its length.
int EscapeOne(Rune c, char* out) {
  if (const char e = FindEscapeChar(c)) {
    out[0] = '\\';
    out[1] = e;
    return 2;
  }
  if (c >= 0x20 && c <= 0x7E) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  const int digits = c <= 0xFFFF ? 4 : 8;
  out[0] = '\\';
  out[1] = digits == 4 ? 'u' : 'U';
  for (int i = 0; i < digits; ++i) {
    out[2 + i] = kHexDigits[(static_cast<uint32>(c) >> (4 * (digits - 1 - i))) & 0xF];
  }
  return 2 + digits;
}

}  // namespace

namespace UniLib {

void UTF8EscapeString(const char* src, int len, char* dst, int dst_len, int* bytes_consumed,
                      int* bytes_filled) {
  CHECK_GE(len, 0);
  CHECK_GE(dst_len, 0);
  std::string repaired;
  src = unilib_internal::ValidOrRepaired(StringPiece(src, static_cast<size_t>(len)), &repaired)
            .data();
  int in = 0, out = 0;
  while (in < len && out < dst_len) {
    Rune c;
    const int n = chartorune(&c, src + in);
    char escaped[10];
    const int m = EscapeOne(c, escaped);
    if (m > dst_len - out) break;
    memcpy(dst + out, escaped, static_cast<size_t>(m));
    in += n;
    out += m;
  }
  *bytes_consumed = in;
  *bytes_filled = out;
}

std::string UTF8EscapeString(StringPiece src) {
  std::string repaired;
  src = unilib_internal::ValidOrRepaired(src, &repaired);
  const int len = static_cast<int>(src.size());
  std::string result;
  result.reserve(src.size());
  for (int in = 0; in < len;) {
    Rune c;
    in += chartorune(&c, src.data() + in);
    char escaped[10];
    result.append(escaped, static_cast<size_t>(EscapeOne(c, escaped)));
  }
  return result;
}

std::string UTF8EscapeString(const char* src, int len) {
  return UTF8EscapeString(StringPiece(src, static_cast<size_t>(len)));
}

}  // namespace UniLib
