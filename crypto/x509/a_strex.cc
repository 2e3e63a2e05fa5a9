#include "crypto/x509/a_strex.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/a_mbstr.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/a_utf8.h"
#include "crypto/asn1/asn1_par.h"
#include "crypto/asn1/tasn_typ.h"

namespace {

constexpr unsigned long kEscFlags =
    ASN1_STRFLGS_ESC_2253 | ASN1_STRFLGS_ESC_CTRL | ASN1_STRFLGS_ESC_MSB | ASN1_STRFLGS_ESC_QUOTE;
// Per-character markers, meaningful only under RFC 2253 escaping.
constexpr unsigned long kFirstChar = 0x20;
constexpr unsigned long kLastChar = 0x40;
// Added to a character width: write each character as UTF-8 bytes.
constexpr int kConvertToUtf8 = 8;
constexpr int kWidthUtf8 = 0;
constexpr int kWidthNone = -1;

// Character classes of ASCII: 0x1 RFC 2253 special, 0x2 control, 0x8
// needs quoting, 0x10 printable, 0x20 special when first, 0x40 when last.
constexpr unsigned char CharType(unsigned char c) {
  if (c < 32 || c == 127) return 0x2;
  switch (c) {
    case '"':
    case '\\':
      return 0x1;
    case ';':
    case '<':
    case '>':
      return 0x1 | 0x8;
    case '+':
    case ',':
      return 0x1 | 0x8 | 0x10;
    case '#':
      return 0x20 | 0x8;
    case ' ':
      return 0x40 | 0x20 | 0x10 | 0x8;
    case '\'': case '(': case ')': case '-': case '.': case '/': case ':': case '=': case '?':
      return 0x10;
    default:
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 0x10
                                                                                         : 0;
  }
}

// Character width of each universal type: 1, 2 or 4 bytes, UTF-8, or none.
int TypeWidth(int type) {
  switch (type) {
    case V_ASN1_UTF8STRING:
      return kWidthUtf8;
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_UTCTIME:
    case V_ASN1_GENERALIZEDTIME:
    case V_ASN1_VISIBLESTRING:
      return 1;
    case V_ASN1_BMPSTRING:
      return 2;
    case V_ASN1_UNIVERSALSTRING:
      return 4;
    default:
      return kWidthNone;
  }
}

// Writes through the BIO when there is one; counting only otherwise.
struct Sink {
  BIO* bio;
  bool Send(const void* buf, int len) const {
    return bio == nullptr || send_bio_chars(bio, buf, len);
  }
};

// One character escaped under flags; the characters written or -1.
int EscapeChar(unsigned long c, unsigned long flags, bool* needs_quotes, const Sink& sink) {
  static const char kHex[] = "0123456789ABCDEF";
  char out[12];
  if (c > 0xffffffffUL) return -1;
  if (c > 0xffff) {
    out[0] = '\\';
    out[1] = 'W';
    for (int i = 0; i < 8; i++) out[2 + i] = kHex[(c >> (28 - 4 * i)) & 0xf];
    return sink.Send(out, 10) ? 10 : -1;
  }
  if (c > 0xff) {
    out[0] = '\\';
    out[1] = 'U';
    for (int i = 0; i < 4; i++) out[2 + i] = kHex[(c >> (12 - 4 * i)) & 0xf];
    return sink.Send(out, 6) ? 6 : -1;
  }
  const unsigned char ch = static_cast<unsigned char>(c);
  const unsigned long type = ch > 0x7f ? (flags & ASN1_STRFLGS_ESC_MSB) : (CharType(ch) & flags);
  if (type & (0x1 | kFirstChar | kLastChar)) {
    if (type & 0x8) {
      if (needs_quotes != nullptr) *needs_quotes = true;
      return sink.Send(&ch, 1) ? 1 : -1;
    }
    out[0] = '\\';
    out[1] = static_cast<char>(ch);
    return sink.Send(out, 2) ? 2 : -1;
  }
  if (type & (ASN1_STRFLGS_ESC_CTRL | ASN1_STRFLGS_ESC_MSB)) {
    out[0] = '\\';
    out[1] = kHex[ch >> 4];
    out[2] = kHex[ch & 0xf];
    return sink.Send(out, 3) ? 3 : -1;
  }
  if (ch == '\\' && (flags & kEscFlags)) return sink.Send("\\\\", 2) ? 2 : -1;
  return sink.Send(&ch, 1) ? 1 : -1;
}

// The characters of the value, escaped; their count or -1.
int WalkValue(const unsigned char* buf, int len, int width, unsigned long flags,
              bool* needs_quotes, const Sink& sink) {
  const bool convert = width >= kConvertToUtf8;
  if (convert) width -= kConvertToUtf8;
  const unsigned char* p = buf;
  const unsigned char* const end = buf + len;
  int count = 0;
  while (p != end) {
    const bool first = p == buf;
    unsigned long c;
    switch (width) {
      case 4:
        if (end - p < 4) return -1;
        c = static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
            static_cast<unsigned long>(p[2]) << 8 | p[3];
        p += 4;
        break;
      case 2:
        if (end - p < 2) return -1;
        c = static_cast<unsigned long>(p[0]) << 8 | p[1];
        p += 2;
        break;
      case 1:
        c = *p++;
        break;
      case kWidthUtf8: {
        const int used = UTF8_getc(p, static_cast<int>(end - p), &c);
        if (used <= 0) return -1;
        p += used;
        break;
      }
      default:
        return -1;
    }
    // A one-character value is marked as the last only.
    unsigned long marks = 0;
    if (flags & ASN1_STRFLGS_ESC_2253) {
      if (p == end) {
        marks = kLastChar;
      } else if (first) {
        marks = kFirstChar;
      }
    }
    const unsigned long char_flags = (flags & kEscFlags) | marks;
    if (convert) {
      unsigned char utf8[6];
      const int n = UTF8_putc(utf8, sizeof(utf8), c);
      if (n < 0) return -1;
      for (int i = 0; i < n; i++) {
        const int written = EscapeChar(utf8[i], char_flags, needs_quotes, sink);
        if (written < 0) return -1;
        count += written;
      }
    } else {
      const int written = EscapeChar(c, char_flags, needs_quotes, sink);
      if (written < 0) return -1;
      count += written;
    }
  }
  return count;
}

// "#" and the content, or the DER of the value as an ANY, in hex.
int Dump(const ASN1_STRING* str, unsigned long flags, const Sink& sink) {
  static const char kHex[] = "0123456789ABCDEF";
  if (!sink.Send("#", 1)) return -1;
  unsigned char* der = nullptr;
  const unsigned char* bytes = str->data;
  int len = str->length;
  if (flags & ASN1_STRFLGS_DUMP_DER) {
    // A BOOLEAN or OBJECT held as an ANY is not a string.
    if (str->type == V_ASN1_BOOLEAN || str->type == V_ASN1_OBJECT) return -1;
    ASN1_TYPE t;
    t.type = str->type;
    t.value.asn1_string = const_cast<ASN1_STRING*>(str);
    len = i2d_ASN1_TYPE(&t, &der);
    if (len < 0) return -1;
    bytes = der;
  }
  bool ok = true;
  for (int i = 0; ok && i < len; i++) {
    const char pair[2] = {kHex[bytes[i] >> 4], kHex[bytes[i] & 0xf]};
    ok = sink.Send(pair, 2);
  }
  free(der);
  return ok ? 1 + 2 * len : -1;
}

int PrintEx(const Sink& sink, unsigned long flags, const ASN1_STRING* str) {
  int total = 0;
  const int type = str->type;
  if (flags & ASN1_STRFLGS_SHOW_TYPE) {
    const char* name = ASN1_tag2str(type);
    const int len = static_cast<int>(strlen(name));
    if (!sink.Send(name, len) || !sink.Send(":", 1)) return -1;
    total = len + 1;
  }
  int width;
  if (flags & ASN1_STRFLGS_DUMP_ALL) {
    width = kWidthNone;
  } else if (flags & ASN1_STRFLGS_IGNORE_TYPE) {
    width = 1;
  } else {
    width = type > 0 && type < 31 ? TypeWidth(type) : kWidthNone;
    if (width == kWidthNone && !(flags & ASN1_STRFLGS_DUMP_UNKNOWN)) width = 1;
  }
  if (width == kWidthNone) {
    const int n = Dump(str, flags, sink);
    return n < 0 ? -1 : total + n;
  }
  if (flags & ASN1_STRFLGS_UTF8_CONVERT) {
    width = width == kWidthUtf8 ? 1 : width + kConvertToUtf8;
  }
  bool quotes = false;
  const int n = WalkValue(str->data, str->length, width, flags, &quotes, Sink{nullptr});
  if (n < 0) return -1;
  total += n + (quotes ? 2 : 0);
  if (sink.bio == nullptr) return total;
  if (quotes && !sink.Send("\"", 1)) return -1;
  if (WalkValue(str->data, str->length, width, flags, nullptr, sink) < 0) return -1;
  if (quotes && !sink.Send("\"", 1)) return -1;
  return total;
}

}  // namespace

int send_bio_chars(void* bio, const void* buf, int len) {
  if (bio == nullptr) return 1;
  return BIO_write(static_cast<BIO*>(bio), buf, len) == len ? 1 : 0;
}

int ASN1_STRING_to_UTF8(unsigned char** out, const ASN1_STRING* in) {
  if (in == nullptr || in->type < 0 || in->type > 30) return -1;
  const int width = TypeWidth(in->type);
  if (width == kWidthNone) return -1;
  ASN1_STRING utf8;
  utf8.data = nullptr;
  utf8.length = 0;
  utf8.flags = 0;
  utf8.type = 0;
  ASN1_STRING* target = &utf8;
  const int ret =
      ASN1_mbstring_copy(&target, in->data, in->length, MBSTRING_FLAG | width, B_ASN1_UTF8STRING);
  if (ret < 0) return ret;
  *out = utf8.data;
  return utf8.length;
}

int ASN1_STRING_print_ex(BIO* bio, const ASN1_STRING* str, unsigned long flags) {
  return PrintEx(Sink{bio}, flags, str);
}
