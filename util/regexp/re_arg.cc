// The parsers of RE::Arg. Numbers are converted in the "C" locale, so a
// JVM's setlocale cannot change what a capture means.

#include <errno.h>
#include <limits.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/c_locale.h"
#include "base/integral_types.h"
#include "strings/numbers.h"
#include "strings/stringpiece.h"
#include "util/regexp/re.h"

namespace {

// Integer text is trimmed into a buffer of this many characters plus NUL.
constexpr int kMaxNumberLength = 32;
// Floating-point text must be shorter than this.
constexpr int kMaxLength = 200;

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// A NUL-terminated copy of integer text in buf (kMaxNumberLength + 1
// bytes), *np set to its length; "" when the text is empty, starts with
// white space or is too long. Runs of three or more leading zeros shrink to
// two, so that long zero-padded numbers fit while '000x1' never becomes
// the hexadecimal '0x1'.
const char* TerminateNumber(char* buf, const char* text, int* np) {
  int n = *np;
  if (n <= 0) return "";
  if (IsCSpace(text[0])) return "";

  const bool neg = text[0] == '-';
  if (neg) {
    text++;
    n--;
  }
  while (n >= 3 && text[0] == '0' && text[1] == '0' && text[2] == '0') {
    text++;
    n--;
  }
  const int length = n + (neg ? 1 : 0);
  if (length > kMaxNumberLength) return "";

  char* p = buf;
  if (neg) *p++ = '-';
  memcpy(p, text, n);
  buf[length] = '\0';
  *np = length;
  return buf;
}

}  // namespace

bool RE::Arg::parse_null(const char* text, int n, void* dest) {
  (void)text;
  (void)n;
  // A capture given to a null destination is discarded.
  return dest == nullptr;
}

bool RE::Arg::parse_string(const char* text, int n, void* dest) {
  if (dest == nullptr) return true;
  std::string* s = reinterpret_cast<std::string*>(dest);
  if (n == 0) {
    s->clear();
  } else {
    s->assign(text, n);
  }
  return true;
}

bool RE::Arg::parse_stringpiece(const char* text, int n, void* dest) {
  if (dest == nullptr) return true;
  reinterpret_cast<StringPiece*>(dest)->set(text, n);
  return true;
}

bool RE::Arg::parse_char(const char* text, int n, void* dest) {
  if (n != 1) return false;
  if (dest == nullptr) return true;
  *reinterpret_cast<char*>(dest) = text[0];
  return true;
}

bool RE::Arg::parse_uchar(const char* text, int n, void* dest) {
  if (n != 1) return false;
  if (dest == nullptr) return true;
  *reinterpret_cast<unsigned char*>(dest) = static_cast<unsigned char>(text[0]);
  return true;
}

bool RE::Arg::parse_long_radix(const char* text, int n, void* dest,
                               int radix) {
  if (n == 0) return false;
  char buf[kMaxNumberLength + 1];
  const char* str = TerminateNumber(buf, text, &n);
  char* end;
  errno = 0;
  const long r = strtol_l(str, &end, radix, base::CLocale());
  if (end != str + n) return false;  // junk, or nothing converted
  if (errno) return false;           // out of range
  if (dest == nullptr) return true;
  *reinterpret_cast<long*>(dest) = r;
  return true;
}

bool RE::Arg::parse_ulong_radix(const char* text, int n, void* dest,
                                int radix) {
  if (n == 0) return false;
  char buf[kMaxNumberLength + 1];
  const char* str = TerminateNumber(buf, text, &n);
  if (str[0] == '-') return false;  // the conversion would wrap it
  char* end;
  errno = 0;
  const unsigned long r = strtoul_l(str, &end, radix, base::CLocale());
  if (end != str + n) return false;
  if (errno) return false;
  if (dest == nullptr) return true;
  *reinterpret_cast<unsigned long*>(dest) = r;
  return true;
}

bool RE::Arg::parse_longlong_radix(const char* text, int n, void* dest,
                                   int radix) {
  if (n == 0) return false;
  char buf[kMaxNumberLength + 1];
  const char* str = TerminateNumber(buf, text, &n);
  char* end;
  errno = 0;
  const int64 r = strto64(str, &end, radix);
  if (end != str + n) return false;
  if (errno) return false;
  if (dest == nullptr) return true;
  *reinterpret_cast<long long*>(dest) = r;
  return true;
}

