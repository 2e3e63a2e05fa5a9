// Values of any item printed as indented text, one line per field, by
// walking the item: diagnostics and the exported ASN1_item_print.
//
//   ASN1_PCTX* pctx = ASN1_PCTX_new();
//   ASN1_PCTX_set_flags(pctx, ASN1_PCTX_FLAGS_SHOW_SEQUENCE);
//   ASN1_item_print(bio, value, 0, &X509_ALGOR_it, pctx);
//
// A context is read by any number of threads once set up.
#ifndef CRYPTO_ASN1_TASN_PRN_H_
#define CRYPTO_ASN1_TASN_PRN_H_

#include "crypto/asn1/asn1t.h"
#include "crypto/bio/bio.h"

extern "C" {

#define ASN1_PCTX_FLAGS_SHOW_ABSENT 0x001
#define ASN1_PCTX_FLAGS_SHOW_SEQUENCE 0x002
#define ASN1_PCTX_FLAGS_SHOW_SSOF 0x004
#define ASN1_PCTX_FLAGS_SHOW_TYPE 0x008
#define ASN1_PCTX_FLAGS_NO_ANY_TYPE 0x010
#define ASN1_PCTX_FLAGS_NO_FIELD_NAME 0x040
#define ASN1_PCTX_FLAGS_SHOW_FIELD_STRUCT_NAME 0x080
#define ASN1_PCTX_FLAGS_NO_STRUCT_NAME 0x100

struct ASN1_PCTX_st {
  unsigned long flags;
  unsigned long nm_flags;    // kept for callers and extern printers
  unsigned long cert_flags;  // likewise
  unsigned long oid_flags;   // likewise
  unsigned long str_flags;   // of the string printer
};

// What an item callback receives with ASN1_CB_PRINT_PRE and _POST.
typedef struct ASN1_PRINT_ARG_st {
  BIO* out;
  int indent;
  const ASN1_PCTX* pctx;
} ASN1_PRINT_ARG;

// An all-zero context, or null (malloc failure queued).
ASN1_PCTX* ASN1_PCTX_new(void);
void ASN1_PCTX_free(ASN1_PCTX* pctx);
unsigned long ASN1_PCTX_get_flags(const ASN1_PCTX* pctx);
void ASN1_PCTX_set_flags(ASN1_PCTX* pctx, unsigned long flags);
unsigned long ASN1_PCTX_get_nm_flags(const ASN1_PCTX* pctx);
void ASN1_PCTX_set_nm_flags(ASN1_PCTX* pctx, unsigned long flags);
unsigned long ASN1_PCTX_get_cert_flags(const ASN1_PCTX* pctx);
void ASN1_PCTX_set_cert_flags(ASN1_PCTX* pctx, unsigned long flags);
unsigned long ASN1_PCTX_get_oid_flags(const ASN1_PCTX* pctx);
void ASN1_PCTX_set_oid_flags(ASN1_PCTX* pctx, unsigned long flags);
unsigned long ASN1_PCTX_get_str_flags(const ASN1_PCTX* pctx);
void ASN1_PCTX_set_str_flags(ASN1_PCTX* pctx, unsigned long flags);

// Prints the value at indent; a null context shows absent fields. 1, or 0
// when a write failed or a part of the value was refused.
int ASN1_item_print(BIO* out, ASN1_VALUE* value, int indent, const ASN1_ITEM* it,
                    const ASN1_PCTX* pctx);

}  // extern "C"

#endif  // CRYPTO_ASN1_TASN_PRN_H_
