// The DER forms of DSA signatures, keys and parameters, as items of the
// template engine whose records are made and released by DSA_new and
// DSA_free (DSA_SIG_new and DSA_SIG_free for signatures).
#include <stddef.h>
#include <stdlib.h>

#include "crypto/asn1/asn1t.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/dsa/dsa.h"
#include "crypto/err/err.h"

namespace {

int SigCallback(int operation, ASN1_VALUE** slot, const ASN1_ITEM* /*it*/, void* /*extra*/) {
  if (operation == ASN1_CB_NEW_PRE) {
    DSA_SIG* sig = DSA_SIG_new();
    if (sig == nullptr) {
      TESSEL_PUT_ERROR(DSA, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    *slot = reinterpret_cast<ASN1_VALUE*>(sig);
    return 2;
  }
  if (operation == ASN1_CB_FREE_PRE) {
    DSA_SIG_free(reinterpret_cast<DSA_SIG*>(*slot));
    *slot = nullptr;
    return 2;
  }
  return 1;
}

int DsaCallback(int operation, ASN1_VALUE** slot, const ASN1_ITEM* /*it*/, void* /*extra*/) {
  if (operation == ASN1_CB_NEW_PRE) {
    DSA* dsa = DSA_new();
    if (dsa == nullptr) return 0;
    *slot = reinterpret_cast<ASN1_VALUE*>(dsa);
    return 2;
  }
  if (operation == ASN1_CB_FREE_PRE) {
    DSA_free(reinterpret_cast<DSA*>(*slot));
    *slot = nullptr;
    return 2;
  }
  return 1;
}

const ASN1_AUX kSigAux = {nullptr, 0, 0, SigCallback, 0};
const ASN1_AUX kDsaAux = {nullptr, 0, 0, DsaCallback, 0};

const ASN1_TEMPLATE kSigFields[] = {
    {0, 0, offsetof(DSA_SIG, r), "r", &BIGNUM_it},
    {0, 0, offsetof(DSA_SIG, s), "s", &BIGNUM_it},
};
const ASN1_ITEM kSig = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kSigFields, 2, &kSigAux,
                        sizeof(DSA_SIG),     "DSA_SIG"};

static_assert(sizeof(long) == sizeof(int64_t), "the version field is read as a long");
const ASN1_TEMPLATE kPrivateKeyFields[] = {
    {0, 0, offsetof(DSA, version), "version", &LONG_it},
    {0, 0, offsetof(DSA, p), "p", &BIGNUM_it},
    {0, 0, offsetof(DSA, q), "q", &BIGNUM_it},
    {0, 0, offsetof(DSA, g), "g", &BIGNUM_it},
    {0, 0, offsetof(DSA, pub_key), "pub_key", &BIGNUM_it},
    {0, 0, offsetof(DSA, priv_key), "priv_key", &CBIGNUM_it},
};
const ASN1_ITEM kPrivateKey = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kPrivateKeyFields, 6,
                               &kDsaAux,            sizeof(DSA),     "DSAPrivateKey"};

const ASN1_TEMPLATE kParamsFields[] = {
    {0, 0, offsetof(DSA, p), "p", &BIGNUM_it},
    {0, 0, offsetof(DSA, q), "q", &BIGNUM_it},
    {0, 0, offsetof(DSA, g), "g", &BIGNUM_it},
};
const ASN1_ITEM kParams = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kParamsFields, 3, &kDsaAux,
                           sizeof(DSA),         "DSAparams"};

// The public key with its parameters, a part of the record itself.
const ASN1_TEMPLATE kPublicKeySeqFields[] = {
    {0, 0, offsetof(DSA, pub_key), "pub_key", &BIGNUM_it},
    {0, 0, offsetof(DSA, p), "p", &BIGNUM_it},
    {0, 0, offsetof(DSA, q), "q", &BIGNUM_it},
    {0, 0, offsetof(DSA, g), "g", &BIGNUM_it},
};
const ASN1_ITEM kPublicKeySeq = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kPublicKeySeqFields, 4,
                                 nullptr,             0,               "dsa_pub_key"};
// The alternative chosen is pub_key_form.
const ASN1_TEMPLATE kPublicKeyChoices[] = {
    {0, 0, offsetof(DSA, pub_key), "pub_key", &BIGNUM_it},
    {ASN1_TPL_COMBINE, 0, 0, "dsa_pub_key", &kPublicKeySeq},
};
const ASN1_ITEM kPublicKey = {ASN1_ITYPE_CHOICE, offsetof(DSA, pub_key_form), kPublicKeyChoices,
                              2,                 &kDsaAux,                    sizeof(DSA),
                              "DSAPublicKey"};

template <typename T>
T* Decode(T** out, const uint8_t** in, long len, const ASN1_ITEM* it) {
  return reinterpret_cast<T*>(ASN1_item_d2i(reinterpret_cast<ASN1_VALUE**>(out), in, len, it));
}

template <typename T>
int Encode(const T* in, uint8_t** out, const ASN1_ITEM* it) {
  return ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(const_cast<T*>(in)), out, it);
}

}  // namespace

extern "C" {

DSA_SIG* d2i_DSA_SIG(DSA_SIG** out, const uint8_t** in, long len) {
  return Decode(out, in, len, &kSig);
}
int i2d_DSA_SIG(const DSA_SIG* in, uint8_t** out) { return Encode(in, out, &kSig); }

DSA* d2i_DSAPrivateKey(DSA** out, const uint8_t** in, long len) {
  return Decode(out, in, len, &kPrivateKey);
}
int i2d_DSAPrivateKey(const DSA* in, uint8_t** out) { return Encode(in, out, &kPrivateKey); }

DSA* d2i_DSAparams(DSA** out, const uint8_t** in, long len) {
  return Decode(out, in, len, &kParams);
}
int i2d_DSAparams(const DSA* in, uint8_t** out) { return Encode(in, out, &kParams); }

DSA* d2i_DSAPublicKey(DSA** out, const uint8_t** in, long len) {
  return Decode(out, in, len, &kPublicKey);
}
int i2d_DSAPublicKey(const DSA* in, uint8_t** out) { return Encode(in, out, &kPublicKey); }

DSA* DSAparams_dup(const DSA* dsa) {
  uint8_t* der = nullptr;
  const int len = i2d_DSAparams(dsa, &der);
  if (len < 0) return nullptr;
  const uint8_t* p = der;
  DSA* ret = d2i_DSAparams(nullptr, &p, len);
  free(der);
  return ret;
}

}  // extern "C"
