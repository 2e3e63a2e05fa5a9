#include "webutil/html/tagutils.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "util/utf/utf.h"
#include "util/utf8/internal/unilib.h"
#include "util/utf8/internal/utf8validity.h"
#include "webutil/html/entity_mapper.h"

namespace webutil {
namespace html {
namespace {

enum Flavour { kNormal, kPre, kJavaScript };

// Bytes some flavour replaces: the five markup bytes, and for the normal
// flavour the ASCII white space it turns into a space.
struct EscapeClasses {
  bool markup[256];
  bool space[256];
};

constexpr EscapeClasses MakeEscapeClasses() {
  EscapeClasses c{};
  for (unsigned char b : {'"', '&', '\'', '<', '>'}) c.markup[b] = true;
  for (unsigned char b : {'\t', '\n', '\v', '\f', '\r'}) c.space[b] = true;
  return c;
}

constexpr EscapeClasses kClasses = MakeEscapeClasses();

// The one worker behind every escaping form. Bytes are processed while the
// write position plus the reserve (the longest replacement) is below the
// size, so that every replacement and the NUL after it always fit.
template <Flavour F>
size_t EscapeHelper(const char* src, size_t len, char* dst, size_t size) {
  if (size == 0) return 0;
  constexpr size_t kReserve = F == kJavaScript ? 7 : 6;
  size_t w = 0;
  size_t r = 0;
  while (r < len && w + kReserve < size) {
    // Copy the run of plain bytes in one move, as far as the room allows.
    size_t run_end = r;
    size_t limit = r + (size - kReserve - w);
    if (limit > len) limit = len;
    while (run_end < limit) {
      unsigned char c = src[run_end];
      if (kClasses.markup[c] || (F == kNormal && kClasses.space[c])) break;
      ++run_end;
    }
    memcpy(dst + w, src + r, run_end - r);
    w += run_end - r;
    r = run_end;
    if (r == limit) continue;  // the loop condition decides
    const char* rep;
    size_t n;
    switch (src[r]) {
      case '"':
        rep = F == kJavaScript ? "\\&quot;" : "&quot;";
        break;
      case '&':
        rep = "&amp;";
        break;
      case '\'':
        rep = F == kJavaScript ? "\\&#39;" : "&#39;";
        break;
      case '<':
        rep = "&lt;";
        break;
      case '>':
        rep = "&gt;";
        break;
      default:
        rep = " ";
        break;
    }
    n = strlen(rep);
    memcpy(dst + w, rep, n);
    w += n;
    ++r;
  }
  dst[w] = '\0';
  return w;
}

template <Flavour F>
int EscapeInto(const char* src, int len, std::string* out) {
  CHECK_GE(len, 0);
  size_t size = (F == kJavaScript ? 7 : 6) * static_cast<size_t>(len) + 1;
  out->resize(size);
  size_t n = EscapeHelper<F>(src, len, out->data(), size);
  out->resize(n);
  return static_cast<int>(n);
}

template <Flavour F>
void EscapeAppend(const StringPiece& src, std::string* out) {
  size_t old = out->size();
  size_t size = 6 * src.size() + 1;
  out->resize(old + size);
  size_t n = EscapeHelper<F>(src.data(), src.size(), out->data() + old, size);
  out->resize(old + n);
}

template <Flavour F>
char* EscapeAlloc(const char* s) {
  size_t len = strlen(s);
  size_t size = 6 * len + 1;
  char* out = new char[size];
  EscapeHelper<F>(s, len, out, size);
  return out;
}

int Clip(size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int DigitValue(unsigned char c, bool hex) {
  if (hex) return HexValue(c);
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

int InternalUnescape(const char* src, int srcn, char* dst, int dstn, bool terminator) {
  CHECK(srcn >= 0 && dstn >= 0);
  if (dstn == 0) return 0;
  const int room = terminator ? dstn - 1 : dstn;
  if (terminator && dst == src && (dstn == 1 || memchr(src, '&', srcn) == nullptr)) {
    if (srcn <= dstn) return srcn;
    return UniLib::CompleteCharLength(src, dstn);
  }
  int r = 0;
  int w = 0;
  for (;;) {
    const char* amp = static_cast<const char*>(memchr(src + r, '&', srcn - r));
    int next = amp != nullptr ? static_cast<int>(amp - src) : srcn;
    int avail = room - w;
    if (avail <= 0) break;
    int plain = next - r;
    if (plain > avail) {
      int n = UniLib::CompleteCharLength(src + r, avail);
      memmove(dst + w, src + r, n);
      w += n;
      break;
    }
    memmove(dst + w, src + r, plain);
    w += plain;
    r += plain;
    if (plain == avail) break;
    if (r == srcn) break;
    int consumed;
    int written;
    UnescapeChar(src + r, srcn - r, &consumed, dst + w, room - w, &written);
    if (written == 0) break;
    r += consumed;
    w += written;
  }
  if (terminator) dst[w] = '\0';
  return w;
}

}  // namespace

int EscapeStringAllocSize(int len) { return 6 * len + 1; }

int EscapeString(const char* src, int len, char* dst, int size) {
  CHECK_GE(len, 0);
  return Clip(EscapeHelper<kNormal>(src, len, dst, size < 0 ? 0 : size));
}
int EscapeString(const char* src, int len, std::string* out) {
  return EscapeInto<kNormal>(src, len, out);
}
int EscapeString(const StringPiece& src, std::string* out) {
  return EscapeInto<kNormal>(src.data(), src.size(), out);
}
std::string EscapeString(const StringPiece& src) {
  std::string out;
  EscapeAppend<kNormal>(src, &out);
  return out;
}
void EscapeStringAndAppend(const StringPiece& src, std::string* out) {
  EscapeAppend<kNormal>(src, out);
}

int EscapeStringForPRE(const char* src, int len, char* dst, int size) {
  CHECK_GE(len, 0);
  return Clip(EscapeHelper<kPre>(src, len, dst, size < 0 ? 0 : size));
}
int EscapeStringForPRE(const char* src, int len, std::string* out) {
  return EscapeInto<kPre>(src, len, out);
}
int EscapeStringForPRE(const StringPiece& src, std::string* out) {
  return EscapeInto<kPre>(src.data(), src.size(), out);
}
std::string EscapeStringForPRE(const StringPiece& src) {
  std::string out;
  EscapeAppend<kPre>(src, &out);
  return out;
}
void EscapeStringForPREAndAppend(const StringPiece& src, std::string* out) {
  EscapeAppend<kPre>(src, out);
}

int EscapeStringForJavaScript(const char* src, int len, char* dst, int size) {
  CHECK_GE(len, 0);
  return Clip(EscapeHelper<kJavaScript>(src, len, dst, size < 0 ? 0 : size));
}
int EscapeStringForJavaScript(const char* src, int len, std::string* out) {
  return EscapeInto<kJavaScript>(src, len, out);
}
int EscapeStringForJavaScript(const StringPiece& src, std::string* out) {
  return EscapeInto<kJavaScript>(src.data(), src.size(), out);
}

char* EscapeStringAlloc(const char* s) { return EscapeAlloc<kNormal>(s); }
char* EscapeStringAllocForPRE(const char* s) { return EscapeAlloc<kPre>(s); }

bool ShouldEscapeString(const StringPiece& s) {
  for (unsigned char c : s) {
    if (kClasses.markup[c]) return true;
  }
  return false;
}

int LookupEntity(const char* name, int len) {
  if (len < 0) return -1;
  const HtmlEntity* e = EntityMapper::Lookup(name, static_cast<unsigned int>(len));
  return e == nullptr ? -1 : e->code_point;
}

int ReadEntity(const char* src, int len, int* consumed) {
  *consumed = 0;
  if (len <= 0 || src[0] != '&') return -1;
  *consumed = 1;
  if (len < 2 || src[1] != '#') {
    int i = 1;
    while (i < len && ascii_isalnum(src[i])) ++i;
    int code = LookupEntity(src + 1, i - 1);
    if (code < 0) return -1;
    if (i < len && src[i] == ';') {
      ++i;
    } else if (code >= 256) {
      return -1;
    }
    *consumed = i;
    return code;
  }
  if (len < 4) return -1;
  int i = 2;
  bool hex = false;
  if (src[i] == 'x' || src[i] == 'X') {
    hex = true;
    ++i;
  }
  while (i < len && src[i] == '0') ++i;
  if (i >= len || DigitValue(src[i], hex) < 0) return -1;
  const int base = hex ? 16 : 10;
  int64_t value = 0;
  bool too_long = false;
  int digit;
  while (i < len && (digit = DigitValue(src[i], hex)) >= 0) {
    if (!too_long) {
      value = value * base + digit;
      too_long = value > INT32_MAX;
    }
    ++i;
  }
  int code = too_long ? 0xFFFD : FixUnicodeValue(static_cast<int32>(value));
  if (i < len && src[i] == ';') ++i;
  *consumed = i;
  return code;
}

void UnescapeChar(const char* src, int srclen, int* consumed, char* dst, int dstlen,
                  int* written) {
  *consumed = 0;
  *written = 0;
  if (srclen <= 0 || dstlen <= 0) return;
  int used;
  int code = ReadEntity(src, srclen, &used);
  if (code >= 0 && used > 1) {
    char buf[UTFmax];
    Rune rune = code;
    int n = runetochar(buf, &rune);
    if (n > dstlen) return;
    memcpy(dst, buf, n);
    *consumed = used;
    *written = n;
    return;
  }
  dst[0] = src[0];
  *consumed = 1;
  *written = 1;
}

int UnescapeString(const char* src, int srcn, char* dst, int dstn) {
  return InternalUnescape(src, srcn, dst, dstn, true);
}

int UnescapeBuffer(const char* src, int srcn, char* dst, int dstn) {
  return InternalUnescape(src, srcn, dst, dstn, false);
}

void UnescapeString(const char* src, int len, std::string* out) {
  CHECK_GE(len, 0);
  out->resize(static_cast<size_t>(len) + 4);
  int n = UnescapeBuffer(src, len, out->data(), static_cast<int>(out->size()));
  out->resize(n);
}

void UnescapeString(const StringPiece& src, std::string* out) {
  UnescapeString(src.data(), static_cast<int>(src.size()), out);
}

}  // namespace html
}  // namespace webutil
