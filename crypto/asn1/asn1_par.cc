#include "crypto/asn1/asn1_par.h"

#include <stdio.h>
#include <string.h>

#include "crypto/asn1/a_bool.h"
#include "crypto/asn1/a_object.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/asn1_lib.h"
#include "crypto/asn1/tasn_typ.h"

namespace {

constexpr int kMaxDepth = 128;
constexpr unsigned kMaxIndent = 128;
constexpr unsigned kHexDumpIndent = 6;

bool Write(BIO* bio, const void* data, long len) {
  return len == 0 || BIO_write(bio, data, static_cast<int>(len)) == len;
}

bool Puts(BIO* bio, const char* text) { return Write(bio, text, static_cast<long>(strlen(text))); }

// "cons: " or "prim: ", the depth's indentation and the padded tag label.
bool PrintInfo(BIO* bio, int tag, int tag_class, int bits, int indent) {
  if (BIO_write(bio, (bits & V_ASN1_CONSTRUCTED) ? "cons: " : "prim: ", 6) < 6) return false;
  BIO_indent(bio, static_cast<unsigned>(indent), kMaxIndent);
  char label[32];
  const char* text = label;
  if ((tag_class & V_ASN1_PRIVATE) == V_ASN1_PRIVATE) {
    snprintf(label, sizeof(label), "priv [ %d ] ", tag);
  } else if ((tag_class & V_ASN1_CONTEXT_SPECIFIC) == V_ASN1_CONTEXT_SPECIFIC) {
    snprintf(label, sizeof(label), "cont [ %d ]", tag);
  } else if ((tag_class & V_ASN1_APPLICATION) == V_ASN1_APPLICATION) {
    snprintf(label, sizeof(label), "appl [ %d ]", tag);
  } else if (tag > 30) {
    snprintf(label, sizeof(label), "<ASN1 %d>", tag);
  } else {
    text = ASN1_tag2str(tag);
  }
  return BIO_printf(bio, "%-18s", text) > 0;
}

bool IsText(const unsigned char* data, int len) {
  for (int i = 0; i < len; i++) {
    const unsigned char c = data[i];
    if ((c < ' ' && c != '\n' && c != '\r' && c != '\t') || c > '~') return false;
  }
  return true;
}

// The content of a universal primitive after its label; *dumped when it
// ended with a hex dump, which ends its own line.
bool PrintPrimitive(BIO* bio, int tag, const unsigned char* element, long header_len,
                    long content_len, int dump, bool* dumped) {
  const unsigned char* content = element + header_len;
  const long whole = header_len + content_len;
  const unsigned char* p = element;
  switch (tag) {
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_UTCTIME:
    case V_ASN1_GENERALIZEDTIME:
      return Write(bio, ":", 1) && Write(bio, content, content_len);
    case V_ASN1_OBJECT: {
      ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &p, whole);
      bool ok;
      if (obj != nullptr) {
        ok = Write(bio, ":", 1) && i2a_ASN1_OBJECT(bio, obj) >= 0;
      } else {
        ok = Puts(bio, ":BAD OBJECT");
      }
      ASN1_OBJECT_free(obj);
      return ok;
    }
    case V_ASN1_BOOLEAN: {
      const int value = d2i_ASN1_BOOLEAN(nullptr, &p, whole);
      if (value < 0 && !Puts(bio, "Bad boolean\n")) return false;
      return BIO_printf(bio, ":%d", value) > 0;
    }
    case V_ASN1_BMPSTRING:
      return true;
    case V_ASN1_OCTET_STRING: {
      ASN1_OCTET_STRING* os = d2i_ASN1_OCTET_STRING(nullptr, &p, whole);
      bool ok = true;
      if (os != nullptr && os->length > 0) {
        if (IsText(os->data, os->length)) {
          ok = Write(bio, ":", 1) && Write(bio, os->data, os->length);
        } else if (dump == 0) {
          ok = Puts(bio, "[HEX DUMP]:");
          for (int i = 0; ok && i < os->length; i++) ok = BIO_printf(bio, "%02X", os->data[i]) > 0;
        } else {
          const int n = dump == -1 || dump > os->length ? os->length : dump;
          ok = Write(bio, "\n", 1) &&
               BIO_hexdump(bio, os->data, static_cast<size_t>(n), kHexDumpIndent);
          *dumped = true;
        }
      }
      ASN1_OCTET_STRING_free(os);
      return ok;
    }
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED: {
      const bool integer = tag == V_ASN1_INTEGER;
      ASN1_STRING* n = integer ? d2i_ASN1_INTEGER(nullptr, &p, whole)
                               : d2i_ASN1_ENUMERATED(nullptr, &p, whole);
      if (n == nullptr) return Puts(bio, integer ? "BAD INTEGER" : "BAD ENUMERATED");
      bool ok = Write(bio, ":", 1);
      if (ok && (n->type & ASN1_NEGATIVE_BIT)) ok = Write(bio, "-", 1);
      for (int i = 0; ok && i < n->length; i++) ok = BIO_printf(bio, "%02X", n->data[i]) > 0;
      if (ok && n->length == 0) ok = Write(bio, "00", 2);
      ASN1_STRING_free(n);
      return ok;
    }
    default:
      if (content_len > 0 && dump != 0) {
        const long n = dump == -1 || dump > content_len ? content_len : dump;
        *dumped = true;
        return Write(bio, "\n", 1) &&
               BIO_hexdump(bio, content, static_cast<size_t>(n), kHexDumpIndent);
      }
      return true;
  }
}

}  // namespace

