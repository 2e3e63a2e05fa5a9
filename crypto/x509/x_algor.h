// X509_ALGOR, an algorithm identifier: the algorithm's object and an
// optional parameter of any type (absent is distinct from an explicit
// NULL), as certificates, signatures and key encodings carry them.
//
//   X509_ALGOR* alg = X509_ALGOR_new();
//   X509_ALGOR_set0(alg, OBJ_nid2obj(nid), V_ASN1_NULL, nullptr);
//
// No shared state; a record is used by one thread at a time.
#ifndef CRYPTO_X509_X_ALGOR_H_
#define CRYPTO_X509_X_ALGOR_H_

#include "crypto/asn1/a_object.h"
#include "crypto/asn1/a_type.h"
#include "crypto/asn1/asn1t.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/digest/digest.h"

extern "C" {

typedef struct X509_algor_st {
  ASN1_OBJECT* algorithm;
  ASN1_TYPE* parameter;  // null when absent
} X509_ALGOR;

extern const ASN1_ITEM X509_ALGOR_it;
ASN1_DECLARE_FUNCTIONS(X509_ALGOR)
X509_ALGOR* X509_ALGOR_dup(const X509_ALGOR* alg);

// Takes obj and, for a parameter type other than -1 and 0, the value.
// Type -1 removes the parameter, 0 leaves it as it is. 0 for a null alg or
// when the parameter cannot be made, obj then not taken.
int X509_ALGOR_set0(X509_ALGOR* alg, ASN1_OBJECT* obj, int param_type, void* param_value);
// The algorithm, the parameter's type (-1 when absent) and its value; any
// output may be null.
void X509_ALGOR_get0(ASN1_OBJECT** out_obj, int* out_param_type, void** out_param_value,
                     const X509_ALGOR* alg);
// The identifier of the digest: an explicit NULL parameter unless the
// digest's identifier takes none.
void X509_ALGOR_set_md(X509_ALGOR* alg, const EVP_MD* md);
// 0 when equal.
int X509_ALGOR_cmp(const X509_ALGOR* a, const X509_ALGOR* b);

}  // extern "C"

#endif  // CRYPTO_X509_X_ALGOR_H_
