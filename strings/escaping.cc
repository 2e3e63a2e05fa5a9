#include "strings/escaping.h"

#include <string.h>

#include "base/logging.h"
#include "util/utf/utf.h"
#include "util/vorl/stl_util.h"

// A problem met by the older unescaper: appended to *errors as one string,
// or logged at ERROR when errors is null.
#define LOG_UNESCAPE_ERROR(errors)                                         \
  ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::ERROR) \
      .OutputOnlyToStringVector(errors)                                  \
      .stream()

namespace strings {

namespace escaping_internal {

void HexDigitCheckFailed(char c) {
  CHECK(ascii_isxdigit(c));
  abort();  // not reached: the CHECK above has failed
}

void DigitValueCheckFailed(int i) {
  CHECK((i >= 0) && (i <= 15));
  abort();  // not reached: the CHECK above has failed
}

}  // namespace escaping_internal

namespace {

// The length of each byte's CEscape form: 1 for printable bytes other than
// the quotes and the backslash, 2 for the named escapes, 4 for octal ones.
constexpr unsigned char kCEscapedLen[256] = {
    4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 4, 4, 2, 4, 4,  // \t, \n, \r
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1,  // ", '
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1,  // backslash
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4,  // DEL
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
};

const char kHexChar[] = "0123456789abcdef";

// The two-byte escape of c, or 0 when c has none.
char NamedEscape(unsigned char c) {
  switch (c) {
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\"':
    case '\'':
    case '\\':
      return static_cast<char>(c);
    default:
      return 0;
  }
}

// Writes the escape of c at out; returns the position after it.
char* WriteOctalEscape(unsigned char c, char* out) {
  *out++ = '\\';
  *out++ = static_cast<char>('0' + c / 64);
  *out++ = static_cast<char>('0' + (c / 8) % 8);
  *out++ = static_cast<char>('0' + c % 8);
  return out;
}

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

}  // namespace

std::string CEscapeInternal(StringPiece src, bool use_hex, bool utf8_safe) {
  std::string dest;
  bool last_hex_escape = false;  // a reader would extend it by a hex digit
  for (char ch : src) {
    const unsigned char c = static_cast<unsigned char>(ch);
    bool is_hex_escape = false;
    const char named = NamedEscape(c);
    if (named != 0) {
      dest += '\\';
      dest += named;
    } else if ((utf8_safe && c >= 0x80) ||
               (ascii_isprint(c) && !(last_hex_escape && ascii_isxdigit(c)))) {
      dest += static_cast<char>(c);
    } else if (use_hex) {
      dest += '\\';
      dest += 'x';
      dest += kHexChar[c / 16];
      dest += kHexChar[c % 16];
      is_hex_escape = true;
    } else {
      char buf[4];
      WriteOctalEscape(c, buf);
      dest.append(buf, sizeof buf);
    }
    last_hex_escape = is_hex_escape;
  }
  return dest;
}

size_t CEscapedLength(StringPiece src) {
  size_t escaped_len = 0;
  for (char c : src) escaped_len += kCEscapedLen[static_cast<unsigned char>(c)];
  return escaped_len;
}

void CEscapeAndAppend(StringPiece src, std::string* dest) {
  const size_t escaped_len = CEscapedLength(src);
  if (escaped_len == static_cast<size_t>(src.size())) {
    dest->append(src.data(), escaped_len);
    return;
  }
  const size_t cur_dest_len = dest->size();
  STLStringResizeUninitialized(dest, cur_dest_len + escaped_len);
  char* out = dest->data() + cur_dest_len;
  for (char ch : src) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const char named = NamedEscape(c);
    if (named != 0) {
      *out++ = '\\';
      *out++ = named;
    } else if (ascii_isprint(c)) {
      *out++ = static_cast<char>(c);
    } else {
      out = WriteOctalEscape(c, out);
    }
  }
}

std::string CEscape(StringPiece src) {
  std::string dest;
  CEscapeAndAppend(src, &dest);
  return dest;
}

