#include "crypto/asn1/a_mbstr.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/a_utf8.h"
#include "crypto/err/err.h"

namespace {

bool IsPrintable(unsigned long c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && c < 0x80 && strchr(" '()+,-./:=?", static_cast<int>(c)) != nullptr;
}

// Calls step(character) for each character of the text; a result of 0 or
// less stops the walk and is returned. -1 for malformed UTF-8, else 1.
template <typename Step>
int Walk(const unsigned char* p, long len, int inform, Step step) {
  while (len > 0) {
    unsigned long c;
    switch (inform) {
      case MBSTRING_ASC:
        c = p[0];
        p++;
        len--;
        break;
      case MBSTRING_BMP:
        c = static_cast<unsigned long>(p[0]) << 8 | p[1];
        p += 2;
        len -= 2;
        break;
      case MBSTRING_UNIV:
        c = static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
            static_cast<unsigned long>(p[2]) << 8 | p[3];
        p += 4;
        len -= 4;
        break;
      default: {
        const int used = UTF8_getc(p, static_cast<int>(len), &c);
        if (used < 0) return -1;
        p += used;
        len -= used;
      }
    }
    const int r = step(c);
    if (r <= 0) return r;
  }
  return 1;
}

}  // namespace

int ASN1_mbstring_ncopy(ASN1_STRING** out, const unsigned char* in, int len, int inform,
                        unsigned long mask, long min, long max) {
  if (len == -1) {
    const size_t n = strlen(reinterpret_cast<const char*>(in));
    if (n > INT_MAX) {
      TESSEL_PUT_ERROR(ASN1, ASN1_R_STRING_TOO_LONG);
      return -1;
    }
    len = static_cast<int>(n);
  }
  if (len < 0) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_INVALID_NUMBER);
    return -1;
  }
  if (mask == 0) mask = DIRSTRING_TYPE;
  long chars = 0;
  switch (inform) {
    case MBSTRING_BMP:
      if (len & 1) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_INVALID_BMPSTRING_LENGTH);
        return -1;
      }
      chars = len / 2;
      break;
    case MBSTRING_UNIV:
      if (len & 3) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_INVALID_UNIVERSALSTRING_LENGTH);
        return -1;
      }
      chars = len / 4;
      break;
    case MBSTRING_UTF8:
      if (Walk(in, len, inform, [&](unsigned long) { return ++chars, 1; }) < 0) {
        TESSEL_PUT_ERROR(ASN1, ASN1_R_INVALID_UTF8STRING);
        return -1;
      }
      break;
    case MBSTRING_ASC:
      chars = len;
      break;
    default:
      TESSEL_PUT_ERROR(ASN1, ASN1_R_UNKNOWN_FORMAT);
      return -1;
  }
  if (min > 0 && chars < min) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_STRING_TOO_SHORT);
    ERR_add_error_dataf("minsize=%ld", min);
    return -1;
  }
  if (max > 0 && chars > max) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_STRING_TOO_LONG);
    ERR_add_error_dataf("maxsize=%ld", max);
    return -1;
  }
  const int narrowed = Walk(in, len, inform, [&](unsigned long c) {
    if ((mask & B_ASN1_PRINTABLESTRING) && !IsPrintable(c)) mask &= ~B_ASN1_PRINTABLESTRING;
    if ((mask & B_ASN1_IA5STRING) && c > 127) mask &= ~B_ASN1_IA5STRING;
    if ((mask & B_ASN1_T61STRING) && c > 0xff) mask &= ~B_ASN1_T61STRING;
    if ((mask & B_ASN1_BMPSTRING) && c > 0xffff) mask &= ~B_ASN1_BMPSTRING;
    return mask != 0 ? 1 : -1;
  });
  if (narrowed < 0) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_ILLEGAL_CHARACTERS);
    return -1;
  }
  int type = V_ASN1_UTF8STRING, outform = MBSTRING_UTF8;
  if (mask & B_ASN1_PRINTABLESTRING) {
    type = V_ASN1_PRINTABLESTRING;
    outform = MBSTRING_ASC;
  } else if (mask & B_ASN1_IA5STRING) {
    type = V_ASN1_IA5STRING;
    outform = MBSTRING_ASC;
  } else if (mask & B_ASN1_T61STRING) {
    type = V_ASN1_T61STRING;
    outform = MBSTRING_ASC;
  } else if (mask & B_ASN1_BMPSTRING) {
    type = V_ASN1_BMPSTRING;
    outform = MBSTRING_BMP;
  } else if (mask & B_ASN1_UNIVERSALSTRING) {
    type = V_ASN1_UNIVERSALSTRING;
    outform = MBSTRING_UNIV;
  }
  if (out == nullptr) return type;

  ASN1_STRING* dest = *out;
  const bool made = dest == nullptr;
  if (made) {
    dest = ASN1_STRING_type_new(type);
    if (dest == nullptr) return -1;
    *out = dest;
  } else {
    free(dest->data);
    dest->data = nullptr;
    dest->length = 0;
    dest->type = type;
  }
  if (inform == outform) {
    if (!ASN1_STRING_set(dest, in, len)) goto fail;
    return type;
  }
  {
    long size = chars;
    if (outform == MBSTRING_BMP) size = chars * 2;
    if (outform == MBSTRING_UNIV) size = chars * 4;
    if (outform == MBSTRING_UTF8) {
      size = 0;
      Walk(in, len, inform, [&](unsigned long c) { return size += UTF8_putc(nullptr, 0, c), 1; });
    }
    unsigned char* data = size < INT_MAX ? static_cast<unsigned char*>(malloc(size + 1)) : nullptr;
    if (data == nullptr) {
      TESSEL_PUT_ERROR(ASN1, ERR_R_MALLOC_FAILURE);
      goto fail;
    }
    dest->data = data;
    dest->length = static_cast<int>(size);
    data[size] = 0;
    Walk(in, len, inform, [&](unsigned long c) {
      switch (outform) {
        case MBSTRING_ASC:
          *data++ = static_cast<unsigned char>(c);
          break;
        case MBSTRING_BMP:
          *data++ = static_cast<unsigned char>(c >> 8);
          *data++ = static_cast<unsigned char>(c);
          break;
        case MBSTRING_UNIV:
          for (int shift = 24; shift >= 0; shift -= 8)
            *data++ = static_cast<unsigned char>(c >> shift);
          break;
        default:
          data += UTF8_putc(data, 6, c);
      }
      return 1;
    });
  }
  return type;
