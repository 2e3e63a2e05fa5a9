#include "crypto/asn1/a_utf8.h"

namespace {

// The multi-byte sequences by first byte: its value bits, and the values
// the length carries (from min, below end).
struct Form {
  unsigned char mask, lead;
  int len;
  unsigned long first_bits, min, end;
};
constexpr Form kForms[] = {
    {0xe0, 0xc0, 2, 0x1f, 0x80, 0x800},
    {0xf0, 0xe0, 3, 0x0f, 0x800, 0x10000},
    {0xf8, 0xf0, 4, 0x07, 0x10000, 0x200000},
    {0xfc, 0xf8, 5, 0x03, 0x200000, 0x4000000},
    {0xfe, 0xfc, 6, 0x01, 0x4000000, 0x80000000},
};

}  // namespace

int UTF8_getc(const unsigned char* bytes, int len, unsigned long* value) {
  if (len <= 0) return 0;
  if (bytes[0] < 0x80) {
    *value = bytes[0];
    return 1;
  }
  for (const Form& f : kForms) {
    if ((bytes[0] & f.mask) != f.lead) continue;
    if (len < f.len) return -1;
    unsigned long v = bytes[0] & f.first_bits;
    for (int i = 1; i < f.len; i++) {
      if ((bytes[i] & 0xc0) != 0x80) return -3;
      v = (v << 6) | (bytes[i] & 0x3f);
    }
    if (v < f.min) return -4;
    *value = v;
    return f.len;
  }
  return -2;
}

int UTF8_putc(unsigned char* out, int room, unsigned long value) {
  if (out == nullptr) {
    room = 6;
  } else if (room <= 0) {
    return -1;
  }
  if (value < 0x80) {
    if (out != nullptr) out[0] = static_cast<unsigned char>(value);
    return 1;
  }
  // Values past 0x7FFFFFFF keep their low 31 bits in the longest form.
  const Form* form = &kForms[4];
  for (const Form& f : kForms) {
    if (value < f.end) {
      form = &f;
      break;
    }
  }
  if (room < form->len) return -1;
  if (out != nullptr) {
    for (int i = form->len - 1; i > 0; i--, value >>= 6) {
      out[i] = static_cast<unsigned char>(0x80 | (value & 0x3f));
    }
    out[0] = static_cast<unsigned char>(form->lead | (value & form->first_bits));
  }
  return form->len;
}
