// The percent-encoding functions of URL.

#include <assert.h>
#include <errno.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/escaping.h"
#include "strings/numbers.h"
#include "util/utf/utf.h"
#include "util/utf8/internal/utf8validity.h"
#include "util/vorl/stl_util.h"
#include "webutil/url/url.h"

namespace {

// The escape itself, when src[0] is "%" and the two bytes after it, both
// before end, are hexadecimal digits.
inline bool ValidEscape(const char* p, const char* end, unsigned char* value) {
  if (end - p < 3 || p[0] != '%' || !ascii_isxdigit(p[1]) || !ascii_isxdigit(p[2])) {
    return false;
  }
  *value = static_cast<unsigned char>(strings::hex_digit_to_int(p[1]) * 16 +
                                      strings::hex_digit_to_int(p[2]));
  return true;
}

inline char* PutEscape(unsigned char c, char* dst) {
  dst[0] = '%';
  dst[1] = strings::int_to_hex_digit(c >> 4);
  dst[2] = strings::int_to_hex_digit(c & 0xf);
  return dst + 3;
}

size_t WorstCase(size_t n, const Charmap& escapemap) {
  return escapemap.IsZero() ? n : 3 * n;
}

// Whether the bytes of s lie inside the storage of *out.
bool Aliases(StringPiece s, const std::string& out) {
  const char* begin = out.data();
  return s.data() >= begin && s.data() < begin + out.capacity();
}

bool MungeIntoChars(const char* src, int srcn, char* dst, int dstn, const Charmap& escapemap,
                    const Charmap& unescapemap) {
  webutil_url::Buffer buffer(dst, static_cast<size_t>(dstn));
  return URL::MungeEscapesIntoBuffer(StringPiece(src, static_cast<size_t>(srcn)), &buffer,
                                     escapemap, unescapemap);
}

std::string MungeToString(StringPiece src, const Charmap& escapemap,
                          const Charmap& unescapemap) {
  std::string out;
  URL::StringMungeEscapes(src, &out, escapemap, unescapemap);
  return out;
}

}  // namespace

size_t URL::MungeEscapes(StringPiece in, char* dst, const Charmap& escapemap,
                         const Charmap& unescapemap) {
  const char* src = in.data();
  assert(src != dst || escapemap.IsZero());
  assert(!escapemap.IntersectsWith(unescapemap));
  const char* const end = src + in.size();
  char* out = dst;
  while (src < end) {
    unsigned char v;
    const unsigned char c = static_cast<unsigned char>(*src);
    if (c == '%' && ValidEscape(src, end, &v)) {
      src += 3;
      if (unescapemap.contains(v)) {
        *out++ = static_cast<char>(v);
      } else {
        out = PutEscape(v, out);
      }
    } else if (escapemap.contains(c)) {
      ++src;
      out = PutEscape(c, out);
    } else {
      *out++ = *src++;
    }
  }
  return static_cast<size_t>(out - dst);
}

bool URL::MungeEscapesIntoBuffer(StringPiece src, webutil_url::Buffer* dst,
                                 const Charmap& escapemap, const Charmap& unescapemap) {
  const size_t worst = WorstCase(src.size(), escapemap) + 1;
  if (dst->alloc() >= worst && (dst->ptr() != src.data() || escapemap.IsZero())) {
    dst->terminate(dst->ptr() + MungeEscapes(src, dst->ptr(), escapemap, unescapemap));
    return true;
  }
  std::unique_ptr<char[]> temp(new char[worst]);
  const size_t n = MungeEscapes(src, temp.get(), escapemap, unescapemap);
  if (n < dst->alloc()) {
    memcpy(dst->ptr(), temp.get(), n);
    dst->terminate(dst->ptr() + n);
    return true;
  }
  memcpy(dst->ptr(), temp.get(), dst->alloc() - 1);
  dst->terminate(dst->ptr() + dst->alloc() - 1);
  return false;
}

