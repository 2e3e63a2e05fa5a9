#include "crypto/bytestring/bytestring.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/buf/buf.h"
#include "crypto/mem.h"

namespace {

int cbs_get(CBS* cbs, const uint8_t** p, size_t n) {
  if (cbs->len < n) return 0;
  *p = cbs->data;
  cbs->data += n;
  cbs->len -= n;
  return 1;
}

int cbs_get_u(CBS* cbs, uint32_t* out, size_t len) {
  const uint8_t* data;
  if (!cbs_get(cbs, &data, len)) return 0;
  uint32_t result = 0;
  for (size_t i = 0; i < len; i++) result = result << 8 | data[i];
  *out = result;
  return 1;
}

int cbs_get_length_prefixed(CBS* cbs, CBS* out, size_t len_len) {
  uint32_t len;
  if (!cbs_get_u(cbs, &len, len_len)) return 0;
  return CBS_get_bytes(cbs, out, len);
}

// The long-form identifier (tag number 31) is not supported.
constexpr unsigned kHighTagNumber = 0x1f;

int cbs_get_any_asn1_element(CBS* cbs, CBS* out, unsigned* out_tag, size_t* out_header_len,
                             bool ber_ok) {
  CBS header = *cbs;
  CBS throwaway;
  if (out == nullptr) out = &throwaway;

  uint8_t tag, length_byte;
  if (!CBS_get_u8(&header, &tag) || !CBS_get_u8(&header, &length_byte)) return 0;
  if ((tag & kHighTagNumber) == kHighTagNumber) return 0;
  if (out_tag != nullptr) *out_tag = tag;

  size_t len;
  if ((length_byte & 0x80) == 0) {
    len = static_cast<size_t>(length_byte) + 2;
    if (out_header_len != nullptr) *out_header_len = 2;
  } else {
    const size_t num_bytes = length_byte & 0x7f;
    if (ber_ok && (tag & CBS_ASN1_CONSTRUCTED) != 0 && num_bytes == 0) {
      // Indefinite length: the element is its header; the contents stay.
      if (out_header_len != nullptr) *out_header_len = 2;
      return CBS_get_bytes(cbs, out, 2);
    }
    if (num_bytes == 0 || num_bytes > 4) return 0;
    uint32_t len32;
    if (!cbs_get_u(&header, &len32, num_bytes)) return 0;
    // A length below 128 takes the short form; a long form has no leading
    // zero byte.
    if (len32 < 128) return 0;
    if ((len32 >> ((num_bytes - 1) * 8)) == 0) return 0;
    len = len32;
    if (len + 2 + num_bytes < len) return 0;
    len += 2 + num_bytes;
    if (out_header_len != nullptr) *out_header_len = 2 + num_bytes;
  }
  return CBS_get_bytes(cbs, out, len);
}

int cbs_get_asn1(CBS* cbs, CBS* out, unsigned tag_value, bool skip_header) {
  size_t header_len;
  unsigned tag;
  CBS throwaway;
  if (out == nullptr) out = &throwaway;
  if (!CBS_get_any_asn1_element(cbs, out, &tag, &header_len) || tag != tag_value) return 0;
  if (skip_header && !CBS_skip(out, header_len)) return 0;
  return 1;
}

}  // namespace

