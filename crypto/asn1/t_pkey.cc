#include "crypto/asn1/t_pkey.h"

namespace {

constexpr unsigned kMaxIndent = 128;
constexpr size_t kBytesPerLine = 15;

}  // namespace

int ASN1_bn_print(BIO* bio, const char* label, const BIGNUM* num, unsigned char* buf,
                  int indent) {
  if (num == nullptr) return 1;
  const unsigned off = indent > 0 ? static_cast<unsigned>(indent) : 0;
  if (!BIO_indent(bio, off, kMaxIndent)) return 0;
  if (BN_is_zero(num)) return BIO_printf(bio, "%s 0\n", label) > 0 ? 1 : 0;
  const char* sign = BN_is_negative(num) ? "-" : "";
  const size_t bytes = BN_num_bytes(num);
  if (bytes <= sizeof(BN_ULONG)) {
    const unsigned long value = BN_get_word(num);
    return BIO_printf(bio, "%s %s%lu (%s0x%lx)\n", label, sign, value, sign, value) > 0 ? 1 : 0;
  }
  if (BIO_printf(bio, "%s%s", label, BN_is_negative(num) ? " (Negative)" : "") <= 0) return 0;
  // A leading 00 keeps a magnitude with its top bit set from reading as
  // negative.
  buf[0] = 0;
  BN_bn2bin(num, buf + 1);
  const unsigned char* p = (buf[1] & 0x80) ? buf : buf + 1;
  const size_t n = (buf[1] & 0x80) ? bytes + 1 : bytes;
  for (size_t i = 0; i < n; i++) {
    if (i % kBytesPerLine == 0 &&
        (BIO_puts(bio, "\n") <= 0 || !BIO_indent(bio, off + 4, kMaxIndent))) {
      return 0;
    }
    if (BIO_printf(bio, "%02x%s", p[i], i + 1 == n ? "" : ":") <= 0) return 0;
  }
  return BIO_write(bio, "\n", 1) == 1 ? 1 : 0;
}
