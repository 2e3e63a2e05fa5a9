// The parse functions of RGX::Arg. They are strict: the whole capture
// must be consumed, numbers must fit their type, unsigned types refuse a
// minus sign and integers refuse leading white space. Numbers are converted
// in the "C" locale, so a JVM's setlocale cannot change what a capture
// means.
#include <errno.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "util/regexp/rgx/rgx.h"

namespace {

locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c_locale;
}

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A NUL-terminated copy of the number at str in buf (nbuf bytes), with
// runs of three or more leading zeros cut to two; "" when it cannot be
// one.
const char* TerminateNumber(char* buf, int nbuf, const char* str, int* np,
                            bool accept_spaces) {
  int n = *np;
  if (n <= 0) return "";
  if (IsCSpace(*str)) {
    if (!accept_spaces) return "";
    while (n > 0 && IsCSpace(*str)) {
      n--;
      str++;
    }
  }
  bool neg = false;
  if (n >= 1 && str[0] == '-') {
    neg = true;
    n--;
    str++;
  }
  // '000x1' must not become the valid "0x1"; long zero runs still fit.
  if (n >= 3 && str[0] == '0' && str[1] == '0') {
    while (n >= 3 && str[2] == '0') {
      n--;
      str++;
    }
  }
  if (neg) {
    n++;
    str--;
  }
  if (n > nbuf - 1) return "";
  memmove(buf, str, n);
  if (neg) buf[0] = '-';
  buf[n] = '\0';
  *np = n;
  return buf;
}

const int kMaxNumberLength = 32;
const int kMaxFloatLength = 200;

}  // namespace

bool RGX::Arg::parse_null(const char* text, int n, void* dest) {
  (void)text;
  (void)n;
  return dest == nullptr;
}

bool RGX::Arg::parse_string(const char* text, int n, void* dest) {
  if (dest == nullptr) return true;
  if (text == nullptr) {
    static_cast<std::string*>(dest)->clear();
  } else {
    static_cast<std::string*>(dest)->assign(text, n);
  }
  return true;
}

bool RGX::Arg::parse_stringpiece(const char* text, int n, void* dest) {
  if (dest == nullptr) return true;
  *static_cast<StringPiece*>(dest) = StringPiece(text, static_cast<size_t>(n));
  return true;
}

bool RGX::Arg::parse_char(const char* text, int n, void* dest) {
  if (n != 1) return false;
  if (dest == nullptr) return true;
  *static_cast<char*>(dest) = text[0];
  return true;
}

bool RGX::Arg::parse_uchar(const char* text, int n, void* dest) {
  if (n != 1) return false;
  if (dest == nullptr) return true;
  *static_cast<unsigned char*>(dest) = static_cast<unsigned char>(text[0]);
  return true;
}

bool RGX::Arg::parse_long_radix(const char* str, int n, void* dest, int radix) {
  if (n == 0) return false;
  char buf[kMaxNumberLength + 1];
  str = TerminateNumber(buf, sizeof buf, str, &n, false);
  char* end;
  errno = 0;
  const long r = strtol_l(str, &end, radix, CLocale());
  if (end != str + n) return false;
  if (errno) return false;
  if (dest == nullptr) return true;
  *static_cast<long*>(dest) = r;
  return true;
}

bool RGX::Arg::parse_ulong_radix(const char* str, int n, void* dest, int radix) {
  if (n == 0) return false;
  char buf[kMaxNumberLength + 1];
  str = TerminateNumber(buf, sizeof buf, str, &n, false);
  if (str[0] == '-') return false;  // would wrap around
  char* end;
  errno = 0;
  const unsigned long r = strtoul_l(str, &end, radix, CLocale());
  if (end != str + n) return false;
  if (errno) return false;
  if (dest == nullptr) return true;
  *static_cast<unsigned long*>(dest) = r;
  return true;
}

bool RGX::Arg::parse_longlong_radix(const char* str, int n, void* dest, int radix) {
  if (n == 0) return false;
  char buf[kMaxNumberLength + 1];
  str = TerminateNumber(buf, sizeof buf, str, &n, false);
  char* end;
  errno = 0;
  const long long r = strtoll_l(str, &end, radix, CLocale());
  if (end != str + n) return false;
  if (errno) return false;
  if (dest == nullptr) return true;
  *static_cast<long long*>(dest) = r;
  return true;
}