bool RE::Arg::parse_ulonglong_radix(const char* text, int n, void* dest,
                                    int radix) {
  if (n == 0) return false;
  char buf[kMaxNumberLength + 1];
  const char* str = TerminateNumber(buf, text, &n);
  if (str[0] == '-') return false;
  char* end;
  errno = 0;
  const uint64 r = strtou64(str, &end, radix);
  if (end != str + n) return false;
  if (errno) return false;
  if (dest == nullptr) return true;
  *reinterpret_cast<unsigned long long*>(dest) = r;
  return true;
}

bool RE::Arg::parse_short_radix(const char* text, int n, void* dest,
                                int radix) {
  long r;
  if (!parse_long_radix(text, n, &r, radix)) return false;
  if (r < SHRT_MIN || r > SHRT_MAX) return false;
  if (dest != nullptr) *reinterpret_cast<short*>(dest) = static_cast<short>(r);
  return true;
}

bool RE::Arg::parse_ushort_radix(const char* text, int n, void* dest,
                                 int radix) {
  unsigned long r;
  if (!parse_ulong_radix(text, n, &r, radix)) return false;
  if (r > USHRT_MAX) return false;
  if (dest != nullptr) {
    *reinterpret_cast<unsigned short*>(dest) = static_cast<unsigned short>(r);
  }
  return true;
}

bool RE::Arg::parse_int_radix(const char* text, int n, void* dest, int radix) {
  long r;
  if (!parse_long_radix(text, n, &r, radix)) return false;
  if (r < INT_MIN || r > INT_MAX) return false;
  if (dest != nullptr) *reinterpret_cast<int*>(dest) = static_cast<int>(r);
  return true;
}

bool RE::Arg::parse_uint_radix(const char* text, int n, void* dest,
                               int radix) {
  unsigned long r;
  if (!parse_ulong_radix(text, n, &r, radix)) return false;
  if (r > UINT_MAX) return false;
  if (dest != nullptr) {
    *reinterpret_cast<unsigned int*>(dest) = static_cast<unsigned int>(r);
  }
  return true;
}

namespace {

// Converts text (n bytes) as a double or a float: no trimming; leading
// white space is skipped by the conversion itself.
bool ParseDoubleFloat(const char* text, int n, bool is_float, void* dest) {
  if (n == 0 || n >= kMaxLength) return false;
  char buf[kMaxLength];
  memcpy(buf, text, n);
  buf[n] = '\0';
  char* end;
  errno = 0;
  double r = 0;
  float f = 0;
  if (is_float) {
    f = strtof_l(buf, &end, base::CLocale());
  } else {
    r = strtod_l(buf, &end, base::CLocale());
  }
  if (end != buf + n) return false;
  if (errno) return false;  // overflow or underflow
  if (dest == nullptr) return true;
  if (is_float) {
    *reinterpret_cast<float*>(dest) = f;
  } else {
    *reinterpret_cast<double*>(dest) = r;
  }
  return true;
}

}  // namespace

bool RE::Arg::parse_double(const char* text, int n, void* dest) {
  return ParseDoubleFloat(text, n, false, dest);
}

bool RE::Arg::parse_float(const char* text, int n, void* dest) {
  return ParseDoubleFloat(text, n, true, dest);
}

#define RE_DEFINE_INTEGER_PARSERS(name)                                   \
  bool RE::Arg::parse_##name(const char* text, int n, void* dest) {       \
    return parse_##name##_radix(text, n, dest, 10);                       \
  }                                                                       \
  bool RE::Arg::parse_##name##_hex(const char* text, int n, void* dest) { \
    return parse_##name##_radix(text, n, dest, 16);                       \
  }                                                                       \
  bool RE::Arg::parse_##name##_octal(const char* text, int n,             \
                                     void* dest) {                        \
    return parse_##name##_radix(text, n, dest, 8);                        \
  }                                                                       \
  bool RE::Arg::parse_##name##_cradix(const char* text, int n,            \
                                      void* dest) {                       \
    return parse_##name##_radix(text, n, dest, 0);                        \
  }

RE_DEFINE_INTEGER_PARSERS(short)
RE_DEFINE_INTEGER_PARSERS(ushort)
RE_DEFINE_INTEGER_PARSERS(int)
RE_DEFINE_INTEGER_PARSERS(uint)
RE_DEFINE_INTEGER_PARSERS(long)
RE_DEFINE_INTEGER_PARSERS(ulong)
RE_DEFINE_INTEGER_PARSERS(longlong)
RE_DEFINE_INTEGER_PARSERS(ulonglong)

#undef RE_DEFINE_INTEGER_PARSERS
