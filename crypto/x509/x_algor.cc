#include "crypto/x509/x_algor.h"

#include <stddef.h>

#include "crypto/asn1/a_dup.h"
#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/obj/obj.h"

namespace {

// Digest flag: the digest's algorithm identifier has no parameter.
constexpr uint32_t kDigestAlgorithmNoParameter = 2;

const ASN1_TEMPLATE kAlgorFields[] = {
    {0, 0, offsetof(X509_ALGOR, algorithm), "algorithm", &ASN1_OBJECT_it},
    {ASN1_TPL_OPTIONAL, 0, offsetof(X509_ALGOR, parameter), "parameter", &ASN1_ANY_it},
};

}  // namespace

extern "C" {

const ASN1_ITEM X509_ALGOR_it = {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, kAlgorFields, 2, nullptr,
                                 sizeof(X509_ALGOR),  "X509_ALGOR"};

ASN1_DEFINE_ITEM_FUNCTIONS(X509_ALGOR, X509_ALGOR_it)

X509_ALGOR* X509_ALGOR_dup(const X509_ALGOR* alg) {
  return static_cast<X509_ALGOR*>(ASN1_item_dup(&X509_ALGOR_it, alg));
}

int X509_ALGOR_set0(X509_ALGOR* alg, ASN1_OBJECT* obj, int param_type, void* param_value) {
  if (alg == nullptr) return 0;
  if (param_type != -1 && alg->parameter == nullptr) {
    alg->parameter = ASN1_TYPE_new();
    if (alg->parameter == nullptr) return 0;
  }
  ASN1_OBJECT_free(alg->algorithm);
  alg->algorithm = obj;
  if (param_type == -1) {
    ASN1_TYPE_free(alg->parameter);
    alg->parameter = nullptr;
  } else if (param_type != 0) {
    ASN1_TYPE_set(alg->parameter, param_type, param_value);
  }
  return 1;
}

void X509_ALGOR_get0(ASN1_OBJECT** out_obj, int* out_param_type, void** out_param_value,
                     const X509_ALGOR* alg) {
  if (out_obj != nullptr) *out_obj = alg->algorithm;
  if (out_param_type == nullptr) return;
  if (alg->parameter == nullptr) {
    *out_param_type = -1;
    return;
  }
  *out_param_type = alg->parameter->type;
  if (out_param_value != nullptr) *out_param_value = alg->parameter->value.ptr;
}

void X509_ALGOR_set_md(X509_ALGOR* alg, const EVP_MD* md) {
  const int param_type =
      (EVP_MD_flags(md) & kDigestAlgorithmNoParameter) ? -1 : V_ASN1_NULL;
  X509_ALGOR_set0(alg, OBJ_nid2obj(EVP_MD_type(md)), param_type, nullptr);
}

int X509_ALGOR_cmp(const X509_ALGOR* a, const X509_ALGOR* b) {
  const int rv = OBJ_cmp(a->algorithm, b->algorithm);
  if (rv != 0) return rv;
  if (a->parameter == nullptr && b->parameter == nullptr) return 0;
  return ASN1_TYPE_cmp(a->parameter, b->parameter);
}

}  // extern "C"
