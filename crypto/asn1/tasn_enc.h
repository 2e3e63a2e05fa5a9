// The one encoder behind every i2d function: a value becomes DER by
// walking its item (shortest lengths, sorted SET OF, DEFAULT BOOLEANs
// left out), except that a structure keeping a saved encoding is written
// back byte for byte, and that on request (streaming) marked items and
// fields use indefinite lengths. Two passes: measure, then write.
//
//   unsigned char* der = nullptr;
//   int len = ASN1_item_i2d(value, &der, &Pair_it);  // der allocated
//
// Reentrant: only the constant items are shared.
#ifndef CRYPTO_ASN1_TASN_ENC_H_
#define CRYPTO_ASN1_TASN_ENC_H_

#include "crypto/asn1/asn1t.h"

extern "C" {

// The encoding's length. A null out only measures; *out null gets a new
// buffer of exactly that length (the caller's to free); otherwise the
// bytes go to *out, which advances. -1 when the value cannot be encoded
// (error queued) or the buffer cannot be allocated.
int ASN1_item_i2d(ASN1_VALUE* value, unsigned char** out, const ASN1_ITEM* it);
// The same with indefinite lengths where the item or field allows them.
int ASN1_item_ndef_i2d(ASN1_VALUE* value, unsigned char** out, const ASN1_ITEM* it);
// The walker's entry point: tag -1 for the item's own; flags carry the
// class bits and ASN1_TPL_STREAM. The length (0 for nothing), or -1.
int ASN1_item_ex_i2d(ASN1_VALUE** slot, unsigned char** out, const ASN1_ITEM* it, int tag,
                     int flags);
int ASN1_template_i2d(ASN1_VALUE** slot, unsigned char** out, const ASN1_TEMPLATE* tt);

}  // extern "C"

#endif  // CRYPTO_ASN1_TASN_ENC_H_