int ASN1_parse(BIO* bio, const unsigned char* in, long len, int indent) {
  return asn1_parse2(bio, &in, len, 0, 0, indent, 0);
}

int ASN1_parse_dump(BIO* bio, const unsigned char* in, long len, int indent, int dump) {
  return asn1_parse2(bio, &in, len, 0, 0, indent, dump);
}

int asn1_parse2(BIO* bio, const unsigned char** in, long len, int offset, int depth, int indent,
                int dump) {
  if (depth > kMaxDepth) {
    Puts(bio, "BAD RECURSION DEPTH\n");
    return 0;
  }
  const unsigned char* const start = *in;
  const unsigned char* const end = start + len;
  const unsigned char* p = start;
  int ret = 0;
  while (p < end) {
    const unsigned char* const element = p;
    long content_len;
    int tag, tag_class;
    const int bits = ASN1_get_object(&p, &content_len, &tag, &tag_class, end - p);
    if (bits & 0x80) {
      Puts(bio, "Error in encoding\n");
      goto done;
    }
    const long header_len = p - element;
    const long position = offset + (element - start);
    const int printed =
        bits == (V_ASN1_CONSTRUCTED | 1)
            ? BIO_printf(bio, "%5ld:d=%-2d hl=%ld l=inf  ", position, depth, header_len)
            : BIO_printf(bio, "%5ld:d=%-2d hl=%ld l=%4ld ", position, depth, header_len,
                         content_len);
    if (printed <= 0 || !PrintInfo(bio, tag, tag_class, bits, indent ? depth : 0)) goto done;
    if (bits & V_ASN1_CONSTRUCTED) {
      if (!Write(bio, "\n", 1)) goto done;
      if (bits & 1) {
        for (;;) {
          const int r = asn1_parse2(bio, &p, end - p, offset + static_cast<int>(p - start),
                                    depth + 1, indent, dump);
          if (r == 0) goto done;
          if (r == 2 || p >= end) break;
        }
      } else {
        const unsigned char* const content_end = p + content_len;
        while (p < content_end) {
          if (asn1_parse2(bio, &p, content_end - p, offset + static_cast<int>(p - start),
                          depth + 1, indent, dump) == 0) {
            goto done;
          }
        }
      }
    } else if (tag_class != V_ASN1_UNIVERSAL) {
      p += content_len;
      if (!Write(bio, "\n", 1)) goto done;
    } else {
      bool dumped = false;
      if (!PrintPrimitive(bio, tag, element, header_len, content_len, dump, &dumped)) goto done;
      if (!dumped && !Write(bio, "\n", 1)) goto done;
      p += content_len;
      if (tag == V_ASN1_EOC) {
        ret = 2;
        goto done;
      }
    }
  }
  ret = 1;
done:
  *in = p;
  return ret;
}

const char* ASN1_tag2str(int tag) {
  static const char* const kNames[] = {
      "EOC",          "BOOLEAN",         "INTEGER",         "BIT STRING",
      "OCTET STRING", "NULL",            "OBJECT",          "OBJECT DESCRIPTOR",
      "EXTERNAL",     "REAL",            "ENUMERATED",      "<ASN1 11>",
      "UTF8STRING",   "<ASN1 13>",       "<ASN1 14>",       "<ASN1 15>",
      "SEQUENCE",     "SET",             "NUMERICSTRING",   "PRINTABLESTRING",
      "T61STRING",    "VIDEOTEXSTRING",  "IA5STRING",       "UTCTIME",
      "GENERALIZEDTIME", "GRAPHICSTRING", "VISIBLESTRING", "GENERALSTRING",
      "UNIVERSALSTRING", "<ASN1 29>",    "BMPSTRING",
  };
  // The negative INTEGER and ENUMERATED type codes name their tags.
  if (tag == V_ASN1_NEG_INTEGER || tag == V_ASN1_NEG_ENUMERATED) tag &= ~ASN1_NEGATIVE_BIT;
  if (tag < 0 || tag > 30) return "(unknown)";
  return kNames[tag];
}