fail:
  // A string made here is not left behind in the caller's slot.
  if (made) {
    ASN1_STRING_free(dest);
    *out = nullptr;
  }
  return -1;
}

int ASN1_mbstring_copy(ASN1_STRING** out, const unsigned char* in, int len, int inform,
                       unsigned long mask) {
  return ASN1_mbstring_ncopy(out, in, len, inform, mask, 0, 0);
}

int ASN1_PRINTABLE_type(const unsigned char* s, int len) {
  if (s == nullptr) return V_ASN1_PRINTABLESTRING;
  bool ia5 = false, t61 = false;
  for (int left = len > 0 ? len : -1; *s != 0 && left-- != 0; s++) {
    if (!IsPrintable(*s)) ia5 = true;
    if (*s & 0x80) t61 = true;
  }
  if (t61) return V_ASN1_T61STRING;
  if (ia5) return V_ASN1_IA5STRING;
  return V_ASN1_PRINTABLESTRING;
}

int ASN1_UNIVERSALSTRING_to_string(ASN1_UNIVERSALSTRING* s) {
  if (s->type != V_ASN1_UNIVERSALSTRING || s->length % 4 != 0) return 0;
  for (int i = 0; i < s->length; i += 4) {
    if (s->data[i] != 0 || s->data[i + 1] != 0 || s->data[i + 2] != 0) return 0;
  }
  for (int i = 3; i < s->length; i += 4) s->data[i / 4] = s->data[i];
  s->length /= 4;
  if (s->data != nullptr) s->data[s->length] = 0;
  s->type = ASN1_PRINTABLE_type(s->data, s->length);
  return 1;
}

unsigned long ASN1_tag2bit(int tag) {
  static const unsigned long kBits[31] = {
      0,
      0,
      0,
      B_ASN1_BIT_STRING,
      B_ASN1_OCTET_STRING,
      0,
      0,
      B_ASN1_UNKNOWN,
      B_ASN1_UNKNOWN,
      B_ASN1_UNKNOWN,
      B_ASN1_UNKNOWN,
      B_ASN1_UNKNOWN,
      B_ASN1_UTF8STRING,
      B_ASN1_UNKNOWN,
      B_ASN1_UNKNOWN,
      B_ASN1_UNKNOWN,
      B_ASN1_SEQUENCE,
      0,
      B_ASN1_NUMERICSTRING,
      B_ASN1_PRINTABLESTRING,
      B_ASN1_T61STRING,
      B_ASN1_VIDEOTEXSTRING,
      B_ASN1_IA5STRING,
      B_ASN1_UTCTIME,
      B_ASN1_GENERALIZEDTIME,
      B_ASN1_GRAPHICSTRING,
      B_ASN1_ISO64STRING,
      B_ASN1_GENERALSTRING,
      B_ASN1_UNIVERSALSTRING,
      B_ASN1_UNKNOWN,
      B_ASN1_BMPSTRING,
  };
  return tag < 0 || tag > 30 ? 0 : kBits[tag];
}
