// The long INTEGER items: the slot holds the long itself, and the item's
// size is the value that stands for an absent field.
#include "crypto/asn1/asn1_reasons.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/bn/bn.h"
#include "crypto/err/err.h"

namespace {

long* Value(ASN1_VALUE** slot) { return reinterpret_cast<long*>(slot); }

int LongNew(ASN1_VALUE** slot, const ASN1_ITEM* it) {
  *Value(slot) = it->size;
  return 1;
}

void LongFree(ASN1_VALUE** slot, const ASN1_ITEM* it) { *Value(slot) = it->size; }

int LongI2c(ASN1_VALUE** slot, unsigned char* out, int*, const ASN1_ITEM* it) {
  const long value = *Value(slot);
  if (value == it->size) return -1;
  // Two's complement: a negative value is written as the complement of
  // its complement's magnitude.
  const bool negative = value < 0;
  const uint64_t v = negative ? ~static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const unsigned bits = BN_num_bits_word(v);
  const int bytes = static_cast<int>((bits + 7) / 8);
  const int pad = bits % 8 == 0 ? 1 : 0;
  if (out != nullptr) {
    const unsigned char flip = negative ? 0xff : 0;
    if (pad) *out++ = flip;
    for (int i = bytes - 1; i >= 0; i--) *out++ = static_cast<unsigned char>(v >> (8 * i)) ^ flip;
  }
  return bytes + pad;
}

int LongC2i(ASN1_VALUE** slot, const unsigned char* content, int len, int, char*,
            const ASN1_ITEM* it) {
  if (len > 8) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_INTEGER_TOO_LARGE_FOR_LONG);
    return 0;
  }
  const bool negative = len > 0 && (content[0] & 0x80) != 0;
  const unsigned char flip = negative ? 0xff : 0;
  uint64_t v = 0;
  for (int i = 0; i < len; i++) v = (v << 8) | (content[i] ^ flip);
  const long value = static_cast<long>(negative ? ~v : v);
  if (value == it->size) {
    TESSEL_PUT_ERROR(ASN1, ASN1_R_INTEGER_TOO_LARGE_FOR_LONG);
    return 0;
  }
  *Value(slot) = value;
  return 1;
}

int LongPrint(BIO* out, ASN1_VALUE** slot, const ASN1_ITEM*, int, const ASN1_PCTX*) {
  return BIO_printf(out, "%ld\n", *Value(slot));
}

const ASN1_PRIMITIVE_FUNCS kLongFuncs = {nullptr,  0,       LongNew, LongFree,
                                         LongFree, LongC2i, LongI2c, LongPrint};

}  // namespace

extern "C" {

const ASN1_ITEM LONG_it = {
    ASN1_ITYPE_PRIMITIVE, V_ASN1_INTEGER, nullptr, 0, &kLongFuncs, 0x7fffffff, "LONG"};
const ASN1_ITEM ZLONG_it = {ASN1_ITYPE_PRIMITIVE, V_ASN1_INTEGER, nullptr, 0, &kLongFuncs, 0,
                            "ZLONG"};

}  // extern "C"
