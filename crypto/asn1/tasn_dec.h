// The one decoder behind every d2i function: BER or DER bytes become a
// value by walking the value's item. Lenient BER is accepted (indefinite
// lengths, constructed strings, SET OF in any order); DER is not checked.
// Each failure leaves a stack of error records naming field and item.
//
//   const unsigned char* p = der;
//   ASN1_VALUE* v = ASN1_item_d2i(nullptr, &p, der_len, &Pair_it);
//
// Reentrant: only the constant items are shared.
#ifndef CRYPTO_ASN1_TASN_DEC_H_
#define CRYPTO_ASN1_TASN_DEC_H_

#include "crypto/asn1/asn1t.h"

extern "C" {

// The one header parsed at the current position, so that OPTIONAL fields
// and CHOICE alternatives tried there read it once.
struct ASN1_HEADER_CACHE_st {
  char valid;
  int result_bits;
  long content_length;
  int tag_number;
  int tag_class;
  int header_length;
};

// Decodes one value of the item within len bytes into *slot (reused when
// it holds one; a null slot uses a local one). The value, with *in moved
// past it, or null with *in unchanged.
ASN1_VALUE* ASN1_item_d2i(ASN1_VALUE** slot, const unsigned char** in, long len,
                          const ASN1_ITEM* it);
// The walker's entry point: tag -1 for the item's own; tag_class may carry
// ASN1_TPL_COMBINE for a value embedded in its parent. 1 decoded, 0 failed
// (error queued), -1 absent (optional and another tag next).
int ASN1_item_ex_d2i(ASN1_VALUE** slot, const unsigned char** in, long len, const ASN1_ITEM* it,
                     int tag, int tag_class, char optional, ASN1_HEADER_CACHE* cache);
// Decodes one template, not optional. 1 or 0.
int ASN1_template_d2i(ASN1_VALUE** slot, const unsigned char** in, long len,
                      const ASN1_TEMPLATE* tt);

}  // extern "C"

#endif  // CRYPTO_ASN1_TASN_DEC_H_
