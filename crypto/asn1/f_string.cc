#include "crypto/asn1/f_string.h"

#include <limits.h>
#include <stdlib.h>

#include "crypto/asn1/asn1_reasons.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

// Bytes per line before a continuation.
constexpr int kBytesPerLine = 35;

enum class Form { kInteger, kEnumerated, kString };

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int WriteHex(BIO* bio, const ASN1_STRING* a, Form form) {
  if (a == nullptr) return 0;
  static const char kDigits[] = "0123456789ABCDEF";
  int n = 0;
  if (form == Form::kInteger && (a->type & ASN1_NEGATIVE_BIT)) {
    if (BIO_write(bio, "-", 1) != 1) return -1;
    n = 1;
  }
  if (a->length == 0) {
    const char* empty = form == Form::kString ? "0" : "00";
    const int len = form == Form::kString ? 1 : 2;
    return BIO_write(bio, empty, len) == len ? n + len : -1;
  }
  for (int i = 0; i < a->length; i++) {
    if (i != 0 && i % kBytesPerLine == 0) {
      if (BIO_write(bio, "\\\n", 2) != 2) return -1;
      n += 2;
    }
    const char pair[2] = {kDigits[a->data[i] >> 4], kDigits[a->data[i] & 0x0f]};
    if (BIO_write(bio, pair, 2) != 2) return -1;
    n += 2;
  }
  return n;
}

int ReadHex(BIO* bio, ASN1_STRING* out, char* buf, int size, Form form) {
  if (form == Form::kInteger) out->type = V_ASN1_INTEGER;
  if (form == Form::kEnumerated) out->type = V_ASN1_ENUMERATED;
  unsigned char* bytes = nullptr;
  size_t count = 0, capacity = 0;
  bool first = true;
  int reason = ASN1_R_SHORT_LINE;
  for (;;) {
    int n = BIO_gets(bio, buf, size);
    if (n < 1) {
      if (form == Form::kString && first) break;
      goto err;
    }
    if (buf[n - 1] == '\n') buf[--n] = '\0';
    if (n > 0 && buf[n - 1] == '\r') buf[--n] = '\0';
    if (n == 0) goto err;
    const bool again = buf[n - 1] == '\\';
    int kept;
    if (form == Form::kString) {
      // Cut at the last non-digit, scanning back no further than the
      // second character.
      kept = n;
      for (int j = n - 1; j > 0; j--) {
        if (HexValue(static_cast<unsigned char>(buf[j])) < 0) {
          kept = j;
          break;
        }
      }
    } else {
      kept = 0;
      while (kept < n && HexValue(static_cast<unsigned char>(buf[kept])) >= 0) kept++;
    }
    if (kept < 2) goto err;
    const char* digits = buf;
    if (form != Form::kString && first && digits[0] == '0' && digits[1] == '0') {
      digits += 2;
      kept -= 2;
    }
    first = false;
    if (kept % 2 != 0) {
      reason = ASN1_R_ODD_NUMBER_OF_CHARS;
      goto err;
    }
    const size_t added = static_cast<size_t>(kept) / 2;
    if (count + added > INT_MAX) {
      reason = ASN1_R_TOO_LONG;
      goto err;
    }
    if (count + added > capacity) {
      const size_t grown = count + added * 2;
      auto* p = static_cast<unsigned char*>(TESSEL_realloc_clean(bytes, capacity, grown));
      if (p == nullptr) {
        reason = ERR_R_MALLOC_FAILURE;
        goto err;
      }
      bytes = p;
      capacity = grown;
    }
    for (size_t i = 0; i < added; i++) {
      const int hi = HexValue(static_cast<unsigned char>(digits[2 * i]));
      const int lo = HexValue(static_cast<unsigned char>(digits[2 * i + 1]));
      if (hi < 0 || lo < 0) {
        reason = ASN1_R_NON_HEX_CHARACTERS;
        goto err;
      }
      bytes[count + i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    count += added;
    if (!again) break;
  }
  // The string takes the bytes; data it held already is released.
  ASN1_STRING_set0(out, bytes, static_cast<int>(count));
  return 1;

err:
  TESSEL_PUT_ERROR(ASN1, reason);
  free(bytes);
  return 0;
}

}  // namespace

int i2a_ASN1_INTEGER(BIO* bio, const ASN1_INTEGER* a) { return WriteHex(bio, a, Form::kInteger); }

int i2a_ASN1_ENUMERATED(BIO* bio, const ASN1_ENUMERATED* a) {
  return WriteHex(bio, a, Form::kEnumerated);
}

int i2a_ASN1_STRING(BIO* bio, const ASN1_STRING* a, int) { return WriteHex(bio, a, Form::kString); }

int a2i_ASN1_INTEGER(BIO* bio, ASN1_INTEGER* out, char* buf, int size) {
  return ReadHex(bio, out, buf, size, Form::kInteger);
}

int a2i_ASN1_ENUMERATED(BIO* bio, ASN1_ENUMERATED* out, char* buf, int size) {
  return ReadHex(bio, out, buf, size, Form::kEnumerated);
}

int a2i_ASN1_STRING(BIO* bio, ASN1_STRING* out, char* buf, int size) {
  return ReadHex(bio, out, buf, size, Form::kString);
}
