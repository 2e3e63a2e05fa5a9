// The DER form of ECDSA signatures and the size of the longest one.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/ec/internal.h"
#include "crypto/ecdsa/ecdsa.h"
#include "crypto/err/err.h"

namespace {

// Bytes of a DER length field for a content of len bytes.
size_t DerLenLen(size_t len) {
  if (len < 0x80) return 1;
  size_t n = 1;
  while (len > 0) {
    n++;
    len >>= 8;
  }
  return n;
}

}  // namespace

extern "C" {

ECDSA_SIG* ECDSA_SIG_new(void) {
  ECDSA_SIG* sig = static_cast<ECDSA_SIG*>(malloc(sizeof(ECDSA_SIG)));
  if (sig == nullptr) return nullptr;
  sig->r = BN_new();
  sig->s = BN_new();
  if (sig->r == nullptr || sig->s == nullptr) {
    ECDSA_SIG_free(sig);
    return nullptr;
  }
  return sig;
}

void ECDSA_SIG_free(ECDSA_SIG* sig) {
  if (sig == nullptr) return;
  BN_free(sig->r);
  BN_free(sig->s);
  free(sig);
}

ECDSA_SIG* ECDSA_SIG_parse(CBS* cbs) {
  ECDSA_SIG* sig = ECDSA_SIG_new();
  if (sig == nullptr) return nullptr;
  CBS child;
  if (!CBS_get_asn1(cbs, &child, CBS_ASN1_SEQUENCE) || !BN_cbs2unsigned(&child, sig->r) ||
      !BN_cbs2unsigned(&child, sig->s) || CBS_len(&child) != 0) {
    TESSEL_PUT_ERROR(ECDSA, ECDSA_R_BAD_SIGNATURE);
    ECDSA_SIG_free(sig);
    return nullptr;
  }
  return sig;
}

ECDSA_SIG* ECDSA_SIG_from_bytes(const uint8_t* in, size_t in_len) {
  CBS cbs;
  CBS_init(&cbs, in, in_len);
  ECDSA_SIG* sig = ECDSA_SIG_parse(&cbs);
  if (sig == nullptr) return nullptr;
  if (CBS_len(&cbs) != 0) {
    TESSEL_PUT_ERROR(ECDSA, ECDSA_R_BAD_SIGNATURE);
    ECDSA_SIG_free(sig);
    return nullptr;
  }
  return sig;
}

int ECDSA_SIG_marshal(CBB* cbb, const ECDSA_SIG* sig) {
  CBB child;
  if (!CBB_add_asn1(cbb, &child, CBS_ASN1_SEQUENCE) || !BN_bn2cbb(&child, sig->r) ||
      !BN_bn2cbb(&child, sig->s) || !CBB_flush(cbb)) {
    TESSEL_PUT_ERROR(ECDSA, ECDSA_R_ENCODE_ERROR);
    return 0;
  }
  return 1;
}

int ECDSA_SIG_to_bytes(uint8_t** out_bytes, size_t* out_len, const ECDSA_SIG* sig) {
  CBB cbb;
  CBB_zero(&cbb);
  if (!CBB_init(&cbb, 0) || !ECDSA_SIG_marshal(&cbb, sig) ||
      !CBB_finish(&cbb, out_bytes, out_len)) {
    TESSEL_PUT_ERROR(ECDSA, ECDSA_R_ENCODE_ERROR);
    CBB_cleanup(&cbb);
    return 0;
  }
  return 1;
}

size_t ECDSA_SIG_max_len(size_t order_len) {
  // One INTEGER with a possible leading zero byte, two of them, and the
  // SEQUENCE header; each step refuses to wrap.
  size_t integer_len = 1 /* tag */ + DerLenLen(order_len + 1) + 1 + order_len;
  if (integer_len < order_len) return 0;
  size_t value_len = 2 * integer_len;
  if (value_len < integer_len) return 0;
  size_t ret = 1 /* tag */ + DerLenLen(value_len) + value_len;
  if (ret < value_len) return 0;
  return ret;
}

ECDSA_SIG* d2i_ECDSA_SIG(ECDSA_SIG** out, const uint8_t** inp, long len) {
  if (len < 0) return nullptr;
  CBS cbs;
  CBS_init(&cbs, *inp, static_cast<size_t>(len));
  ECDSA_SIG* sig = ECDSA_SIG_parse(&cbs);
  if (sig == nullptr) return nullptr;
  if (out != nullptr) {
    ECDSA_SIG_free(*out);
    *out = sig;
  }
  *inp = CBS_data(&cbs);
  return sig;
}

int i2d_ECDSA_SIG(const ECDSA_SIG* sig, uint8_t** outp) {
  uint8_t* der;
  size_t der_len;
  if (!ECDSA_SIG_to_bytes(&der, &der_len, sig)) return -1;
  if (der_len > INT_MAX) {
    TESSEL_PUT_ERROR(ECDSA, ERR_R_OVERFLOW);
    free(der);
    return -1;
  }
  if (outp != nullptr) {
    if (*outp == nullptr) {
      *outp = der;
      der = nullptr;
    } else {
      memcpy(*outp, der, der_len);
      *outp += der_len;
    }
  }
  free(der);
  return static_cast<int>(der_len);
}

size_t ECDSA_size(const EC_KEY* key) {
  if (key == nullptr) return 0;
  size_t order_len;
  if (key->ecdsa_meth != nullptr && key->ecdsa_meth->group_order_size != nullptr) {
    order_len = key->ecdsa_meth->group_order_size(key);
  } else {
    if (key->group == nullptr) return 0;
    order_len = BN_num_bytes(EC_GROUP_get0_order(key->group));
  }
  return ECDSA_SIG_max_len(order_len);
}

}  // extern "C"