void URL::StringMungeEscapes(StringPiece src, std::string* out, const Charmap& escapemap,
                             const Charmap& unescapemap) {
  if (!escapemap.IsZero() && Aliases(src, *out)) {
    std::string fresh;
    STLStringResizeUninitialized(&fresh, 3 * src.size());
    fresh.resize(MungeEscapes(src, &fresh[0], escapemap, unescapemap));
    *out = std::move(fresh);
    return;
  }
  // Unescaping in place never grows the text, so an aliased src is not
  // moved by the resize.
  const size_t worst = WorstCase(src.size(), escapemap);
  if (out->size() < worst) STLStringResizeUninitialized(out, worst);
  out->resize(MungeEscapes(src, &(*out)[0], escapemap, unescapemap));
}

bool URL::EscapeRFC2396(const char* src, int srcn, char* dst, int dstn) {
  return MungeIntoChars(src, srcn, dst, dstn, kUnreservedRFC2396Escape, kNothingCharmap);
}

bool URL::EscapeRFC2396(const char* src, int srcn, std::string* out) {
  return EscapeRFC2396(StringPiece(src, static_cast<size_t>(srcn)), out);
}

bool URL::EscapeRFC2396(StringPiece src, std::string* out) {
  if (out == nullptr) return false;
  StringMungeEscapes(src, out, kUnreservedRFC2396Escape, kNothingCharmap);
  return true;
}

bool URL::EscapeRFC3986(StringPiece src, std::string* out) {
  if (out == nullptr) return false;
  StringMungeEscapes(src, out, kUnreservedRFC3986Escape, kNothingCharmap);
  return true;
}

std::string URL::EscapeRFC3986(StringPiece src) {
  return MungeToString(src, kUnreservedRFC3986Escape, kNothingCharmap);
}

bool URL::Unescape(const char* src, int srcn, char* dst, int dstn) {
  return MungeIntoChars(src, srcn, dst, dstn, kNothingCharmap, kEverythingCharmap);
}

std::string URL::Unescape(StringPiece src) {
  return MungeToString(src, kNothingCharmap, kEverythingCharmap);
}

void URL::UnescapeURL(const char* src, int srcn, std::string* out) {
  if (out == nullptr) return;
  StringMungeEscapes(StringPiece(src, static_cast<size_t>(srcn)), out, kNothingCharmap,
                     kEverythingCharmap);
}

bool URL::Unescape7BitASCII(const char* src, int srcn, char* dst, int dstn) {
  return MungeIntoChars(src, srcn, dst, dstn, kNothingCharmap, k7BitASCIICharmap);
}

bool URL::UnescapeNon7BitASCII(const char* src, int srcn, char* dst, int dstn) {
  return MungeIntoChars(src, srcn, dst, dstn, kNothingCharmap, kNon7BitASCIICharmap);
}

bool URL::Unescape7BitPrintableASCII(const char* src, int srcn, char* dst, int dstn) {
  return MungeIntoChars(src, srcn, dst, dstn, kNothingCharmap, k7BitPrintableASCIICharmap);
}

std::string URL::Unescape7BitPrintableASCII(StringPiece src) {
  return MungeToString(src, kNothingCharmap, k7BitPrintableASCIICharmap);
}

bool URL::EscapeNon7BitASCII(const char* src, int srcn, char* dst, int dstn) {
  return MungeIntoChars(src, srcn, dst, dstn, kNon7BitASCIICharmap, kNothingCharmap);
}

std::string URL::Escape8bit(StringPiece src) {
  return MungeToString(src, kNon7BitASCIICharmap, kNothingCharmap);
}

std::string URL::Unescape8bit(StringPiece src) {
  return MungeToString(src, kNothingCharmap, kNon7BitASCIICharmap);
}

bool URL::ContainsNon7BitASCII(const char* s, int n) {
  for (int i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return true;
  }
  return false;
}

