// Numbers as DER INTEGERs over the byte-string reader and builder.
#include "crypto/bn/bn.h"

#include "crypto/err/err.h"

extern "C" {

int BN_cbs2unsigned(CBS* cbs, BIGNUM* ret) {
  CBS child;
  if (!CBS_get_asn1(cbs, &child, CBS_ASN1_INTEGER) || CBS_len(&child) == 0) {
    TESSEL_PUT_ERROR(BN, BN_R_BAD_ENCODING);
    return 0;
  }
  const uint8_t* data = CBS_data(&child);
  if ((data[0] & 0x80) != 0) {
    TESSEL_PUT_ERROR(BN, BN_R_NEGATIVE_NUMBER);
    return 0;
  }
  // A leading zero byte is there only to clear the sign bit of the next.
  if (data[0] == 0 && CBS_len(&child) > 1 && (data[1] & 0x80) == 0) {
    TESSEL_PUT_ERROR(BN, BN_R_BAD_ENCODING);
    return 0;
  }
  return BN_bin2bn(data, CBS_len(&child), ret) != nullptr;
}

int BN_cbs2unsigned_buggy(CBS* cbs, BIGNUM* ret) {
  CBS child;
  if (!CBS_get_asn1(cbs, &child, CBS_ASN1_INTEGER) || CBS_len(&child) == 0) {
    TESSEL_PUT_ERROR(BN, BN_R_BAD_ENCODING);
    return 0;
  }
  // Sign and padding are taken as they come: the bytes are a magnitude.
  return BN_bin2bn(CBS_data(&child), CBS_len(&child), ret) != nullptr;
}

int BN_bn2cbb(CBB* cbb, const BIGNUM* bn) {
  if (BN_is_negative(bn)) {
    TESSEL_PUT_ERROR(BN, BN_R_NEGATIVE_NUMBER);
    return 0;
  }
  CBB child;
  uint8_t* out;
  // A zero byte keeps the top bit of the contents clear; zero is 00.
  if (!CBB_add_asn1(cbb, &child, CBS_ASN1_INTEGER) ||
      ((BN_num_bits(bn) % 8) == 0 && !CBB_add_u8(&child, 0x00)) ||
      !CBB_add_space(&child, &out, BN_num_bytes(bn))) {
    TESSEL_PUT_ERROR(BN, BN_R_ENCODE_ERROR);
    return 0;
  }
  // Written before the flush, which may move the contents.
  BN_bn2bin(bn, out);
  if (!CBB_flush(cbb)) {
    TESSEL_PUT_ERROR(BN, BN_R_ENCODE_ERROR);
    return 0;
  }
  return 1;
}

}  // extern "C"