bool RGX::Arg::parse_ulonglong_radix(const char* str, int n, void* dest, int radix) {
  if (n == 0) return false;
  char buf[kMaxNumberLength + 1];
  str = TerminateNumber(buf, sizeof buf, str, &n, false);
  if (str[0] == '-') return false;
  char* end;
  errno = 0;
  const unsigned long long r = strtoull_l(str, &end, radix, CLocale());
  if (end != str + n) return false;
  if (errno) return false;
  if (dest == nullptr) return true;
  *static_cast<unsigned long long*>(dest) = r;
  return true;
}

namespace {

// Parses through a wider type and stores only a value that survives the
// narrowing unchanged.
template <typename Narrow, typename Wide>
bool ParseNarrow(bool (*wide_parser)(const char*, int, void*, int), const char* str, int n,
                 void* dest, int radix) {
  Wide r;
  if (!wide_parser(str, n, &r, radix)) return false;
  if (static_cast<Wide>(static_cast<Narrow>(r)) != r) return false;
  if (dest == nullptr) return true;
  *static_cast<Narrow*>(dest) = static_cast<Narrow>(r);
  return true;
}

}  // namespace

bool RGX::Arg::parse_short_radix(const char* str, int n, void* dest, int radix) {
  return ParseNarrow<short, long>(parse_long_radix, str, n, dest, radix);
}

bool RGX::Arg::parse_ushort_radix(const char* str, int n, void* dest, int radix) {
  return ParseNarrow<unsigned short, unsigned long>(parse_ulong_radix, str, n, dest, radix);
}

bool RGX::Arg::parse_int_radix(const char* str, int n, void* dest, int radix) {
  return ParseNarrow<int, long>(parse_long_radix, str, n, dest, radix);
}

bool RGX::Arg::parse_uint_radix(const char* str, int n, void* dest, int radix) {
  return ParseNarrow<unsigned int, unsigned long>(parse_ulong_radix, str, n, dest, radix);
}

bool RGX::Arg::parse_double_float(const char* str, int n, bool is_float, void* dest) {
  if (n == 0) return false;
  char buf[kMaxFloatLength + 1];
  str = TerminateNumber(buf, sizeof buf, str, &n, true);
  char* end;
  errno = 0;
  double r;
  if (is_float) {
    r = strtof_l(str, &end, CLocale());
  } else {
    r = strtod_l(str, &end, CLocale());
  }
  if (end != str + n) return false;
  if (errno) return false;
  if (dest == nullptr) return true;
  if (is_float) {
    *static_cast<float*>(dest) = static_cast<float>(r);
  } else {
    *static_cast<double*>(dest) = r;
  }
  return true;
}

bool RGX::Arg::parse_double(const char* str, int n, void* dest) {
  return parse_double_float(str, n, false, dest);
}

bool RGX::Arg::parse_float(const char* str, int n, void* dest) {
  return parse_double_float(str, n, true, dest);
}

#define RGX_DEFINE_INTEGER_PARSERS(name)                                          \
  bool RGX::Arg::parse_##name(const char* str, int n, void* dest) {               \
    return parse_##name##_radix(str, n, dest, 10);                                \
  }                                                                               \
  bool RGX::Arg::parse_##name##_hex(const char* str, int n, void* dest) {         \
    return parse_##name##_radix(str, n, dest, 16);                                \
  }                                                                               \
  bool RGX::Arg::parse_##name##_octal(const char* str, int n, void* dest) {       \
    return parse_##name##_radix(str, n, dest, 8);                                 \
  }                                                                               \
  bool RGX::Arg::parse_##name##_cradix(const char* str, int n, void* dest) {      \
    return parse_##name##_radix(str, n, dest, 0);                                 \
  }

RGX_DEFINE_INTEGER_PARSERS(short)
RGX_DEFINE_INTEGER_PARSERS(ushort)
RGX_DEFINE_INTEGER_PARSERS(int)
RGX_DEFINE_INTEGER_PARSERS(uint)
RGX_DEFINE_INTEGER_PARSERS(long)
RGX_DEFINE_INTEGER_PARSERS(ulong)
RGX_DEFINE_INTEGER_PARSERS(longlong)
RGX_DEFINE_INTEGER_PARSERS(ulonglong)

#undef RGX_DEFINE_INTEGER_PARSERS

RGX::Arg RGX::CRadix(int* ptr) { return Arg(ptr, Arg::parse_int_cradix); }
RGX::Arg RGX::CRadix(unsigned int* ptr) { return Arg(ptr, Arg::parse_uint_cradix); }
RGX::Arg RGX::CRadix(long long* ptr) { return Arg(ptr, Arg::parse_longlong_cradix); }
RGX::Arg RGX::CRadix(unsigned long long* ptr) {
  return Arg(ptr, Arg::parse_ulonglong_cradix);
}