std::string CHexEscape(StringPiece src) {
  return CEscapeInternal(src, true, false);
}

std::string Utf8SafeCEscape(StringPiece src) {
  return CEscapeInternal(src, false, true);
}

std::string Utf8SafeCHexEscape(StringPiece src) {
  return CEscapeInternal(src, true, true);
}

int UnescapeCEscapeSequences(const char* source, char* dest) {
  return UnescapeCEscapeSequences(source, dest, nullptr);
}

int UnescapeCEscapeSequences(const char* source, char* dest,
                             std::vector<std::string>* errors) {
  char* d = dest;
  const char* p = source;

  // In place, the leading stretch without escapes is already where it
  // belongs.
  while (p == d && *p != '\0' && *p != '\\') {
    ++p;
    ++d;
  }

  while (*p != '\0') {
    if (*p != '\\') {
      *d++ = *p++;
      continue;
    }
    switch (*++p) {  // the byte after the backslash
      case '\0':
        LOG_UNESCAPE_ERROR(errors) << "String cannot end with \\: " << source;
        *d = '\0';
        return static_cast<int>(d - dest);
      case 'a':
        *d++ = '\a';
        break;
      case 'b':
        *d++ = '\b';
        break;
      case 'f':
        *d++ = '\f';
        break;
      case 'n':
        *d++ = '\n';
        break;
      case 'r':
        *d++ = '\r';
        break;
      case 't':
        *d++ = '\t';
        break;
      case 'v':
        *d++ = '\v';
        break;
      case '\\':
      case '?':
      case '\'':
      case '"':
        *d++ = *p;
        break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7': {
        const char* const octal_start = p;
        unsigned ch = static_cast<unsigned>(*p - '0');
        if (IsOctalDigit(p[1])) ch = ch * 8 + static_cast<unsigned>(*++p - '0');
        if (IsOctalDigit(p[1])) ch = ch * 8 + static_cast<unsigned>(*++p - '0');
        if (ch > 0xff) {
          LOG_UNESCAPE_ERROR(errors)
              << "Value of \\" << std::string(octal_start, p + 1 - octal_start)
              << " exceeds 8 bits";
        }
        *d++ = static_cast<char>(ch);
        break;
      }
      case 'x':
      case 'X': {
        if (p[1] == '\0') {
          LOG_UNESCAPE_ERROR(errors) << "String cannot end with \\x";
          break;
        }
        if (!ascii_isxdigit(p[1])) {
          // The byte after the x is then read as ordinary input.
          LOG_UNESCAPE_ERROR(errors)
              << "\\x cannot be followed by a non-hex digit: \\" << *p << p[1];
          break;
        }
        const char* const hex_start = p;
        unsigned ch = 0;
        bool exceeds = false;
        while (ascii_isxdigit(p[1])) {
          ch = (ch << 4) + static_cast<unsigned>(hex_digit_to_int(*++p));
          if (ch > 0xff) exceeds = true;
        }
        if (exceeds) {
          LOG_UNESCAPE_ERROR(errors)
              << "Value of \\" << std::string(hex_start, p + 1 - hex_start)
              << " exceeds 8 bits";
        }
        *d++ = static_cast<char>(ch);
        break;
      }
      case 'u': {
        const char* const hex_start = p;
        Rune rune = 0;
        int digits = 0;
        for (; digits < 4 && ascii_isxdigit(p[1]); ++digits) {
          rune = (rune << 4) + hex_digit_to_int(*++p);
        }
        if (digits < 4) {
          LOG_UNESCAPE_ERROR(errors)
              << "\\u must be followed by 4 hex digits: \\"
              << std::string(hex_start, p + 1 - hex_start);
        }
        d += runetochar(d, &rune);
        break;
      }
      case 'U': {
        const char* const hex_start = p;
        Rune rune = 0;
        int digits = 0;
        bool exceeded = false;
        for (; digits < 8 && ascii_isxdigit(p[1]); ++digits) {
          const Rune next = (rune << 4) + hex_digit_to_int(*++p);
          if (next > Runemax) {
            LOG_UNESCAPE_ERROR(errors)
                << "Value of \\" << std::string(hex_start, p + 1 - hex_start)
                << " exceeds Unicode limit (0x10FFFF)";
            exceeded = true;
            break;
          }
          rune = next;
        }
        if (!exceeded && digits < 8) {
          LOG_UNESCAPE_ERROR(errors)
              << "\\U must be followed by 8 hex digits: \\"
              << std::string(hex_start, p + 1 - hex_start);
        }
        d += runetochar(d, &rune);
        break;
      }
      default:
        LOG_UNESCAPE_ERROR(errors) << "Unknown escape sequence: \\" << *p;
        break;
    }
    ++p;  // past the last byte of the escape
  }
  *d = '\0';
  return static_cast<int>(d - dest);
}

