// X509_NAME, the distinguished name of certificates, requests and CRLs:
// one flat list of entries (attribute type and value) each numbered with
// the RDN it belongs to, the exact DER it was read from, so an unchanged
// name re-encodes byte for byte, and a canonical encoding (UTF-8, lower
// case, white space collapsed) for comparison.
//
//   const unsigned char* p = der;
//   X509_NAME* name = d2i_X509_NAME(nullptr, &p, der_len);
//   X509_NAME_ENTRY* cn = X509_NAME_get_entry(name, 0);
//
// Names are not locked: a name may be encoded by several threads at once
// only while unmodified.
#ifndef CRYPTO_X509_X_NAME_H_
#define CRYPTO_X509_X_NAME_H_

#include "crypto/asn1/a_object.h"
#include "crypto/asn1/asn1t.h"
#include "crypto/asn1/tasn_typ.h"
#include "crypto/buf/buf.h"
#include "crypto/stack/stack.h"

typedef struct X509_name_entry_st {
  ASN1_OBJECT* object;
  ASN1_STRING* value;
  int rdn_index;  // the RDN the entry belongs to, from 0 in list order
} X509_NAME_ENTRY;

DEFINE_STACK_OF(X509_NAME_ENTRY)

extern "C" {

typedef struct X509_name_st {
  stack_st_X509_NAME_ENTRY* entries;  // owned
  int modified;                       // entries changed since der_bytes was built
  BUF_MEM* der_bytes;                 // the DER of the whole name
  unsigned char* canon_bytes;         // null for an empty name
  int canon_length;
} X509_NAME;

extern const ASN1_ITEM X509_NAME_ENTRY_it;
extern const ASN1_ITEM X509_NAME_ENTRIES_it;   // one RDN: SET OF X509_NAME_ENTRY
extern const ASN1_ITEM X509_NAME_INTERNAL_it;  // the wire form: SEQUENCE OF RDN
// The name item, whose own functions keep entries and encodings in step.
extern const ASN1_ITEM X509_NAME_it;

ASN1_DECLARE_FUNCTIONS(X509_NAME_ENTRY)
ASN1_DECLARE_FUNCTIONS(X509_NAME)
X509_NAME_ENTRY* X509_NAME_ENTRY_dup(const X509_NAME_ENTRY* entry);
X509_NAME* X509_NAME_dup(const X509_NAME* name);

// The number of entries (0 for null) and the entry at loc, owned by the
// name (null outside 0 to count - 1).
int X509_NAME_entry_count(const X509_NAME* name);
X509_NAME_ENTRY* X509_NAME_get_entry(const X509_NAME* name, int loc);

}  // extern "C"

#endif  // CRYPTO_X509_X_NAME_H_