bool URL::EscapeInternal(StringPiece in, char* dst, size_t dstlen, size_t* outlen) {
  const char* src = in.data();
  assert(src != dst);
  const size_t size = static_cast<size_t>(in.size());
  size_t n = 0;
  if (dstlen >= 3 * size + 1) {
    // Room for the worst case: no checks per byte.
    for (const char c : in) {
      const unsigned char b = static_cast<unsigned char>(c);
      if (!kTavrel1Escape.contains(b)) {
        dst[n++] = c;
      } else if (b == ' ') {
        dst[n++] = '+';
      } else {
        PutEscape(b, dst + n);
        n += 3;
      }
    }
  } else {
    for (const char c : in) {
      const unsigned char b = static_cast<unsigned char>(c);
      if (!kTavrel1Escape.contains(b) || b == ' ') {
        if (n + 1 > dstlen) return false;
        dst[n++] = b == ' ' ? '+' : c;
      } else {
        if (n + 3 > dstlen) return false;
        PutEscape(b, dst + n);
        n += 3;
      }
    }
    if (n + 1 > dstlen) return false;
  }
  dst[n] = '\0';
  *outlen = n;
  return true;
}

bool URL::Escape(const char* src, int srcn, char* dst, int dstn) {
  assert(srcn >= 0);
  assert(dstn >= 0);
  size_t outlen;
  return EscapeInternal(StringPiece(src, static_cast<size_t>(srcn)), dst,
                        static_cast<size_t>(dstn), &outlen);
}

void URL::EscapeUrlInternal(StringPiece src, std::string* out) {
  std::string result;
  STLStringResizeUninitialized(&result, 3 * src.size() + 1);
  size_t outlen = 0;
  EscapeInternal(src, &result[0], result.size(), &outlen);
  result.resize(outlen);
  *out = std::move(result);
}

void URL::EscapeURL(StringPiece src, std::string* out) {
  if (out == nullptr) return;
  EscapeUrlInternal(src, out);
}

std::string URL::EscapeURL(StringPiece src) {
  std::string out;
  EscapeUrlInternal(src, &out);
  return out;
}

void URL::EscapeString(StringPiece src, std::string* out) {
  for (const char c : src) {
    if (kTavrel1Escape.contains(static_cast<unsigned char>(c))) {
      EscapeUrlInternal(src, out);
      return;
    }
  }
  out->assign(src.data(), src.size());
}

std::string URL::EscapeString(StringPiece src) {
  std::string out;
  EscapeString(src, &out);
  return out;
}

std::string URL::EscapeOrDefault(StringPiece src, StringPiece default_value,
                                 int max_encode_length) {
  CHECK(max_encode_length >= 0);
  if (max_encode_length == 0) return std::string();
  const size_t limit = std::min<size_t>(3 * src.size(), static_cast<size_t>(max_encode_length));
  std::string out;
  STLStringResizeUninitialized(&out, limit + 1);
  size_t outlen = 0;
  if (!EscapeInternal(src, &out[0], out.size(), &outlen) ||
      outlen > static_cast<size_t>(max_encode_length)) {
    return std::string(default_value.data(), default_value.size());
  }
  out.resize(outlen);
  return out;
}

void URL::UnescapeString(StringPiece src, std::string* out) {
  const char* const end = src.data() + src.size();
  const size_t size = static_cast<size_t>(src.size());
  unsigned char v;
  bool changes = memchr(src.data(), '+', size) != nullptr;
  for (const char* p = src.data(); !changes && p < end; ++p) {
    p = static_cast<const char*>(memchr(p, '%', static_cast<size_t>(end - p)));
    if (p == nullptr) break;
    changes = ValidEscape(p, end, &v);
  }
  if (!changes) {
    out->assign(src.data(), size);
    return;
  }
  const char* p;
  std::string result;
  STLStringResizeUninitialized(&result, src.size());
  char* o = &result[0];
  for (p = src.data(); p < end;) {
    if (*p == '+') {
      *o++ = ' ';
      ++p;
    } else if (*p == '%' && ValidEscape(p, end, &v)) {
      *o++ = static_cast<char>(v);
      p += 3;
    } else {
      *o++ = *p++;
    }
  }
  result.resize(static_cast<size_t>(o - &result[0]));
  *out = std::move(result);
}

std::string URL::UnescapeString(StringPiece src) {
  std::string out;
  UnescapeString(src, &out);
  return out;
}