int UnescapeCEscapeString(const std::string& src, std::string* dest) {
  return UnescapeCEscapeString(src, dest, nullptr);
}

int UnescapeCEscapeString(const std::string& src, std::string* dest,
                          std::vector<std::string>* errors) {
  CHECK(dest);
  // src may be *dest itself; its text then stays in place after the resize
  // (the added byte is the terminating NUL).
  dest->resize(src.size() + 1);
  const int len = UnescapeCEscapeSequences(src.c_str(), &(*dest)[0], errors);
  dest->resize(static_cast<size_t>(len));
  return len;
}

std::string UnescapeCEscapeString(const std::string& src) {
  std::string dest;
  UnescapeCEscapeString(src, &dest, nullptr);
  return dest;
}

namespace {

bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

// Writes the escape [escape_start, escape_end) back as it stood in the
// source, behind a backslash (the zero values under kLeaveNullsEscaped).
char* CopyEscape(const char* escape_start, const char* escape_end, char* d) {
  *d++ = '\\';
  const size_t n = static_cast<size_t>(escape_end - escape_start);
  memmove(d, escape_start, n);
  return d + n;
}

}  // namespace

bool CUnescapeInternal(StringPiece source, bool leave_nulls_escaped,
                       char* dest, ptrdiff_t* dest_len, std::string* error) {
  char* d = dest;
  const char* p = source.data();
  const char* const end = p + source.size();

  // In place, the leading stretch without escapes is already where it
  // belongs.
  while (p == d && p < end && *p != '\\') {
    ++p;
    ++d;
  }

  while (p < end) {
    if (*p != '\\') {
      *d++ = *p++;
      continue;
    }
    if (++p >= end) return Fail(error, "String cannot end with \\");
    switch (*p) {
      case 'a':
        *d++ = '\a';
        break;
      case 'b':
        *d++ = '\b';
        break;
      case 'f':
        *d++ = '\f';
        break;
      case 'n':
        *d++ = '\n';
        break;
      case 'r':
        *d++ = '\r';
        break;
      case 't':
        *d++ = '\t';
        break;
      case 'v':
        *d++ = '\v';
        break;
      case '\\':
      case '?':
      case '\'':
      case '"':
        *d++ = *p;
        break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7': {
        const char* const octal_start = p;
        unsigned ch = static_cast<unsigned>(*p - '0');
        if (end - p > 1 && IsOctalDigit(p[1])) {
          ch = ch * 8 + static_cast<unsigned>(*++p - '0');
        }
        if (end - p > 1 && IsOctalDigit(p[1])) {
          ch = ch * 8 + static_cast<unsigned>(*++p - '0');
        }
        if (ch > 0xff) {
          return Fail(error, "Value of \\" +
                                 std::string(octal_start, p + 1 - octal_start) +
                                 " exceeds 0xff");
        }
        if (leave_nulls_escaped && ch == 0) {
          d = CopyEscape(octal_start, p + 1, d);
        } else {
          *d++ = static_cast<char>(ch);
        }
        break;
      }
      case 'x':
      case 'X': {
        if (end - p <= 1) return Fail(error, "String cannot end with \\x");
        if (!ascii_isxdigit(p[1])) {
          return Fail(error, "\\x cannot be followed by a non-hex digit");
        }
        const char* const hex_start = p;
        unsigned ch = 0;
        bool exceeds = false;
        while (end - p > 1 && ascii_isxdigit(p[1])) {
          ch = (ch << 4) + static_cast<unsigned>(hex_digit_to_int(*++p));
          if (ch > 0xff) exceeds = true;
        }
        if (exceeds) {
          return Fail(error, "Value of \\" +
                                 std::string(hex_start, p + 1 - hex_start) +
                                 " exceeds 0xff");
        }
        if (leave_nulls_escaped && ch == 0) {
          d = CopyEscape(hex_start, p + 1, d);
        } else {
          *d++ = static_cast<char>(ch);
        }
        break;
      }
      case 'u': {
        const char* const hex_start = p;
        if (end - p <= 4) {
          return Fail(error, "\\u must be followed by 4 hex digits: \\u");
        }
        Rune rune = 0;
        for (int i = 0; i < 4; ++i) {
          if (!ascii_isxdigit(p[1])) {
            return Fail(error, "\\u must be followed by 4 hex digits: \\" +
                                   std::string(hex_start, p + 1 - hex_start));
          }
          rune = (rune << 4) + hex_digit_to_int(*++p);
        }
        if (leave_nulls_escaped && rune == 0) {
          d = CopyEscape(hex_start, p + 1, d);
        } else {
          d += runetochar(d, &rune);
        }
        break;
      }
      case 'U': {
        const char* const hex_start = p;
        if (end - p <= 8) {
          return Fail(error, "\\U must be followed by 8 hex digits: \\U");
        }
        Rune rune = 0;
        for (int i = 0; i < 8; ++i) {
          if (!ascii_isxdigit(p[1])) {
            return Fail(error, "\\U must be followed by 8 hex digits: \\" +
                                   std::string(hex_start, p + 1 - hex_start));
          }
          const Rune next = (rune << 4) + hex_digit_to_int(*++p);
          if (next > Runemax) {
            return Fail(error, "Value of \\" +
                                   std::string(hex_start, p + 1 - hex_start) +
                                   " exceeds Unicode limit (0x10FFFF)");
          }
          rune = next;
        }
        if (leave_nulls_escaped && rune == 0) {
          d = CopyEscape(hex_start, p + 1, d);
        } else {
          d += runetochar(d, &rune);
        }
        break;
      }
      default:
        return Fail(error, "Unknown escape sequence: \\" + std::string(1, *p));
    }
    ++p;  // past the last byte of the escape
  }
  *dest_len = d - dest;
  return true;
}