extern "C" {

void CBS_init(CBS* cbs, const uint8_t* data, size_t len) {
  cbs->data = data;
  cbs->len = len;
}

const uint8_t* CBS_data(const CBS* cbs) { return cbs->data; }

size_t CBS_len(const CBS* cbs) { return cbs->len; }

int CBS_skip(CBS* cbs, size_t len) {
  const uint8_t* dummy;
  return cbs_get(cbs, &dummy, len);
}

int CBS_get_u8(CBS* cbs, uint8_t* out) {
  const uint8_t* v;
  if (!cbs_get(cbs, &v, 1)) return 0;
  *out = *v;
  return 1;
}

int CBS_get_u16(CBS* cbs, uint16_t* out) {
  uint32_t v;
  if (!cbs_get_u(cbs, &v, 2)) return 0;
  *out = static_cast<uint16_t>(v);
  return 1;
}

int CBS_get_u24(CBS* cbs, uint32_t* out) { return cbs_get_u(cbs, out, 3); }

int CBS_get_u32(CBS* cbs, uint32_t* out) { return cbs_get_u(cbs, out, 4); }

int CBS_get_bytes(CBS* cbs, CBS* out, size_t len) {
  const uint8_t* v;
  if (!cbs_get(cbs, &v, len)) return 0;
  CBS_init(out, v, len);
  return 1;
}

int CBS_copy_bytes(CBS* cbs, uint8_t* out, size_t len) {
  const uint8_t* v;
  if (!cbs_get(cbs, &v, len)) return 0;
  if (len > 0) memcpy(out, v, len);
  return 1;
}

int CBS_get_u8_length_prefixed(CBS* cbs, CBS* out) { return cbs_get_length_prefixed(cbs, out, 1); }

int CBS_get_u16_length_prefixed(CBS* cbs, CBS* out) { return cbs_get_length_prefixed(cbs, out, 2); }

int CBS_get_u24_length_prefixed(CBS* cbs, CBS* out) { return cbs_get_length_prefixed(cbs, out, 3); }

int CBS_stow(const CBS* cbs, uint8_t** out_ptr, size_t* out_len) {
  free(*out_ptr);
  *out_ptr = nullptr;
  *out_len = 0;
  if (cbs->len == 0) return 1;
  *out_ptr = static_cast<uint8_t*>(BUF_memdup(cbs->data, cbs->len));
  if (*out_ptr == nullptr) return 0;
  *out_len = cbs->len;
  return 1;
}

int CBS_strdup(const CBS* cbs, char** out_ptr) {
  if (*out_ptr != nullptr) free(*out_ptr);
  *out_ptr = BUF_strndup(reinterpret_cast<const char*>(cbs->data), cbs->len);
  return *out_ptr != nullptr;
}

int CBS_contains_zero_byte(const CBS* cbs) {
  return cbs->len > 0 && memchr(cbs->data, 0, cbs->len) != nullptr;
}

int CBS_mem_equal(const CBS* cbs, const uint8_t* data, size_t len) {
  if (len != cbs->len) return 0;
  return CRYPTO_memcmp(cbs->data, data, len) == 0;
}

int CBS_get_any_asn1_element(CBS* cbs, CBS* out, unsigned* out_tag, size_t* out_header_len) {
  return cbs_get_any_asn1_element(cbs, out, out_tag, out_header_len, false);
}

int CBS_get_any_ber_asn1_element(CBS* cbs, CBS* out, unsigned* out_tag, size_t* out_header_len) {
  return cbs_get_any_asn1_element(cbs, out, out_tag, out_header_len, true);
}

int CBS_get_asn1(CBS* cbs, CBS* out, unsigned tag_value) {
  return cbs_get_asn1(cbs, out, tag_value, true);
}

int CBS_get_asn1_element(CBS* cbs, CBS* out, unsigned tag_value) {
  return cbs_get_asn1(cbs, out, tag_value, false);
}

int CBS_peek_asn1_tag(const CBS* cbs, unsigned tag_value) {
  return cbs->len >= 1 && cbs->data[0] == tag_value;
}

int CBS_get_asn1_uint64(CBS* cbs, uint64_t* out) {
  CBS bytes;
  if (!CBS_get_asn1(cbs, &bytes, CBS_ASN1_INTEGER)) return 0;
  const uint8_t* data = bytes.data;
  const size_t len = bytes.len;
  if (len == 0) return 0;                                          // empty
  if ((data[0] & 0x80) != 0) return 0;                             // negative
  if (data[0] == 0 && len > 1 && (data[1] & 0x80) == 0) return 0;  // redundant zero
  uint64_t v = 0;
  for (size_t i = 0; i < len; i++) {
    if ((v >> 56) != 0) return 0;  // a ninth significant byte
    v = v << 8 | data[i];
  }
  *out = v;
  return 1;
}

int CBS_get_optional_asn1(CBS* cbs, CBS* out, int* out_present, unsigned tag) {
  int present = 0;
  if (CBS_peek_asn1_tag(cbs, tag)) {
    if (!CBS_get_asn1(cbs, out, tag)) return 0;
    present = 1;
  }
  if (out_present != nullptr) *out_present = present;
  return 1;
}

int CBS_get_optional_asn1_octet_string(CBS* cbs, CBS* out, int* out_present, unsigned tag) {
  CBS child;
  int present;
  if (!CBS_get_optional_asn1(cbs, &child, &present, tag)) return 0;
  if (present) {
    if (!CBS_get_asn1(&child, out, CBS_ASN1_OCTETSTRING) || CBS_len(&child) != 0) return 0;
  } else {
    CBS_init(out, nullptr, 0);
  }
  if (out_present != nullptr) *out_present = present;
  return 1;
}

int CBS_get_optional_asn1_uint64(CBS* cbs, uint64_t* out, unsigned tag, uint64_t default_value) {
  CBS child;
  int present;
  if (!CBS_get_optional_asn1(cbs, &child, &present, tag)) return 0;
  if (present) {
    if (!CBS_get_asn1_uint64(&child, out) || CBS_len(&child) != 0) return 0;
  } else {
    *out = default_value;
  }
  return 1;
}

int CBS_get_optional_asn1_bool(CBS* cbs, int* out, unsigned tag, int default_value) {
  CBS child, child2;
  int present;
  if (!CBS_get_optional_asn1(cbs, &child, &present, tag)) return 0;
  if (present) {
    uint8_t boolean;
    if (!CBS_get_asn1(&child, &child2, CBS_ASN1_BOOLEAN) || CBS_len(&child2) != 1 ||
        CBS_len(&child) != 0) {
      return 0;
    }
    boolean = CBS_data(&child2)[0];
    if (boolean == 0) {
      *out = 0;
    } else if (boolean == 0xff) {
      *out = 1;
    } else {
      return 0;
    }
  } else {
    *out = default_value;
  }
  return 1;
}

}  // extern "C"