namespace {

// The decimal number of a reference starting at p, which must end exactly
// at the ";" at semi (a ";" lies before the end of the buffer, so the C
// library's reading stops there at the latest). False unless a digit was
// read.
bool ReadReferenceNumber(const char* p, const char* semi, uint32* value) {
  const int saved_errno = errno;
  char* end = nullptr;
  *value = strtou32(p, &end, 10);
  errno = saved_errno;
  return end != p && end == semi;
}

}  // namespace

int URL::UnescapeHtmlFormValueWithIndexMap(char* buf, int len, int* index_map) {
  if (index_map != nullptr) {
    for (int i = 0; i < len; ++i) index_map[i] = i;
  }
  int pos = 0;
  while (pos < len) {
    char* amp = static_cast<char*>(memchr(buf + pos, '&', static_cast<size_t>(len - pos)));
    if (amp == nullptr) break;
    const int p = static_cast<int>(amp - buf);
    pos = p + 1;
    if (len - p < 4 || buf[p + 1] != '#') continue;
    const char* semi =
        static_cast<const char*>(memchr(buf + p + 2, ';', static_cast<size_t>(len - p - 2)));
    if (semi == nullptr) continue;
    uint32 value;
    if (!ReadReferenceNumber(buf + p + 2, semi, &value)) continue;
    int ref_end = static_cast<int>(semi - buf);  // the final ";"
    int32 code_point;
    if (value >= 0xD800 && value <= 0xDBFF) {
      const int s = ref_end;
      uint32 low;
      if (s + 8 >= len || buf[s + 1] != '&' || buf[s + 2] != '#' || buf[s + 8] != ';' ||
          !ReadReferenceNumber(buf + s + 3, buf + s + 8, &low) || low < 0xDC00 ||
          low > 0xDFFF) {
        continue;
      }
      code_point = static_cast<int32>(0x10000 + ((value & 0x3FF) << 10) + (low & 0x3FF));
      ref_end = s + 8;
    } else {
      code_point = static_cast<int32>(value);
    }
    code_point = FixUnicodeValue(code_point);
    if (code_point == 0xFFFD) continue;
    char utf8[UTFmax];
    const Rune rune = code_point;
    const int n = runetochar(utf8, &rune);
    const int ref_len = ref_end + 1 - p;
    memcpy(buf + p, utf8, static_cast<size_t>(n));
    memmove(buf + p + n, buf + ref_end + 1, static_cast<size_t>(len - ref_end - 1));
    if (index_map != nullptr) {
      for (int i = 1; i < n; ++i) index_map[p + i] = index_map[p];
      memmove(index_map + p + n, index_map + ref_end + 1,
              static_cast<size_t>(len - ref_end - 1) * sizeof(int));
    }
    len -= ref_len - n;
  }
  return len;
}

int URL::UnescapeHtmlFormValue(char* buf, int len) {
  return UnescapeHtmlFormValueWithIndexMap(buf, len, nullptr);
}

void URL::UnescapeHtmlFormValueString(std::string* s) {
  if (s->empty()) return;
  s->resize(static_cast<size_t>(
      UnescapeHtmlFormValue(&(*s)[0], static_cast<int>(s->size()))));
}

void URL::MaybeUnescape(const char* char_class, const char** src, const char* end,
                        char** dst) {
  const char* p = *src;
  if (end - p >= 2 && ascii_isxdigit(p[0]) && ascii_isxdigit(p[1])) {
    const unsigned char v = static_cast<unsigned char>(strings::hex_digit_to_int(p[0]) * 16 +
                                                       strings::hex_digit_to_int(p[1]));
    *src = p + 2;
    if (char_class[v] == kClassUnreserved) {
      *(*dst)++ = static_cast<char>(v);
    } else {
      *dst = PutEscape(v, *dst);
    }
  } else {
    *(*dst)++ = '%';
  }
}

void URL::AppendEscape(char c, char** dst) {
  *dst = PutEscape(static_cast<unsigned char>(c), *dst);
}