bool CUnescapeInternal(StringPiece source, bool leave_nulls_escaped,
                       std::string* dest, std::string* error) {
  STLStringResizeUninitialized(dest, static_cast<size_t>(source.size()));
  ptrdiff_t dest_size;
  if (!CUnescapeInternal(source, leave_nulls_escaped, &(*dest)[0], &dest_size,
                         error)) {
    return false;
  }
  dest->erase(static_cast<size_t>(dest_size));
  return true;
}

bool CUnescape(StringPiece source, char* dest, ptrdiff_t* dest_len,
               std::string* error) {
  return CUnescapeInternal(source, kUnescapeNulls, dest, dest_len, error);
}

bool CUnescape(StringPiece source, std::string* dest, std::string* error) {
  return CUnescapeInternal(source, kUnescapeNulls, dest, error);
}

bool CUnescapeForNullTerminatedString(StringPiece source, char* dest,
                                      ptrdiff_t* dest_len,
                                      std::string* error) {
  return CUnescapeInternal(source, kLeaveNullsEscaped, dest, dest_len, error);
}

bool CUnescapeForNullTerminatedString(StringPiece source, std::string* dest,
                                      std::string* error) {
  return CUnescapeInternal(source, kLeaveNullsEscaped, dest, error);
}

}  // namespace strings
